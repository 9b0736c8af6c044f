#!/usr/bin/python3
"""Regenerates the two-section fixture and the drawings fixture.

The two-section fixture: a DOCX written by python3-docx (a
portrait Letter section and a landscape one, each with its own header and
footer, and an inline PNG in the first), saved as DOC by LibreOffice
(sections.doc), with LibreOffice's own reading of that DOC as DOCX summed
up by python3-docx in sections.lo.summary (the oracle of
check_lo_sections.sh).

The drawings fixture: an ODT written by python3-odf (a text box holding
"Inside the text box", a filled rectangle and a floating PNG), saved as
DOC by LibreOffice (objects.doc).

Run from this folder: /usr/bin/python3 make_pages.py
Needs python3-docx, python3-odf and LibreOffice (soffice)."""
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import re
import zipfile
import zlib

import docx
from docx.enum.section import WD_ORIENT, WD_SECTION
from docx.shared import Pt

HERE = os.path.dirname(os.path.abspath(__file__))


def png(width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + bytes([200, 40, 40]) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def sections_docx(path, tmp):
    d = docx.Document()
    first = d.sections[0]
    first.page_width, first.page_height = Pt(612), Pt(792)
    first.header.paragraphs[0].text = "Portrait header"
    first.footer.paragraphs[0].text = "Portrait footer"
    d.add_paragraph("Portrait page text.")
    picture = os.path.join(tmp, "red.png")
    with open(picture, "wb") as f:
        f.write(png(8, 4))
    d.add_picture(picture, width=Pt(48))
    second = d.add_section(WD_SECTION.NEW_PAGE)
    second.orientation = WD_ORIENT.LANDSCAPE
    second.page_width, second.page_height = Pt(792), Pt(612)
    second.header.is_linked_to_previous = False
    second.header.paragraphs[0].text = "Landscape header"
    second.footer.is_linked_to_previous = False
    second.footer.paragraphs[0].text = "Landscape footer"
    d.add_paragraph("Landscape page text.")
    d.save(path)


def objects_odt(path, tmp):
    from odf.opendocument import OpenDocumentText
    from odf.style import GraphicProperties, Style
    from odf.draw import Frame, Image, Rect, TextBox
    from odf.text import P

    d = OpenDocumentText()
    filled = Style(name="filled", family="graphic")
    filled.addElement(GraphicProperties(fill="solid", fillcolor="#3366cc", stroke="solid", strokecolor="#000000",
                                        wrap="parallel"))
    boxed = Style(name="boxed", family="graphic")
    boxed.addElement(GraphicProperties(wrap="parallel", stroke="solid", strokecolor="#000000"))
    pictured = Style(name="pictured", family="graphic")
    pictured.addElement(GraphicProperties(wrap="run-through", runthrough="foreground"))
    for style in (filled, boxed, pictured):
        d.automaticstyles.addElement(style)
    with open(os.path.join(tmp, "blue.png"), "wb") as f:
        f.write(png(6, 6))
    href = d.addPicture(os.path.join(tmp, "blue.png"))
    p = P(text="Drawings anchored here.")
    box = Frame(stylename=boxed, width="2in", height="0.6in", anchortype="paragraph", x="0.2in", y="0.3in")
    inside = TextBox()
    inside.addElement(P(text="Inside the text box"))
    box.addElement(inside)
    p.addElement(box)
    p.addElement(Rect(stylename=filled, width="1in", height="0.5in", anchortype="paragraph", x="3in", y="0.3in"))
    frame = Frame(stylename=pictured, width="1in", height="1in", anchortype="paragraph", x="4.5in", y="0.3in")
    frame.addElement(Image(href=href))
    p.addElement(frame)
    d.text.addElement(p)
    d.text.addElement(P(text="The text after the drawings."))
    d.save(path)


def summary(path):
    """One line per section: orientation, size in points, header and footer text."""
    d = docx.Document(path)
    lines = []
    for s in d.sections:
        lines.append("%s %d x %d | %s | %s" % (
            "landscape" if s.page_width > s.page_height else "portrait", round(s.page_width.pt),
            round(s.page_height.pt), " ".join(p.text for p in s.header.paragraphs).strip(),
            " ".join(p.text for p in s.footer.paragraphs).strip()))
    for shape in d.inline_shapes:
        blob = d.part.related_parts[shape._inline.graphic.graphicData.pic.blipFill.blip.embed].blob
        lines.append("inline picture %s" % hashlib.sha256(blob).hexdigest()[:16])
    return "\n".join(lines) + "\n"


def objects_summary(path):
    """What LibreOffice's DOCX of objects.doc holds: its texts, wraps and pictures."""
    with zipfile.ZipFile(path) as z:
        xml = z.read("word/document.xml").decode()
        media = sorted(n for n in z.namelist() if n.startswith("word/media/"))
    texts = sorted(set(t for t in re.findall(r"<w:t[^>]*>([^<]*)", xml) if t))
    wraps = sorted(re.findall(r"<wp:(wrap\w+)", xml))
    return "texts: %s\nwraps: %s\npictures: %d\n" % (" | ".join(texts), " ".join(wraps), len(media))


def convert(src, out_dir, target):
    profile = tempfile.mkdtemp(prefix="lo-")
    try:
        subprocess.run(["soffice", "--headless", f"-env:UserInstallation=file://{profile}", "--convert-to", target,
                        "--outdir", out_dir, src], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def main():
    with tempfile.TemporaryDirectory() as tmp:
        sections_docx(os.path.join(tmp, "sections.docx"), tmp)
        convert(os.path.join(tmp, "sections.docx"), HERE, "doc")
        os.remove(os.path.join(tmp, "sections.docx"))
        convert(os.path.join(HERE, "sections.doc"), tmp, "docx")
        with open(os.path.join(HERE, "sections.lo.summary"), "w") as f:
            f.write(summary(os.path.join(tmp, "sections.docx")))
        objects_odt(os.path.join(tmp, "objects.odt"), tmp)
        convert(os.path.join(tmp, "objects.odt"), HERE, "doc")
        convert(os.path.join(HERE, "objects.doc"), tmp, "docx")
        with open(os.path.join(HERE, "objects.lo.summary"), "w") as f:
            f.write(objects_summary(os.path.join(tmp, "objects.docx")))


if __name__ == "__main__":
    sys.exit(main())
