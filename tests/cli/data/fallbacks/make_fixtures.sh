#!/usr/bin/env bash
# Remakes the fixtures of fallback_peers_test.cpp and the values the peers
# give for what brivel-cli saves. Usage: make_fixtures.sh BRIVEL_CLI
#
# - linked_picture.docx: python-docx writes a picture whose frame carries a
#   click link (a:hlinkClick) to https://example.com/brivel;
# - linked_picture.edited.link: the link python-docx reads from the file
#   brivel-cli saves after "picture.border" on that picture;
# - canvas.words, canvas.images: pdftotext's words (one a line) and the
#   number of pictures `pdfimages -list` finds in the PDF LibreOffice makes
#   of the drawing canvas brivel-cli builds with the commands in canvas.cmds
#   (a background, an ellipse, a rectangle, a picture and a text box
#   saying "in canvas"). LibreOffice draws a canvas from its fallback.
set -euo pipefail
cli=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python=/usr/bin/python3

"$python" - "$here/linked_picture.docx" <<'PY'
import struct, sys, zlib, io
import docx
from docx.opc.constants import RELATIONSHIP_TYPE as RT
from docx.oxml.ns import qn
from docx.shared import Pt
from lxml import etree
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
raw = b"".join(b"\x00" + b"\x20\x60\xc0" * 8 for _ in range(8))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 8, 8, 8, 2, 0, 0, 0)) \
    + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
d = docx.Document()
d.add_paragraph("A linked picture:")
shape = d.add_paragraph().add_run().add_picture(io.BytesIO(png), width=Pt(72))
rid = d.part.relate_to("https://example.com/brivel", RT.HYPERLINK, is_external=True)
link = etree.SubElement(shape._inline.docPr, qn("a:hlinkClick"))
link.set(qn("r:id"), rid)
d.save(sys.argv[1])
PY

(cd "$work" && "$cli" run --file "$here/linked_picture.docx" --cmd 'select.objects={"index":0}' \
  --cmd 'picture.border={"color":"C00000","width":2}' --save edited.docx >/dev/null)
"$python" - "$work/edited.docx" > "$here/linked_picture.edited.link" <<'PY'
import sys
import docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
for shape in d.inline_shapes:
    for link in shape._inline.docPr.findall(qn("a:hlinkClick")):
        print(d.part.rels[link.get(qn("r:id"))].target_ref)
PY

args=()
while IFS= read -r line; do [ -n "$line" ] && args+=(--cmd "$line"); done < "$here/canvas.cmds"
(cd "$work" && "$cli" run "${args[@]}" --save canvas.docx >/dev/null)
soffice -env:UserInstallation="file://$work/profile" --headless --convert-to pdf --outdir "$work" \
  "$work/canvas.docx" >/dev/null 2>&1
pdftotext "$work/canvas.pdf" - | tr -s ' \n\f' '\n\n\n' | sed '/^$/d' > "$here/canvas.words"
pdfimages -list "$work/canvas.pdf" | tail -n +3 | wc -l > "$here/canvas.images"
