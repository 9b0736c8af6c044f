#!/usr/bin/env bash
# Equations of peer-made Word files through brivel-cli, checked by the peers.
# For each package: `convert in.docx mid.json`, every kept "omml" member
# removed with jq (so the equations are written from their trees),
# `convert mid.json out.docx`; and `convert in.docx kept.docx` (kept markup
# written back). pandoc must read out.docx and kept.docx to the same
# Markdown as the original and to the committed LaTeX (make_math_fixtures.sh
# remakes it); LibreOffice's PDF of out.docx must show the formulas, checked
# only when its PDF of the original shows them (it needs its formula module).
# A missing peer skips its check with a message; exit 77 when nothing can run.
# Usage: check_math.sh path/to/brivel-cli
set -uo pipefail
cli=${1:?brivel-cli path}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../../support/soffice.sh
. "$here/../../../support/soffice.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

have_pandoc=0; command -v pandoc >/dev/null && have_pandoc=1
have_jq=0; command -v jq >/dev/null && have_jq=1
have_lo=0; command -v soffice >/dev/null && command -v pdftotext >/dev/null && have_lo=1
[ $have_jq = 1 ] || { echo "skipped: jq is missing"; exit 77; }
[ $have_pandoc = 1 ] || echo "skipped: pandoc is missing"
[ $have_lo = 1 ] || echo "skipped: soffice or pdftotext is missing"
if [ $((have_pandoc + have_lo)) = 0 ]; then exit 77; fi

status=0
fail() { echo "FAIL: $*"; status=1; }

# The formula text LibreOffice shows in a PDF: the PDF's text without spaces.
pdf_text() {
  local docx=$1 name
  name=$(basename "$docx" .docx)
  soffice_convert pdf "$work/pdf" "$work/lo-profile" "$docx" || return 1
  pdftotext "$work/pdf/$name.pdf" - | tr -d ' \n\t\f'
}

# The original with each delimiter's properties in the schema's order
# (begChr, sepChr, endChr). pandoc writes endChr before sepChr, and
# LibreOffice then misses the closing character ("[…)" for "[…]"), while it
# reads the schema's order, which our writer follows, correctly.
schema_order() {
  python3 - "$1" "$2" <<'PY'
import re, sys, zipfile
src, dst = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(src) as zin, zipfile.ZipFile(dst, 'w', zipfile.ZIP_DEFLATED) as zout:
    for item in zin.infolist():
        data = zin.read(item.filename)
        if item.filename == 'word/document.xml':
            data = re.sub(rb'(<m:endChr\b[^>]*/>)(\s*<m:sepChr\b[^>]*/>)', rb'\2\1', data)
        zout.writestr(item, data)
PY
}

for name in pandoc_math lo_math; do
  in=$here/$name.docx
  [ -f "$in" ] || { echo "skipped: $name.docx is not made on this machine (make_math_fixtures.sh)"; continue; }
  "$cli" convert "$in" "$work/mid.json" >"$work/log" 2>&1 || { fail "$name: convert to JSON"; cat "$work/log"; continue; }
  grep -q '"omml"' "$work/mid.json" || fail "$name: the JSON keeps no equation markup"
  jq 'del(.. | .omml?)' "$work/mid.json" >"$work/bare.json" || { fail "$name: jq"; continue; }
  grep -q '"omml"' "$work/bare.json" && fail "$name: jq left equation markup"
  "$cli" convert "$work/bare.json" "$work/out.docx" >"$work/log" 2>&1 || { fail "$name: convert to DOCX"; cat "$work/log"; continue; }
  grep -q "warning" "$work/log" && { fail "$name: the save left something out"; cat "$work/log"; }
  "$cli" convert "$in" "$work/kept.docx" >"$work/log" 2>&1 || { fail "$name: convert DOCX to DOCX"; cat "$work/log"; continue; }
  if [ $have_pandoc = 1 ]; then
    pandoc -t markdown "$in" >"$work/in.md"
    pandoc -f docx -t latex "$in" >"$work/in.tex"
    # The committed reading is what the unit tests compare with.
    diff -q "$here/$name.tex" "$work/in.tex" >/dev/null ||
      echo "note: this pandoc reads $name.docx otherwise than the committed $name.tex"
    for out in out kept; do
      pandoc -t markdown "$work/$out.docx" >"$work/$out.md" || fail "$name: pandoc cannot read $out.docx"
      diff -u "$work/in.md" "$work/$out.md" || fail "$name: pandoc reads $out.docx to other Markdown"
      pandoc -f docx -t latex "$work/$out.docx" >"$work/$out.tex"
      diff -u "$work/in.tex" "$work/$out.tex" || fail "$name: pandoc reads $out.docx to other LaTeX"
    done
  fi
  if [ $have_lo = 1 ]; then
    schema_order "$in" "$work/$name-original.docx"
    # The peer failing on the original tells nothing of our output: said and skipped.
    if ! want=$(pdf_text "$work/$name-original.docx"); then
      echo "skipped: $name: LibreOffice cannot convert the original here"
      [ $status = 0 ] && echo "same: $name (without LibreOffice)"
      continue
    fi
    # "∑" and the fraction's "n(n+1)" are formula text; without the formula
    # module LibreOffice shows neither.
    if [[ $want != *"∑"* ]]; then
      echo "skipped: LibreOffice shows no formulas here (its formula module is missing)"
    else
      got=$(pdf_text "$work/out.docx") || fail "$name: LibreOffice cannot convert out.docx"
      # pdftotext orders a fraction's numerator and denominator by where
      # they land, which moves with a fraction of a point; the characters
      # LibreOffice shows must be the same.
      sorted() { printf '%s' "$1" | python3 -c 'import sys; print("".join(sorted(sys.stdin.read())))'; }
      [ "$(sorted "$got")" = "$(sorted "$want")" ] || fail "$name: LibreOffice's PDF text differs: '$want' / '$got'"
    fi
  fi
  [ $status = 0 ] && echo "same: $name"
done
exit $status
