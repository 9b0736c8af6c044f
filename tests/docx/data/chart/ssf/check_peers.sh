#!/usr/bin/env bash
# The committed peer values of the chart format tests are still what the
# peers give: the spreadsheet format package pinned in package-lock.json
# (installed here by `npm ci`) for cases.tsv, and python's datetime for the
# serial days. Exit 77 when node or npm is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
command -v node >/dev/null && command -v npm >/dev/null || { echo "skip: node or npm is missing"; exit 77; }
python3 "$here/make_dates.py" --check
(cd "$here" && npm ci --no-audit --no-fund --silent >/dev/null)
node "$here/make_values.js" --check
