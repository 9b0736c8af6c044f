#!/usr/bin/python3
"""Regenerates the peer fixtures of the RTF tests.

- rich.docx: written by python-docx: a title, headings, bold, italic and
  struck text, a link and a bookmark, a bulleted list with a nested numbered
  level, a numbered list, a table with a header row, a horizontal and a
  vertical merge and shaded cells, and a PNG picture.
- lo_rich.rtf, lo_handbook.rtf: LibreOffice's RTF of rich.docx and of the
  flow tests' pandoc-written DOCX (../../flow/data/peers/pandoc.docx).
- *.expected.json: what pandoc reads (`pandoc -f docx -t json`, summarised
  by ../../../flow/data/peers/summary.py): for lo_*.rtf from LibreOffice's
  own DOCX of that RTF, for the DOCX sources from the sources themselves.

Usage: /usr/bin/python3 make_fixtures.py (needs python-docx, soffice, pandoc)
"""
import io
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

import docx
from docx.enum.text import WD_BREAK  # noqa: F401
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Inches

HERE = os.path.dirname(os.path.abspath(__file__))
FLOW_PEERS = os.path.normpath(os.path.join(HERE, "..", "..", "..", "flow", "data", "peers"))
sys.path.insert(0, FLOW_PEERS)
from summary import summarize  # noqa: E402


def png(width, height):
    raw = b"".join(b"\x00" + bytes((x * 40) % 256 for x in range(width * 3)) for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def link(paragraph, url, text):
    rel = paragraph.part.relate_to(url, "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink",
                                   is_external=True)
    h = OxmlElement("w:hyperlink")
    h.set(qn("r:id"), rel)
    r = OxmlElement("w:r")
    t = OxmlElement("w:t")
    t.text = text
    r.append(t)
    h.append(r)
    paragraph._p.append(h)


def bookmark(paragraph, name):
    start = OxmlElement("w:bookmarkStart")
    start.set(qn("w:id"), "1")
    start.set(qn("w:name"), name)
    end = OxmlElement("w:bookmarkEnd")
    end.set(qn("w:id"), "1")
    paragraph._p.append(start)
    paragraph._p.append(end)


def shade(cell, fill):
    props = cell._tc.get_or_add_tcPr()
    shd = OxmlElement("w:shd")
    shd.set(qn("w:val"), "clear")
    shd.set(qn("w:fill"), fill)
    props.append(shd)


def rich(path):
    d = docx.Document()
    d.add_heading("Rich document", 0)
    d.add_heading("First heading", 1)
    p = d.add_paragraph("Plain words, ")
    p.add_run("bold words").bold = True
    p.add_run(", ")
    p.add_run("italic words").italic = True
    p.add_run(" and ")
    p.add_run("struck words").font.strike = True
    p.add_run(".")
    p = d.add_paragraph("A link to ")
    link(p, "https://example.com/rtf", "the example site")
    p.add_run(" and a marked place.")
    bookmark(p, "marked_place")
    d.add_heading("Lists", 2)
    d.add_paragraph("bullet one", style="List Bullet")
    d.add_paragraph("nested number", style="List Number 2")
    d.add_paragraph("bullet two", style="List Bullet")
    d.add_paragraph("number one", style="List Number")
    d.add_paragraph("number two", style="List Number")
    d.add_heading("Table", 2)
    t = d.add_table(rows=4, cols=3)
    t.style = "Table Grid"
    for c, text in enumerate(("Name", "Kind", "Size")):
        t.cell(0, c).text = text
    t.cell(1, 0).text = "spanning two columns"
    t.cell(1, 0).merge(t.cell(1, 1))
    t.cell(1, 2).text = "tall cell"
    t.cell(1, 2).merge(t.cell(2, 2))
    t.cell(2, 0).text = "shaded"
    shade(t.cell(2, 0), "FFFF00")
    t.cell(2, 1).text = "plain"
    t.cell(3, 0).text = "last"
    t.cell(3, 1).text = "row"
    t.cell(3, 2).text = "here"
    header = t.rows[0]._tr.get_or_add_trPr()
    header.append(OxmlElement("w:tblHeader"))
    d.add_heading("Picture", 2)
    d.add_picture(io.BytesIO(png(40, 20)), width=Inches(1))
    d.add_paragraph("The end.")
    d.save(path)


def soffice(source, kind, outdir):
    profile = tempfile.mkdtemp(prefix="lo-")
    try:
        subprocess.run(["soffice", "--headless", f"-env:UserInstallation=file://{profile}", "--convert-to", kind,
                        "--outdir", outdir, source], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    return os.path.join(outdir, os.path.splitext(os.path.basename(source))[0] + "." + kind)


def pandoc_summary(path, kind="docx"):
    ast = subprocess.run(["pandoc", "-f", kind, "-t", "json", path], check=True, capture_output=True,
                         text=True).stdout
    return summarize(ast)


def write_json(name, value):
    with open(os.path.join(HERE, name), "w") as f:
        json.dump(value, f, indent=1, sort_keys=True, ensure_ascii=False)
        f.write("\n")


def main():
    rich(os.path.join(HERE, "rich.docx"))
    shutil.copy(os.path.join(FLOW_PEERS, "pandoc.docx"), os.path.join(HERE, "handbook.docx"))
    for name in ("rich", "handbook"):
        source = os.path.join(HERE, name + ".docx")
        write_json(name + ".expected.json", pandoc_summary(source))
        with tempfile.TemporaryDirectory() as tmp:
            copy = os.path.join(tmp, "lo_" + name + ".docx")
            shutil.copy(source, copy)
            rtf = soffice(copy, "rtf", tmp)
            shutil.copy(rtf, os.path.join(HERE, "lo_" + name + ".rtf"))
            back = os.path.join(tmp, "back")
            os.mkdir(back)
            lo_docx = soffice(rtf, "docx", back)
            write_json("lo_" + name + ".expected.json", pandoc_summary(lo_docx))
    print("fixtures written to", HERE)


if __name__ == "__main__":
    main()
