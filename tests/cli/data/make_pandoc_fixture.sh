#!/usr/bin/env bash
# Makes pandoc_picture_note.docx with pandoc: a heading, a paragraph with a
# footnote, and a 1x1 PNG picture, written from Markdown. Run from this
# directory; the result is committed, so the tests don't need pandoc.
# The text pandoc gives it is checked against pandoc_picture_note.txt.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/dot.png" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)) \
    + chunk(b"IDAT", zlib.compress(b"\x00\xff\x00\x00")) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY

cat > "$work/in.md" <<'MD'
# Field notes

A paragraph with a note.[^1]

![A dot](dot.png)

[^1]: The note's text.
MD

(cd "$work" && SOURCE_DATE_EPOCH=1704067200 pandoc in.md -o out.docx)
cp "$work/out.docx" pandoc_picture_note.docx
pandoc pandoc_picture_note.docx -t plain > pandoc_picture_note.txt
