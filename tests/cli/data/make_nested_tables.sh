#!/usr/bin/env bash
# Makes nested_tables.docx with python-docx: a table nested twelve levels
# deep, each level's one cell holding "level N" and the next table, the
# innermost cell "innermost words". nested_tables.txt is the text LibreOffice
# gives the file (when LibreOffice is installed; else python-docx's reading
# of the cells, level by level). Run from anywhere; both results are
# committed, so the tests need no peer.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 - "$work/nested_tables.docx" <<'PY'
import sys
import docx
document = docx.Document()
document.add_paragraph("before the table")
cell = None
container = document
for level in range(1, 13):
    table = (container.add_table if level == 1 else cell.add_table)(rows=1, cols=1)
    cell = table.cell(0, 0)
    cell.paragraphs[0].text = "level %d" % level
container = None
cell.add_paragraph("innermost words")
document.add_paragraph("after the table")
document.save(sys.argv[1])
PY
cp "$work/nested_tables.docx" nested_tables.docx
if command -v soffice >/dev/null; then
  soffice "-env:UserInstallation=file://$work/profile" --headless --convert-to txt:Text --outdir "$work" \
    "$work/nested_tables.docx" >/dev/null
  cp "$work/nested_tables.txt" nested_tables.txt
else
  /usr/bin/python3 - nested_tables.docx > nested_tables.txt <<'PY'
import sys
import docx
def walk(tables):
    for t in tables:
        for c in t._cells:
            for p in c.paragraphs:
                print(p.text)
            walk(c.tables)
d = docx.Document(sys.argv[1])
print(d.paragraphs[0].text)
walk(d.tables)
print(d.paragraphs[-1].text)
PY
fi
