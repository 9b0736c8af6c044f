#!/usr/bin/env bash
# Remakes the Word files of the hyphenation PDF check and pyphen's points for
# their words: narrow.docx (a narrow, justified column of long English words
# with automatic hyphenation on), narrow_off.docx (the same without the
# setting) and pyphen.txt (each lower-cased word hyphenated by Debian's
# python3-pyphen over /usr/share/hyphen/hyph_en_US.dic, left and right 2).
# Needs Debian's python3-docx and python3-pyphen (hence /usr/bin/python3).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 - "$here" <<'PY'
import sys
import datetime
from docx import Document
from docx.enum.text import WD_ALIGN_PARAGRAPH
from docx.oxml import OxmlElement
from docx.shared import Inches, Pt

here = sys.argv[1]
with open(f"{here}/text.txt", encoding="utf-8") as f:
    paragraphs = [line.strip() for line in f if line.strip()]
for name, auto in (("narrow", True), ("narrow_off", False)):
    doc = Document()
    section = doc.sections[0]
    section.page_width, section.page_height = Inches(2.6), Inches(11)
    section.left_margin = section.right_margin = Inches(0.4)
    for text in paragraphs:
        p = doc.add_paragraph(text)
        p.alignment = WD_ALIGN_PARAGRAPH.JUSTIFY
        p.runs[0].font.size = Pt(11)
    if auto:
        settings = doc.settings.element
        tab = settings.find("{http://schemas.openxmlformats.org/wordprocessingml/2006/main}defaultTabStop")
        el = OxmlElement("w:autoHyphenation")
        if tab is not None:
            tab.addnext(el)
        else:
            settings.insert(0, el)
    doc.core_properties.created = doc.core_properties.modified = datetime.datetime(2026, 1, 1)
    doc.save(f"{here}/{name}.docx")
PY
/usr/bin/python3 - "$here" <<'PY'
import re
import sys
import pyphen

here = sys.argv[1]
with open(f"{here}/text.txt", encoding="utf-8") as f:
    words = sorted({w.lower() for w in re.findall(r"[A-Za-z]+", f.read())})
dic = pyphen.Pyphen(filename="/usr/share/hyphen/hyph_en_US.dic", left=2, right=2)
with open(f"{here}/pyphen.txt", "w", encoding="utf-8") as f:
    f.write("".join(dic.inserted(w) + "\n" for w in words))
PY
