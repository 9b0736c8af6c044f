#!/bin/sh
# Runs decrypt.js with the pinned officecrypto-tool; exit code 77 (skipped)
# without node or without the package installed (scripts/deps runs npm ci here).
# Usage: run.sh PASSWORD ENCRYPTED PLAIN [ENCRYPTED PLAIN ...]
here=$(dirname "$0")
if ! command -v node >/dev/null 2>&1; then
  echo "node is missing: the officecrypto-tool check is skipped" >&2
  exit 77
fi
if [ ! -f "$here/node_modules/officecrypto-tool/package.json" ]; then
  echo "officecrypto-tool is not installed (run scripts/deps, or 'npm ci' in tests/docx/node): the check is skipped" >&2
  exit 77
fi
exec node "$here/decrypt.js" "$@"
