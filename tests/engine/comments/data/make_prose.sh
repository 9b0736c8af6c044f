#!/bin/sh
# Regenerates the plain-prose fixtures and LibreOffice's figures for them:
# pandoc makes each .docx from its .md; LibreOffice's document statistics
# (meta.xml of its ODT conversion) give the words, characters and
# paragraphs, and the page count of its PDF gives the pages (the ODT's own
# page count is taken before LibreOffice has laid out every page).
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '{\n' > lo_counts.json
first=1
for name in prose long; do
  pandoc "$name.md" -o "$name.docx"
  soffice --headless -env:UserInstallation=file://$work/profile --convert-to odt --outdir "$work" "$name.docx" >/dev/null 2>&1
  soffice --headless -env:UserInstallation=file://$work/profile --convert-to pdf --outdir "$work" "$name.docx" >/dev/null 2>&1
  stats=$(unzip -p "$work/$name.odt" meta.xml | grep -o '<meta:document-statistic[^>]*>')
  get() { printf '%s' "$stats" | sed -n "s/.*meta:$1=\"\([0-9]*\)\".*/\1/p"; }
  pages=$(pdfinfo "$work/$name.pdf" | sed -n 's/^Pages: *//p')
  [ $first = 1 ] || printf ',\n' >> lo_counts.json
  first=0
  printf '  "%s.docx": {"words": %s, "characters": %s, "charactersWithSpaces": %s, "paragraphs": %s, "pages": %s}' \
    "$name" "$(get word-count)" "$(get non-whitespace-character-count)" "$(get character-count)" \
    "$(get paragraph-count)" "$pages" >> lo_counts.json
done
printf '\n}\n' >> lo_counts.json
