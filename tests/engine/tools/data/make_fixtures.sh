#!/bin/sh
# Remakes the Word files the comparison check uses, with pandoc, and
# pandoc's plain-text readings of them (cli_values.json keeps those
# readings; check them by eye before committing).
set -e
cd "$(dirname "$0")"
pandoc a.md -o a.docx
pandoc b.md -o b.docx
pandoc --version | head -1
pandoc -t plain --wrap=none a.docx
echo ---
pandoc -t plain --wrap=none b.docx
