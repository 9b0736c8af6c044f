#!/usr/bin/env bash
# Remakes the peer-made packages with drawings and the values the peers give:
#   pandoc_pictures.docx  by pandoc from pandoc_pictures.md (two pictures with alt text)
#   lo_drawing.docx       by LibreOffice from lo_drawing.fodt (a picture, a rectangle, a text box)
# and for each NAME: NAME.md (pandoc -t markdown of the package: pictures and alt text),
# NAME.words (pdftotext of LibreOffice's PDF of the package) and NAME.images (the number
# of images `pdfimages -list` finds in that PDF).
# Usage: make_drawing_fixtures.sh   (needs pandoc, soffice, pdftotext, pdfimages and python3)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Two small PNGs of one colour each, written here so the script needs no image tool.
python3 - "$work" <<'PY'
import struct, sys, zlib
def png(path, rgb, size):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\x00" + bytes(rgb) * size for _ in range(size))
    open(path, "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
                          + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
png(sys.argv[1] + "/red.png", (255, 0, 0), 16)
png(sys.argv[1] + "/blue.png", (0, 0, 255), 8)
PY
cp pandoc_pictures.md "$work/"
(cd "$work" && pandoc pandoc_pictures.md -o pandoc_pictures.docx)
cp "$work/pandoc_pictures.docx" .

profile="-env:UserInstallation=file://$work/profile"
soffice "$profile" --headless --convert-to docx --outdir "$work" lo_drawing.fodt >/dev/null
cp "$work/lo_drawing.docx" .

for name in pandoc_pictures lo_drawing; do
  pandoc -t markdown "$name.docx" >"$name.md.txt"
  soffice "$profile" --headless --convert-to pdf --outdir "$work" "$name.docx" >/dev/null
  pdftotext "$work/$name.pdf" - | tr -s ' \n\f\t' '\n' | sed '/^$/d' >"$name.words"
  pdfimages -list "$work/$name.pdf" | tail -n +3 | wc -l | tr -d ' ' >"$name.images"
done
