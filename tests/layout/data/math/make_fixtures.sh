#!/bin/sh
# Cuts the fixture fonts of the equation layout tests from the installed
# packages and writes the values the tests compare with:
#   fonts-dejavu-extra   DejaVu Math TeX Gyre (a MATH table, TrueType outlines)
#                        DejaVu Serif (no MATH table: the fallback fractions)
#   fonts-texgyre-math   TeX Gyre Termes Math (a MATH table, CFF outlines)
#   fonts-noto-cjk       Noto Sans CJK JP, two characters (fallback faces)
# expected/<font>.txt holds the MATH values as fontTools reads them;
# expected/shaping.txt what hb-shape gives at each script level, shaping as
# mathematical notation (--script=math), where both fonts register "ssty".
# Needs hb-subset, hb-shape and fontTools (Debian's /usr/bin/python3).
set -eu
cd "$(dirname "$0")"

MATH_CHARS="20-7E,A0,B1,B7,D7,F7,391-3A9,3B1-3C9,3D1,3D5,2032,2061-2063,200B,2102,210E,2115,2119,211A,211D,2124,2190-2199,2200-22FF,2308-230B,23B4,23B5,23DC-23E1,27E6-27E9,2A00-2A06,2A0C,2A3F,300-30F"
# Bold and italic Latin (the italic h is U+210E), double-struck, italic
# Greek without the italic alpha U+1D6FC: a letter the face lacks in italic.
MATH_CHARS="$MATH_CHARS,1D400-1D454,1D456-1D467,1D538-1D56B,1D6E2-1D6FB,1D6FD-1D71B"

hb-subset --unicodes="$MATH_CHARS" --layout-features='*' \
  --output-file=fonts/dejavu/DejaVuMathTeXGyre-subset.ttf /usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf
hb-subset --unicodes="$MATH_CHARS" --layout-features='*' \
  --output-file=fonts/termes/texgyretermes-math-subset.otf \
  /usr/share/texmf/fonts/opentype/public/tex-gyre-math/texgyretermes-math.otf
hb-subset --unicodes="20-7E,A0,391-3A9,3B1-3C9,2212,2217" \
  --output-file=fonts/nomath/DejaVuSerif-subset.ttf /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf
hb-subset --face-index=0 --unicodes="4E2D,6587" \
  --output-file=fonts/cjk/NotoSansCJK-subset.otf /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc

/usr/bin/python3 dump_math.py fonts/dejavu/DejaVuMathTeXGyre-subset.ttf > expected/dejavu.txt
/usr/bin/python3 dump_math.py fonts/termes/texgyretermes-math-subset.otf > expected/termes.txt

# font, level, characters (hexadecimal), then hb-shape's glyphs:
# [gid=cluster+advance|...], offsets as @x,y where not 0.
shape() {
  font=$1 file=$2 level=$3 chars=$4
  unicodes=$(echo "$chars" | sed 's/\([0-9A-F]*\)/U+\1/g')
  if [ "$level" = 0 ]; then features=""; else features="ssty=$level"; fi
  out=$(hb-shape --no-glyph-names --script=math --features="$features" --unicodes="$unicodes" "$file")
  printf '%s\t%s\t%s\t%s\n' "$font" "$level" "$chars" "$out"
}
{
  for font in dejavu termes; do
    case $font in
      dejavu) file=fonts/dejavu/DejaVuMathTeXGyre-subset.ttf ;;
      termes) file=fonts/termes/texgyretermes-math-subset.otf ;;
    esac
    for level in 0 1 2; do
      # 2, 𝑥, 𝑎𝑏, +, −, ′, (, 𝐴, Ω, ℝ, α, 1
      for chars in 32 1D465 1D44E,1D44F 2B 2212 2032 28 1D434 3A9 211D 3B1 31; do
        shape "$font" "$file" "$level" "$chars"
      done
    done
  done
} > expected/shaping.txt
