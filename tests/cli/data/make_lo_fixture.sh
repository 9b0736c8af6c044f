#!/usr/bin/env bash
# Makes lo_pictures.docx the way LibreOffice writes Word files: Markdown with
# a heading, a picture and an inline equation goes through pandoc to ODT,
# and LibreOffice converts that to DOCX (it writes the equation as a second
# picture). lo_pictures.txt is the text LibreOffice gives the result. Run
# from anywhere; both results are committed, so the tests need no peer.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/dot.png" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
raw = b"".join(b"\x00" + b"\xff\x00\x00" * 4 for _ in range(4))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 8, 2, 0, 0, 0)) \
    + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY

printf '# Report\n\nA picture:\n\n![](dot.png)\n\nAn equation $x^2+1$ inline.\n\nPlain closing words.\n' > "$work/in.md"
(cd "$work" && pandoc in.md -o lo_pictures.odt)
lo="-env:UserInstallation=file://$work/profile"
soffice "$lo" --headless --convert-to docx --outdir "$work" "$work/lo_pictures.odt" >/dev/null
soffice "$lo" --headless --convert-to txt:Text --outdir "$work" "$work/lo_pictures.docx" >/dev/null
cp "$work/lo_pictures.docx" lo_pictures.docx
cp "$work/lo_pictures.txt" lo_pictures.txt
