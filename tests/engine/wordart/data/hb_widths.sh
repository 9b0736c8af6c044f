#!/bin/sh
# Regenerates hb_widths.txt: the summed advances (font units) that HarfBuzz's
# hb-shape (Debian's libharfbuzz-bin) gives for each text in DejaVu Sans Bold
# (fonts-dejavu-core), one "advance<TAB>text" line each. The WordArt test
# compares the boxes it inserts against these figures.
set -eu
cd "$(dirname "$0")"
font=$(fc-match -f '%{file}' 'DejaVu Sans:bold')
{
  echo "# hb-shape $(hb-shape --version | head -n 1 | sed 's/^hb-shape (HarfBuzz) //'), $(basename "$font"), units per em 2048"
  for text in 'Hello' 'WordArt' 'Your text here' 'AVATAR Wave' 'שלום עולם' 'ffi fl'; do
    sum=$(hb-shape --font-file "$font" --no-glyph-names --no-clusters --output-format=json --text "$text" |
      python3 -c 'import json,sys; print(sum(g["ax"] for g in json.load(sys.stdin)))')
    printf '%s\t%s\n' "$sum" "$text"
  done
} > hb_widths.txt
