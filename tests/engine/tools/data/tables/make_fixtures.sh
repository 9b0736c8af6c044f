#!/bin/sh
# Remakes the Word files of the table comparisons with pandoc and writes
# pandoc's readings of them to blocks.json (check them by eye before
# committing): for each file, its blocks as pandoc_blocks.py gives them.
set -e
cd "$(dirname "$0")"
for name in plain table table_changed words; do pandoc "$name.md" -o "$name.docx"; done
pandoc nested.html -o nested.docx
pandoc --version | head -1
{
  printf '{\n'
  sep=''
  for name in nested plain table table_changed words; do
    printf '%s  "%s": %s' "$sep" "$name" "$(python3 pandoc_blocks.py "$name.docx")"
    sep=',
'
  done
  printf '\n}\n'
} > blocks.json
cat blocks.json
# LibreOffice reads the files the same way (both modes alike: they hold no
# tracked changes); compare its lines with blocks.json by eye.
if command -v soffice >/dev/null && /usr/bin/python3 -c 'import uno' 2>/dev/null; then
  /usr/bin/python3 lo_blocks.py "$PWD"/nested.docx "$PWD"/plain.docx "$PWD"/table.docx "$PWD"/table_changed.docx "$PWD"/words.docx
fi
