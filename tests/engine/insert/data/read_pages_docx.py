#!/usr/bin/env python3
"""Prints what python-docx reads of a saved DOCX, one line per item, for the
insert peers test of headers, footers, cover pages and pictures: the first
paragraphs with their styles, each section's header and footer paragraphs
(text, alignment, field instructions, bold runs), the inline pictures'
sizes in points, the preset shapes and the text of text boxes. With a
second argument, the package's PNG pictures are written into that folder.

Usage: read_pages_docx.py FILE.docx [FOLDER]
"""
import os
import sys
import zipfile

import docx
from docx.oxml.ns import qn


def fields_of(paragraph):
    out = []
    for instr in paragraph._p.iter(qn("w:instrText")):
        out.append((instr.text or "").strip())
    for simple in paragraph._p.iter(qn("w:fldSimple")):
        out.append((simple.get(qn("w:instr")) or "").strip())
    return out


def story(kind, paragraphs):
    for p in paragraphs:
        bold = any(r.bold for r in p.runs)
        print(kind, repr(p.text), p.style.name, p.alignment, fields_of(p), "bold" if bold else "plain")


def main():
    path = sys.argv[1]
    d = docx.Document(path)
    for i, p in enumerate(d.paragraphs[:30]):
        if p.text.strip():
            print("para", i, repr(p.text), p.style.name)
    for section in d.sections:
        story("header", section.header.paragraphs)
        story("footer", section.footer.paragraphs)
    for shape in d.inline_shapes:
        print("inline", shape.type, round(shape.width.pt, 2), round(shape.height.pt, 2))
    xml = d.element.xml
    for name in ("ellipse", "rect"):
        print("preset", name, xml.count('prst="%s"' % name))
    for box in d.element.body.iter(qn("w:txbxContent")):
        print("text box", repr("".join(t.text or "" for t in box.iter(qn("w:t")))))
    if len(sys.argv) > 2:
        with zipfile.ZipFile(path) as z:
            for name in z.namelist():
                if name.startswith("word/media/") and name.endswith(".png"):
                    with open(os.path.join(sys.argv[2], os.path.basename(name)), "wb") as f:
                        f.write(z.read(name))


if __name__ == "__main__":
    main()
