#!/usr/bin/env bash
# Remakes the peer-made packages with equations and the values the peers
# give for them:
#   pandoc_math.docx   by pandoc from pandoc_math.md (inline and display
#                      math: fractions, scripts, radicals, n-ary operators,
#                      delimiters, matrices, accents, aligned rows, functions,
#                      braces, cases and math alphabets)
#   pandoc_math.tex    pandoc's LaTeX reading of it (pandoc -f docx -t latex)
#   pandoc_math.txt    pandoc's Markdown reading of it (pandoc -t markdown)
# LibreOffice keeps a formula in a Word file only when its formula module is
# installed; without it, it writes a formula as a picture or drops it, and
# no LibreOffice fixture is made (the script says so).
# Usage: make_math_fixtures.sh   (needs pandoc; soffice for the LibreOffice file)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pandoc pandoc_math.md -o pandoc_math.docx
pandoc -f docx -t latex pandoc_math.docx >pandoc_math.tex
pandoc -t markdown pandoc_math.docx >pandoc_math.txt

if command -v soffice >/dev/null; then
  # An ODT with formula objects, converted to DOCX by LibreOffice.
  pandoc pandoc_math.md -o "$work/lo_math.odt"
  soffice -env:UserInstallation=file://"$work/profile" --headless --convert-to docx --outdir "$work" \
    "$work/lo_math.odt" >/dev/null 2>&1
  if unzip -p "$work/lo_math.docx" word/document.xml | grep -q '<m:oMath'; then
    cp "$work/lo_math.docx" lo_math.docx
    pandoc -f docx -t latex lo_math.docx >lo_math.tex
  else
    echo "LibreOffice wrote no equations (its formula module is missing): lo_math.docx not made" >&2
  fi
fi
