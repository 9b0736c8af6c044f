#!/usr/bin/env bash
# Makes the Word fixtures of the command-line tests with pandoc: one file
# holding a picture (which Brivel does not read yet) and an equation, and one
# of plain text. Run from anywhere; the results are committed, so the tests
# don't need pandoc. `pandoc -t plain` reads them as:
#   picture-and-equation.docx: "A picture:" / "[]" / "An equation x² + 1 inline."
#   plain.docx: "Plain text only." / "A second paragraph."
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
printf 'A picture:\n\n![](dot.png)\n\nAn equation $x^2+1$ inline.\n' > "$work/pe.md"
printf 'Plain text only.\n\nA second paragraph.\n' > "$work/plain.md"
(cd "$work" && pandoc pe.md -o pe.docx && pandoc plain.md -o plain.docx)
cp "$work/pe.docx" picture-and-equation.docx
cp "$work/plain.docx" plain.docx
