#!/usr/bin/env bash
# Cuts the fixture font folder once from the Noto fonts of the machine
# (Debian's fonts-noto-core and fonts-noto-cjk): small subsets that keep each
# face's names, so the database catalogues them under their real families.
# The tests never read the machine's font folders; rerun this only to change
# the fixtures, then rerun ../shaping/make.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
core=/usr/share/fonts/truetype/noto
cjk=/usr/share/fonts/opentype/noto
cd "$here"
# Latin letters, digits, a few signs and U+00DF, but no combining marks and no
# precomposed accented letters: a combining accent after a letter is not
# covered by this face.
hb-subset --unicodes=20-7E,DF --output-file=NotoSans-Latin.ttf "$core/NotoSans-Regular.ttf"
# Arabic letters and their marks, the Arabic comma; no Latin.
hb-subset --unicodes=60C,621-652,660-669 --output-file=NotoSansArabic-Subset.ttf "$core/NotoSansArabic-Regular.ttf"
# Hebrew letters and points.
hb-subset --unicodes=5B0-5C7,5D0-5EA --output-file=NotoSansHebrew-Subset.ttf "$core/NotoSansHebrew-Regular.ttf"
# Thai only: a face without Latin letters.
hb-subset --unicodes=E01-E5B --output-file=NotoSansThai-Subset.ttf "$core/NotoSansThai-Regular.ttf"
# Face 0 of the collection is Noto Sans CJK JP: the kanji, kana and Hangul of
# the tests and benchmarks and the ideographic comma, full stop and space.
hb-subset --face-index=0 --text="日本語文字漢字中国本日ひらがなカタカナ한국어とのが混じった文章です、。　" \
  --output-file=NotoSansCJKjp-Subset.otf "$cjk/NotoSansCJK-Regular.ttc"
sha256sum NotoSans-Latin.ttf NotoSansArabic-Subset.ttf NotoSansHebrew-Subset.ttf NotoSansThai-Subset.ttf \
  NotoSansCJKjp-Subset.otf > SHA256SUMS
