#!/usr/bin/env bash
# Writes what hb-shape gives for each segment of segments.txt, shaped with
# the face the builder is expected to choose for it: glyph ids, UTF-8 byte
# clusters, offsets and advances in font units, in the shaper's output order
# (visual order for right-to-left text). The tests compare the builder's
# glyphs with these files.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fonts="$here/../fonts"
compiled_in="$here/../../../../data/fonts"
cd "$here"
grep -v '^#' segments.txt | while IFS='|' read -r name family file text direction; do
  path="$fonts/$file"
  [ -f "$path" ] || path="$compiled_in/$file"
  hb-shape --output-format=json --no-glyph-names --utf8-clusters --direction="$direction" \
    "$path" "$text" > "$name.json"
done
