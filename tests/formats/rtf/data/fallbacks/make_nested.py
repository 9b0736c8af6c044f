#!/usr/bin/python3
"""Regenerates the nested-table RTF fixtures and LibreOffice's reading of
each (X.lo.txt: the text of every paragraph of the DOCX LibreOffice makes of
X.rtf, in document order, one a line; the oracle of
../../check_rtf_fallbacks.py):

- lo_nested.rtf, LibreOffice's RTF of a table that holds a nested table;
- word_nested.rtf, written here in the form Word gives nested rows, whose
  {\nonesttables …} groups hold words ("fallback 00" …) that a reader of
  nested tables must not show.

python-docx writes the source: "Before the table.", a table of one row
whose first cell holds "outer one" and whose second holds "outer two" and a
2 x 2 table of "inner 00" … "inner 11", then "After the table." LibreOffice
writes each nested row with {\\nonesttables\\par}, the text meant for
readers that cannot read nested tables.

Usage: /usr/bin/python3 make_nested.py (needs python-docx and soffice)"""
import os
import shutil
import subprocess
import tempfile
import xml.etree.ElementTree as ET
import zipfile

import docx

HERE = os.path.dirname(os.path.abspath(__file__))
W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"


def source(path):
    d = docx.Document()
    d.add_paragraph("Before the table.")
    t = d.add_table(rows=1, cols=2)
    t.style = "Table Grid"
    t.cell(0, 0).text = "outer one"
    cell = t.cell(0, 1)
    cell.paragraphs[0].text = "outer two"
    inner = cell.add_table(rows=2, cols=2)
    inner.style = "Table Grid"
    for i in range(2):
        for j in range(2):
            inner.cell(i, j).text = "inner %d%d" % (i, j)
    d.add_paragraph("After the table.")
    d.save(path)


WORD_NESTED = r"""{\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}}
\pard Before the table.\par
\trowd\cellx4000\cellx8000
\pard\intbl outer one\cell
\pard\intbl outer two\par
\pard\intbl\itap2 inner 00\nestcell inner 01\nestcell
{\*\nesttableprops\trowd\cellx2000\cellx4000\nestrow}
{\nonesttables fallback 00\tab fallback 01\par}
\pard\intbl\itap2 inner 10\nestcell inner 11\nestcell
{\*\nesttableprops\trowd\cellx2000\cellx4000\nestrow}
{\nonesttables fallback 10\tab fallback 11\par}
\pard\intbl\itap1\cell\row
\pard After the table.\par}
"""


def paragraphs(path):
    body = ET.fromstring(zipfile.ZipFile(path).read("word/document.xml")).find(W + "body")
    return ["".join(t.text or "" for t in p.iter(W + "t")) for p in body.iter(W + "p")]


def soffice(args, cwd, profile):
    subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + profile] + args, cwd=cwd,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    with tempfile.TemporaryDirectory() as tmp:
        profile = os.path.join(tmp, "profile")
        source(os.path.join(tmp, "lo_nested.docx"))
        soffice(["--convert-to", "rtf", "lo_nested.docx"], tmp, profile)
        back = os.path.join(tmp, "back")
        os.mkdir(back)
        shutil.copy(os.path.join(tmp, "lo_nested.rtf"), os.path.join(HERE, "lo_nested.rtf"))
        open(os.path.join(HERE, "word_nested.rtf"), "w").write(WORD_NESTED)
        for name in ("lo_nested", "word_nested"):
            soffice(["--convert-to", "docx", "--outdir", back, os.path.join(HERE, name + ".rtf")], tmp, profile)
            texts = [t for t in paragraphs(os.path.join(back, name + ".docx")) if t]
            open(os.path.join(HERE, name + ".lo.txt"), "w").write("\n".join(texts) + "\n")


if __name__ == "__main__":
    main()
