#!/bin/sh
# Regenerates the peers' readings of the page setup example: python-docx on
# the saved document, and pdfinfo's first and last page sizes of our PDF and
# of LibreOffice's. Run from anywhere with the built brivel-cli as $1.
set -eu
cli=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
examples=$here/../../../../examples
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$cli" run --file "$examples/handbook.docx" --cmd caret.docEnd --cmd 'layout.break={"kind":"nextPage"}' \
  --cmd 'layout.size={"name":"a4"}' --cmd 'layout.orientation={"value":"landscape"}' \
  --cmd 'layout.margins={"preset":"narrow"}' --cmd 'layout.columns={"count":2,"separator":true}' \
  --cmd 'layout.lineNumbers={"value":"restartPage","countBy":5}' \
  --cmd 'layout.pageNumberFormat={"format":"upperRoman","start":1}' \
  --cmd 'layout.verticalAlign={"value":"center"}' --cmd layout.section --save out.docx >/dev/null 2>&1
/usr/bin/python3 "$here/read_sections.py" out.docx >"$here/python_docx.txt"
"$cli" convert out.docx out.pdf >/dev/null 2>&1
soffice --headless "-env:UserInstallation=file://$work/lo" --convert-to pdf --outdir lo out.docx >/dev/null 2>&1
sizes() {
  pdfinfo -f 1 -l 99 "$2" | grep '^Page .* size:' | sed -n '1p;$p' |
    awk -v who="$1" 'NR == 1 { print who, "first", $4, $6 } NR == 2 { print who, "last", $4, $6 }'
}
{ sizes brivel out.pdf; sizes soffice lo/out.pdf; } >"$here/pdf_sizes.txt"
