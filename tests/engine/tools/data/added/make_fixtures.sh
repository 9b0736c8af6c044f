#!/bin/sh
# Remakes the Word files of the comparisons where paragraphs and tables are
# added together, with pandoc, and LibreOffice's readings of them and of its
# Accept All and Reject All of our saved comparisons (lo_blocks.json; check
# them by eye before committing). Needs a built brivel-cli, LibreOffice and
# Debian's python3-uno.
# Usage: make_fixtures.sh BRIVEL_CLI
set -e
cd "$(dirname "$0")"
for name in a intro para_table table_para several table_end; do pandoc "$name.md" -o "$name.docx"; done
pandoc --version | head -1
soffice --version
/usr/bin/python3 lo_compared.py "$1" > lo_blocks.json
cat lo_blocks.json
