#!/usr/bin/python3
"""Regenerates the LibreOffice-made Word 97-2003 fixtures and LibreOffice's
own text export of each (the text oracle of check_lo_text.sh).

Run from this folder: /usr/bin/python3 make_fixtures.py /path/to/repo
Needs python3-docx and LibreOffice (soffice)."""
import os
import shutil
import subprocess
import sys
import tempfile

import docx
from docx.enum.text import WD_ALIGN_PARAGRAPH, WD_COLOR_INDEX, WD_UNDERLINE
from docx.shared import Pt, RGBColor

HERE = os.path.dirname(os.path.abspath(__file__))


def formatted_docx(path):
    d = docx.Document()
    d.add_heading("Formatted text", level=1)
    p = d.add_paragraph("Plain start, ")
    r = p.add_run("bold words")
    r.bold = True
    p.add_run(", ")
    r = p.add_run("italic words")
    r.italic = True
    p.add_run(" and ")
    r = p.add_run("red underlined")
    r.font.color.rgb = RGBColor(0xC0, 0x00, 0x00)
    r.underline = WD_UNDERLINE.DOUBLE
    p.add_run(".")
    d.add_heading("Sizes and colours", level=2)
    p = d.add_paragraph()
    r = p.add_run("Large text ")
    r.font.size = Pt(20)
    r = p.add_run("small caps ")
    r.font.small_caps = True
    r = p.add_run("struck ")
    r.font.strike = True
    r = p.add_run("highlighted")
    r.font.highlight_color = WD_COLOR_INDEX.YELLOW
    r = p.add_run(" blue Courier")
    r.font.name = "Courier New"
    r.font.color.rgb = RGBColor(0x00, 0x00, 0xFF)
    p = d.add_paragraph("Centred paragraph with café, naïve, €uro and “quotes”.")
    p.alignment = WD_ALIGN_PARAGRAPH.CENTER
    d.add_heading("Non-Latin text", level=2)
    d.add_paragraph("Ελληνικά κείμενα, русский текст, 日本語の文章, עברית, 😀 emoji.")
    p = d.add_paragraph("Indented paragraph ")
    p.paragraph_format.left_indent = Pt(36)
    p.paragraph_format.space_before = Pt(12)
    p.add_run("with a second line.")
    d.add_paragraph("Quoted words", style="Quote")
    d.add_heading("Last heading", level=3)
    d.add_paragraph("The end.")
    d.save(path)


def convert(src, out_dir, target):
    profile = tempfile.mkdtemp(prefix="lo-")
    try:
        subprocess.run(["soffice", "--headless", f"-env:UserInstallation=file://{profile}", "--convert-to", target,
                        "--outdir", out_dir, src], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def main():
    repo = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "../../../..")
    with tempfile.TemporaryDirectory() as tmp:
        shutil.copy(os.path.join(repo, "examples/handbook.docx"), os.path.join(tmp, "handbook.docx"))
        formatted_docx(os.path.join(tmp, "formatted.docx"))
        for name in ("handbook", "formatted"):
            convert(os.path.join(tmp, name + ".docx"), HERE, "doc")
            convert(os.path.join(HERE, name + ".doc"), tmp, "txt:Text (encoded):UTF8")
            shutil.copy(os.path.join(tmp, name + ".txt"), os.path.join(HERE, name + ".lo.txt"))


if __name__ == "__main__":
    main()
