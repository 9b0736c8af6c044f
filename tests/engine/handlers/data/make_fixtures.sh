#!/usr/bin/env bash
# Makes list.docx (a numbered list "one", "two", "three") from list.md
# with pandoc, an independent DOCX writer, and records what LibreOffice,
# pandoc and python-docx read from the documents check_cli.py saves
# (cli_values.json). Both results are committed.
set -euo pipefail
cd "$(dirname "$0")"
SOURCE_DATE_EPOCH=1704067200 pandoc list.md -o list.docx
python3 check_cli.py "${1:?usage: make_fixtures.sh BRIVEL_CLI}" --record
