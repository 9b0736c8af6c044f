#!/usr/bin/python3
"""Makes the Word 97-2003 file that bench_docbin reads: a long report
(about 480 pages: headings, formatted runs, Windows-1252 and Unicode text,
a picture per chapter, and per section a bulleted and a numbered list, a
table, a footnote, a filled rectangle and a text box floating beside the
text) written as DOCX by python-docx (the footnotes added
to its package by hand) and converted to DOC by LibreOffice. Too large to commit; the benchmark reads it from the path
in BRIVEL_BENCH_DOC (default /tmp/brivel-bench-480.doc).

Usage: /usr/bin/python3 bench/make_docbin_fixture.py [out.doc]"""
import io
import os
import random
import shutil
import subprocess
import sys
import tempfile
import zlib
import struct
import zipfile

import docx
from docx.shared import Pt, RGBColor, Inches

WORDS = ("engine document paragraph layout style heading table reader writer format picture page section "
         "character font colour size line spacing indent margin field note bookmark list label caf\u00e9 "
         "na\u00efve \u20acuro r\u00e9sum\u00e9 \u00fcber stra\u00dfe \u0395\u03bb\u03bb\u03ac\u03b4\u03b1 "
         "\u0440\u0443\u0441\u0441\u043a\u0438\u0439 \u65e5\u672c\u8a9e").split()


def png(width, height, seed):
    rnd = random.Random(seed)
    raw = b"".join(b"\x00" + bytes(rnd.randrange(256) for _ in range(width * 3)) for _ in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


NOTE_MARK = "\u00a7NOTE\u00a7"
W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'


def add_footnotes(path, count):
    """Turns each NOTE_MARK run of the package into a footnote reference and
    adds the footnotes part."""
    with zipfile.ZipFile(path) as src:
        items = {i.filename: src.read(i.filename) for i in src.infolist()}
    document = items["word/document.xml"].decode("utf-8")
    for k in range(1, count + 1):
        document = document.replace("<w:t>" + NOTE_MARK + "</w:t>",
                                    '<w:footnoteReference w:id="%d"/>' % k, 1)
    items["word/document.xml"] = document.encode("utf-8")
    notes = ['<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>',
             '<w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r>'
             '</w:p></w:footnote>']
    for k in range(1, count + 1):
        notes.append('<w:footnote w:id="%d"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t xml:space="preserve"> '
                     'Note %d of the report, with some words of explanation.</w:t></w:r></w:p></w:footnote>' % (k, k))
    items["word/footnotes.xml"] = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:footnotes %s>%s'
                                   '</w:footnotes>' % (W, "".join(notes))).encode("utf-8")
    rels = items["word/_rels/document.xml.rels"].decode("utf-8")
    rels = rels.replace("</Relationships>", '<Relationship Id="rIdNotes" Type="http://schemas.openxmlformats.org/'
                        'officeDocument/2006/relationships/footnotes" Target="footnotes.xml"/></Relationships>')
    items["word/_rels/document.xml.rels"] = rels.encode("utf-8")
    types = items["[Content_Types].xml"].decode("utf-8")
    types = types.replace("</Types>", '<Override PartName="/word/footnotes.xml" ContentType="application/vnd.'
                          'openxmlformats-officedocument.wordprocessingml.footnotes+xml"/></Types>')
    items["[Content_Types].xml"] = types.encode("utf-8")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
        for name, data in items.items():
            out.writestr(name, data)


def floating_shape(run, shape_id, text=None):
    """Anchors a filled rectangle (with `text`, a text box) to the run, in
    front of the text at the right margin."""
    from docx.oxml import parse_xml
    body = ""
    if text:
        body = ('<wps:txbx><w:txbxContent><w:p><w:r><w:t>%s</w:t></w:r></w:p></w:txbxContent></wps:txbx>' % text)
    xml = (
        '<w:drawing %s xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
        'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
        'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">'
        '<wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" relativeHeight="%d" '
        'behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/>'
        '<wp:positionH relativeFrom="margin"><wp:align>right</wp:align></wp:positionH>'
        '<wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV>'
        '<wp:extent cx="1371600" cy="457200"/><wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapSquare wrapText="bothSides"/>'
        '<wp:docPr id="%d" name="Shape %d"/><wp:cNvGraphicFramePr/>'
        '<a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">'
        '<wps:wsp><wps:cNvSpPr/><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1371600" cy="457200"/></a:xfrm>'
        '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val="DDEEFF"/></a:solidFill>'
        '<a:ln w="12700"><a:solidFill><a:srgbClr val="204080"/></a:solidFill></a:ln></wps:spPr>%s<wps:bodyPr/></wps:wsp>'
        '</a:graphicData></a:graphic></wp:anchor></w:drawing>' % (W, 251658240 + shape_id, shape_id, shape_id, body))
    run._r.append(parse_xml(xml))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "/tmp/brivel-bench-480.doc"
    rnd = random.Random(480)
    d = docx.Document()
    d.add_heading("A long report", 0)
    notes = 0
    for chapter in range(1, 41):
        d.add_heading(f"Chapter {chapter}", 1)
        d.add_picture(io.BytesIO(png(160, 120, chapter)), width=Inches(2))
        for section in range(1, 4):
            d.add_heading(f"Section {chapter}.{section}", 2)
            notes += 1
            d.add_paragraph("A sentence with a note.").add_run(NOTE_MARK)
            shapes = d.add_paragraph("Beside this paragraph float a rectangle and a text box. ")
            floating_shape(shapes.add_run(), 2 * notes)
            floating_shape(shapes.add_run(), 2 * notes + 1, f"Box {chapter}.{section}")
            for style in ("List Bullet", "List Number"):
                for k in range(4):
                    d.add_paragraph(" ".join(rnd.choice(WORDS) for _ in range(6)), style=style)
            table = d.add_table(rows=5, cols=4)
            table.style = "Table Grid"
            for row in table.rows:
                for cell in row.cells:
                    cell.text = " ".join(rnd.choice(WORDS) for _ in range(3))
            for _ in range(30):
                p = d.add_paragraph()
                for k in range(rnd.randrange(4, 9)):
                    r = p.add_run(" ".join(rnd.choice(WORDS) for _ in range(rnd.randrange(3, 9))) + " ")
                    if k % 3 == 1:
                        r.bold = True
                    elif k % 5 == 2:
                        r.italic = True
                        r.font.color.rgb = RGBColor(0x20, 0x40, 0xA0)
                    elif k % 7 == 3:
                        r.font.size = Pt(13)
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "report.docx")
        d.save(src)
        add_footnotes(src, notes)
        profile = tempfile.mkdtemp(prefix="lo-")
        try:
            subprocess.run(["soffice", "--headless", f"-env:UserInstallation=file://{profile}", "--convert-to", "doc",
                            "--outdir", tmp, src], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        finally:
            shutil.rmtree(profile, ignore_errors=True)
        shutil.copy(os.path.join(tmp, "report.doc"), out)
    print(out, os.path.getsize(out), "bytes")


if __name__ == "__main__":
    main()
