#!/usr/bin/env bash
# LibreOffice's reading of the fixtures of this folder: each NAME.docx is
# converted to PDF once and its words written to NAME.bbox, one
# "xMin yMin xMax yMax word" line a word in points from the page's top-left
# corner (pdftotext -bbox), page 1 only, and the fonts the PDF embeds to
# NAME.fonts. textbox_autogrow.docx is LibreOffice's own DOCX of
# textbox_autogrow.fodt (soffice --convert-to docx). Needs soffice and
# poppler-utils with fonts-liberation and fonts-dejavu-core installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
profile="file:///tmp/lo-repro-$$"
trap 'rm -rf "$work" "/tmp/lo-repro-$$"' EXIT
names=("$@")
[ ${#names[@]} -gt 0 ] || names=($(cd "$here" && ls ./*.docx | sed -e 's|^\./||' -e 's|\.docx$||'))
for name in "${names[@]}"; do
  soffice -env:UserInstallation="$profile" --headless --convert-to pdf --outdir "$work" "$here/$name.docx" >/dev/null 2>&1
  pdf="$work/$name.pdf"
  [ -f "$pdf" ] || { echo "$name: LibreOffice made no PDF" >&2; exit 1; }
  pdffonts "$pdf" | tail -n +3 | awk '{print $1}' | sed 's/^[A-Z]*+//' > "$here/$name.fonts"
  pdftotext -f 1 -l 1 -bbox "$pdf" - | grep '<word' |
    sed -E 's/.*xMin="([^"]*)" yMin="([^"]*)" xMax="([^"]*)" yMax="([^"]*)">(.*)<\/word>/\1 \2 \3 \4 \5/' > "$here/$name.bbox"
done
