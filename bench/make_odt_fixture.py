#!/usr/bin/python3
"""Makes the ODT file that BM_ReadOdt reads: a report of about 480 pages
like the generated document of the format benchmarks (20 paragraphs a page
with mixed run formats, a bulleted and a numbered list of three levels
every page, a 4 x 3 table every other page, a picture every fifth page),
written as DOCX by python-docx and converted to ODT by LibreOffice. Too
large to commit; the benchmark reads it from the path in BRIVEL_BENCH_ODT
(default /tmp/brivel-bench-480.odt).

Usage: /usr/bin/python3 bench/make_odt_fixture.py [out.odt]"""
import io
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

import docx
from docx.shared import Pt, RGBColor, Inches

WORDS = ("engine document paragraph layout style heading table reader writer format picture page section "
         "character font colour size line spacing indent margin field note bookmark list label caf\u00e9 "
         "na\u00efve r\u00e9sum\u00e9 \u00fcber").split()
PAGES = 480


def png(width, height, seed):
    rnd = random.Random(seed)
    raw = b"".join(b"\x00" + bytes(rnd.randrange(256) for _ in range(width * 3)) for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def words(rnd, low, high):
    return " ".join(rnd.choice(WORDS) for _ in range(rnd.randrange(low, high)))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "/tmp/brivel-bench-480.odt"
    rnd = random.Random(480)
    d = docx.Document()
    d.add_heading("A long report", 0)
    for page in range(PAGES):
        d.add_heading(f"Page {page + 1}", 1 + page % 3)
        for _ in range(20):
            p = d.add_paragraph()
            for k in range(rnd.randrange(3, 7)):
                r = p.add_run(words(rnd, 3, 8) + " ")
                if k % 3 == 1:
                    r.bold = True
                elif k % 5 == 2:
                    r.italic = True
                    r.font.color.rgb = RGBColor(0x20, 0x40, 0xA0)
                elif k % 7 == 3:
                    r.font.size = Pt(13)
        for item in range(6):
            style = ("List Bullet" if item < 3 else "List Number") + ("" if item % 3 == 0 else f" {item % 3 + 1}")
            d.add_paragraph(words(rnd, 3, 8), style=style)
        if page % 2 == 0:
            table = d.add_table(rows=4, cols=3)
            table.style = "Table Grid"
            for row in table.rows:
                for cell in row.cells:
                    cell.text = words(rnd, 1, 4)
        if page % 5 == 0:
            d.add_picture(io.BytesIO(png(64, 64, page)), width=Inches(2))
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "report.docx")
        d.save(src)
        profile = tempfile.mkdtemp(prefix="lo-")
        try:
            subprocess.run(["soffice", "--headless", f"-env:UserInstallation=file://{profile}", "--convert-to", "odt",
                            "--outdir", tmp, src], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        finally:
            shutil.rmtree(profile, ignore_errors=True)
        shutil.copy(os.path.join(tmp, "report.odt"), out)
    print(out, os.path.getsize(out), "bytes")


if __name__ == "__main__":
    main()
