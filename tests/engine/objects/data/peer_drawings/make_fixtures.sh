#!/usr/bin/env bash
# Remakes the peer-made Word files whose pictures and shapes the object
# commands change and save again (kept_markup_commands_test.cpp):
#   pandoc.docx  by pandoc: an inline picture with a description and a title
#                (its frame carries line ends the picture object does not hold)
#   lo.docx      by LibreOffice from lo.fodt: an inline picture with a border,
#                a description and a title; a floating picture with a border;
#                a rectangle and a text box
#   wordart.docx written here in the form Word gives WordArt: a text shape
#                with a warp inside a choice, a VML text path as its fallback
#   pydocx.docx  by python-docx: an inline picture whose description and title
#                are set on its wp:docPr
# Usage: make_fixtures.sh   (needs pandoc, soffice and /usr/bin/python3 with python-docx)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
py=/usr/bin/python3

# A small red PNG, written here so the script needs no image tool.
"$py" - "$work/red.png" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
raw = b"".join(b"\x00" + b"\xff\x00\x00" * 16 for _ in range(16))
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 2, 0, 0, 0))
                              + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
PY

printf 'Before ![Pandoc description](red.png "Pandoc title") after.\n' >"$work/pandoc.md"
(cd "$work" && pandoc pandoc.md -o pandoc.docx)
cp "$work/pandoc.docx" .

sed "s|@PNG@|$(base64 -w0 "$work/red.png")|g" lo.fodt.in >"$work/lo.fodt"
soffice "-env:UserInstallation=file://$work/profile" --headless --convert-to docx --outdir "$work" "$work/lo.fodt" \
  >/dev/null
cp "$work/lo.docx" .

"$py" - "$work/red.png" pydocx.docx <<'PY'
import sys
import docx
from docx.shared import Pt
d = docx.Document()
p = d.add_paragraph("Before ")
p.add_run().add_picture(sys.argv[1], width=Pt(36))
p.add_run(" after.")
doc_pr = d.inline_shapes[0]._inline.docPr
doc_pr.set("descr", "python-docx description")
doc_pr.set("title", "python-docx title")
d.save(sys.argv[2])
PY

"$py" - wordart.docx <<'PY'
import sys, zipfile
W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
ns = ('xmlns:w="' + W + '" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
      'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
      'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" '
      'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" '
      'xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" '
      'xmlns:w10="urn:schemas-microsoft-com:office:word"')
body = (
    '<w:p><w:r><mc:AlternateContent><mc:Choice Requires="wps"><w:drawing>'
    '<wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" relativeHeight="251659264" '
    'behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/>'
    '<wp:positionH relativeFrom="column"><wp:posOffset>0</wp:posOffset></wp:positionH>'
    '<wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV>'
    '<wp:extent cx="2286000" cy="762000"/><wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapSquare wrapText="bothSides"/>'
    '<wp:docPr id="1" name="Text Box 1"/><wp:cNvGraphicFramePr/>'
    '<a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">'
    '<wps:wsp><wps:cNvSpPr txBox="1"/><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="2286000" cy="762000"/></a:xfrm>'
    '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:noFill/><a:ln><a:noFill/></a:ln></wps:spPr>'
    '<wps:txbx><w:txbxContent><w:p><w:r><w:rPr><w:sz w:val="72"/></w:rPr><w:t>Wavy</w:t></w:r></w:p></w:txbxContent></wps:txbx>'
    '<wps:bodyPr wrap="none"><a:prstTxWarp prst="textWave1"><a:avLst/></a:prstTxWarp><a:spAutoFit/></wps:bodyPr>'
    '</wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice>'
    '<mc:Fallback><w:pict><v:shape id="Text Box 1" o:spid="_x0000_s1026" type="#_x0000_t202" '
    'style="position:absolute;margin-left:0;margin-top:0;width:180pt;height:60pt;z-index:251659264" '
    'filled="f" stroked="f"><v:textbox><w:txbxContent><w:p><w:r><w:rPr><w:sz w:val="72"/></w:rPr><w:t>Wavy</w:t>'
    '</w:r></w:p></w:txbxContent></v:textbox><w10:wrap type="square"/></v:shape></w:pict></mc:Fallback>'
    '</mc:AlternateContent></w:r><w:r><w:t>A paragraph with WordArt.</w:t></w:r></w:p>')
document = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document ' + ns + ' mc:Ignorable="">'
            '<w:body>' + body + '<w:sectPr/></w:body></w:document>')
types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Types xmlns="http://schemas.openxmlformats.org/'
         'package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
         'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/'
         'document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
         '</Types>')
rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="http://schemas.openxmlformats.org/'
        'package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/'
        '2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in (("[Content_Types].xml", types), ("_rels/.rels", rels), ("word/document.xml", document)):
        info = zipfile.ZipInfo(name, (2026, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, text)
PY
