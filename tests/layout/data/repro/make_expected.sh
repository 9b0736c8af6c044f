#!/usr/bin/env bash
# LibreOffice's reading of the fixtures of this folder: each NAME.docx is
# converted to PDF once and its words written to NAME.bbox, one
# "xMin yMin xMax yMax word" line a word in points from the page's top-left
# corner (pdftotext -bbox), page 1 only, and the fonts the PDF embeds to
# NAME.fonts, and the straight strokes of page 1 ("x0 y0 x1 y1 width", top-left
# corner origin, from the content stream uncompressed by qpdf) to
# NAME.rules, and its number of pages to NAME.pages. textbox_autogrow.docx
# is LibreOffice's own DOCX of textbox_autogrow.fodt (soffice --convert-to
# docx). Needs soffice and
# poppler-utils and qpdf with fonts-liberation and fonts-dejavu-core installed.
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
  pdfinfo "$pdf" | awk '/^Pages:/ {print $2}' > "$here/$name.pages"
  pdftotext -f 1 -l 1 -bbox "$pdf" - | { grep '<word' || true; } |
    sed -E 's/.*xMin="([^"]*)" yMin="([^"]*)" xMax="([^"]*)" yMax="([^"]*)">(.*)<\/word>/\1 \2 \3 \4 \5/' > "$here/$name.bbox"
  qpdf --qdf --object-streams=disable --pages "$pdf" 1 -- "$pdf" "$work/$name.qdf.pdf"
  height=$(pdfinfo "$pdf" | awk '/^Page size/ {print $5}')
  awk -v h="$height" '
    / w / { for (i = 1; i < NF; ++i) if ($(i + 1) == "w") width = $i }
    $3 == "m" && NF == 3 { x0 = $1; y0 = $2; moved = 1; next }
    $3 == "l" && $4 == "S" && moved { printf "%s %.2f %s %.2f %s\n", x0, h - y0, $1, h - $2, width }
    { moved = 0 }' "$work/$name.qdf.pdf" > "$here/$name.rules"
done
