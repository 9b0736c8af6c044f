#!/usr/bin/python3
"""Regenerates the LibreOffice-made Word 97-2003 fixtures and LibreOffice's
own text export of each (the text oracle of check_lo_text.sh), and the
structure fixture: a DOCX written by pandoc and patched (a shaded cell, a
merged cell, a PAGE field, nested bookmarks, a link to one of them), saved
as DOC by LibreOffice, with pandoc's summary of LibreOffice's own DOCX of
that DOC (the oracle of check_lo_structure.sh), and a DOC with a list
labelled in CJK text and a link to a script (mended.doc).

Run from this folder: /usr/bin/python3 make_fixtures.py /path/to/repo
Needs python3-docx, pandoc and LibreOffice (soffice)."""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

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


STRUCTURE_MD = """# Structure test

A paragraph with **bold words** and *italic words* and a footnote.[^1]

## Lists

1. First numbered
2. Second numbered
    a. Nested letter one
    b. Nested letter two
3. Third numbered

- Bullet one
- Bullet two
    - Inner bullet
- Bullet three

## Links

Visit [the example site](http://example.com/page) or go [back to the top](#structure-test).

PAGEFIELD

## Table

| Name | Colour | Size |
|------|--------|------|
| Apple | Red | Small |
| Melon | Green | Large |
| Merged cell | | Plain |

Closing paragraph with a second note.[^2]

[^1]: The first footnote text.
[^2]: Another note with *emphasis*.
"""


def patch_structure(document):
    """The pandoc DOCX's document.xml with what Markdown cannot say."""
    empty = '<w:tcPr />'
    # The "Red" cell shaded red.
    red = document.index('>Red<')
    cell = document.rindex(empty, 0, red)
    document = document[:cell] + '<w:tcPr><w:shd w:val="clear" w:color="auto" w:fill="FF0000"/></w:tcPr>' + \
        document[cell + len(empty):]
    # "Merged cell" spans two columns; the empty cell after it goes.
    merged = document.index('>Merged cell<')
    cell = document.rindex(empty, 0, merged)
    document = document[:cell] + '<w:tcPr><w:gridSpan w:val="2"/></w:tcPr>' + document[cell + len(empty):]
    after = document.index('</w:tc>', merged) + len('</w:tc>')
    document = document[:after] + document[document.index('</w:tc>', after) + len('</w:tc>'):]
    # A PAGE field with the result 1.
    marker = document.index('PAGEFIELD')
    run = document.rindex('<w:r>', 0, marker)
    end = document.index('</w:r>', marker) + len('</w:r>')
    document = document[:run] + '<w:r><w:t xml:space="preserve">Page </w:t></w:r>' + \
        '<w:fldSimple w:instr=" PAGE "><w:r><w:t>1</w:t></w:r></w:fldSimple>' + document[end:]
    # Nested bookmarks: "outer" over the first body paragraph's text,
    # "inner" over its bold words.
    bold = document.index('>bold words<')
    run = document.rindex('<w:r>', 0, bold)
    para = document.rindex('<w:p>', 0, run)
    first_run = document.index('<w:r>', para)
    bold_end = document.index('</w:r>', bold) + len('</w:r>')
    para_end = document.index('</w:p>', bold)
    document = (document[:first_run] + '<w:bookmarkStart w:id="901" w:name="outer"/>' + document[first_run:run] +
                '<w:bookmarkStart w:id="902" w:name="inner"/>' + document[run:bold_end] +
                '<w:bookmarkEnd w:id="902"/>' + document[bold_end:para_end] + '<w:bookmarkEnd w:id="901"/>' +
                document[para_end:])
    # A link to the inner bookmark.
    closing = document.index('>Closing paragraph')
    run = document.rindex('<w:r>', 0, closing)
    document = (document[:run] + '<w:hyperlink w:anchor="inner"><w:r><w:t xml:space="preserve">See inner</w:t>'
                '</w:r></w:hyperlink><w:r><w:t xml:space="preserve"> </w:t></w:r>' + document[run:])
    return document


def structure_docx(path, tmp):
    md = os.path.join(tmp, "structure.md")
    with open(md, "w") as f:
        f.write(STRUCTURE_MD)
    base = os.path.join(tmp, "base.docx")
    subprocess.run(["pandoc", md, "-o", base], check=True)
    with zipfile.ZipFile(base) as src, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
        for item in src.infolist():
            data = src.read(item.filename)
            if item.filename == "word/document.xml":
                data = patch_structure(data.decode("utf-8")).encode("utf-8")
            out.writestr(item, data)


MENDED_MD = """Mended cases.

1. \u7b2c\u4e00\u9805
2. \u7b2c\u4e8c\u9805

A [click here](javascript:alert(1)) link and a [safe one](http://example.com/).
"""


def mended_docx(path, tmp):
    """A numbered list labelled in CJK text and a link to a script."""
    md = os.path.join(tmp, "mended.md")
    with open(md, "w") as f:
        f.write(MENDED_MD)
    base = os.path.join(tmp, "mended-base.docx")
    subprocess.run(["pandoc", md, "-o", base], check=True)
    with zipfile.ZipFile(base) as src, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
        for item in src.infolist():
            data = src.read(item.filename)
            if item.filename == "word/numbering.xml":
                data = data.decode("utf-8").replace('w:lvlText w:val="%1."', 'w:lvlText w:val="\u7b2c%1\u7ae0"', 1)
                data = data.encode("utf-8")
            out.writestr(item, data)


def summary(docx_path):
    json_text = subprocess.run(["pandoc", "-f", "docx", "-t", "json", docx_path], check=True,
                               capture_output=True).stdout
    return subprocess.run([sys.executable, os.path.join(HERE, "pandoc_summary.py")], input=json_text, check=True,
                          capture_output=True).stdout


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
        structure_docx(os.path.join(tmp, "structure.docx"), tmp)
        convert(os.path.join(tmp, "structure.docx"), HERE, "doc")
        convert(os.path.join(HERE, "structure.doc"), tmp, "docx")
        with open(os.path.join(HERE, "structure.lo.summary"), "wb") as f:
            f.write(summary(os.path.join(tmp, "structure.docx")))
        mended_docx(os.path.join(tmp, "mended.docx"), tmp)
        convert(os.path.join(tmp, "mended.docx"), HERE, "doc")


if __name__ == "__main__":
    main()
