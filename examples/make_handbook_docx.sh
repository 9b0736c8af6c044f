#!/usr/bin/env bash
# Makes handbook.docx from handbook.md with pandoc, an independent DOCX
# writer. The result is committed; the README's first command converts it.
set -euo pipefail
cd "$(dirname "$0")"
SOURCE_DATE_EPOCH=1704067200 pandoc handbook.md -o handbook.docx
