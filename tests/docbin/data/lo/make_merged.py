#!/usr/bin/python3
"""Regenerates the fixtures of runs in character styles and of merged table
cells, as LibreOffice writes them in Word 97-2003 and RTF, with LibreOffice's
own reading of each (the oracle of check_lo_merged.py).

python3-docx writes the source: a header of one paragraph ("Header one"), a
paragraph whose runs are in the "Emphasis", "Strong" and a custom "Loud"
(bold, italic, underlined) character style, one more "Strong" run made not
bold, and a 3 x 3 table whose first row merges two columns ("wide") and
whose first column merges two rows ("tall"), one cell shaded. LibreOffice
saves it as merged.doc (here) and lo_merged.rtf (the RTF tests' data), then
reads each back into DOCX; the summary of that DOCX (runs with their
effective bold and italic, cells with their spans, header paragraphs) is
the committed reading, merged.lo.summary and lo_merged.lo.summary.

Run from anywhere: /usr/bin/python3 make_merged.py /path/to/repo
Needs python3-docx and LibreOffice (soffice)."""
import os
import shutil
import subprocess
import sys
import tempfile

import docx
from docx.enum.style import WD_STYLE_TYPE
from docx.oxml import OxmlElement
from docx.oxml.ns import qn


def source_docx(path):
    d = docx.Document()
    loud = d.styles.add_style("Loud", WD_STYLE_TYPE.CHARACTER)
    loud.font.bold = True
    loud.font.italic = True
    loud.font.underline = True
    d.sections[0].header.paragraphs[0].text = "Header one"
    p = d.add_paragraph("Plain ")
    p.add_run("emphasised", style="Emphasis")
    p.add_run(" and ")
    p.add_run("strong", style="Strong")
    p.add_run(" and ")
    p.add_run("loud", style="Loud")
    p.add_run(" and ")
    r = p.add_run("strong made upright", style="Strong")
    r.bold = False
    p.add_run(" end.")
    t = d.add_table(rows=3, cols=3)
    t.style = "Table Grid"
    texts = [["wide", "", "c02"], ["tall", "c11", "shaded"], ["", "c21", "c22"]]
    for i in range(3):
        for j in range(3):
            if texts[i][j]:
                t.cell(i, j).text = texts[i][j]
    shd = OxmlElement("w:shd")
    shd.set(qn("w:val"), "clear")
    shd.set(qn("w:color"), "auto")
    shd.set(qn("w:fill"), "FFFF00")
    t.cell(1, 2)._tc.get_or_add_tcPr().append(shd)
    t.cell(0, 0).merge(t.cell(0, 1))
    t.cell(1, 0).merge(t.cell(2, 0))
    d.add_paragraph("After the table.")
    d.save(path)


def effective(run, attr):
    value = getattr(run.font, attr)
    style = run.style
    while value is None and style is not None:
        value = getattr(style.font, attr)
        style = style.base_style
    return bool(value)


def summary(path):
    """One line per run of the first paragraph, per table row and per header."""
    d = docx.Document(path)
    lines = []
    for r in d.paragraphs[0].runs:
        style = r.style.name if r.style is not None and r.style.name != "Default Paragraph Font" else "-"
        lines.append("run %s | %s | %s | %s" % (r.text, style, "bold" if effective(r, "bold") else "-",
                                                "italic" if effective(r, "italic") else "-"))
    for t in d.tables:
        for tr in t._tbl.tr_lst:
            cells = []
            for tc in tr.tc_lst:
                text = "".join(x.text or "" for x in tc.iter(qn("w:t")))
                pr = tc.tcPr
                span = pr.gridSpan.val if pr is not None and pr.gridSpan is not None else 1
                vmerge = pr.find(qn("w:vMerge")) if pr is not None else None
                merge = "-" if vmerge is None else (vmerge.get(qn("w:val")) or "continue")
                cells.append("%s/%d/%s" % (text, span, merge))
            lines.append("row " + " ".join(cells))
    for s in d.sections:
        lines.append("header " + " | ".join(p.text for p in s.header.paragraphs))
    return "\n".join(lines) + "\n"


def soffice(args, cwd, profile):
    subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + profile] + args, cwd=cwd,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    repo = os.path.abspath(sys.argv[1])
    here = os.path.join(repo, "tests", "docbin", "data", "lo")
    rtf_data = os.path.join(repo, "tests", "formats", "rtf", "data", "peers")
    with tempfile.TemporaryDirectory() as tmp:
        profile = os.path.join(tmp, "profile")
        source_docx(os.path.join(tmp, "merged.docx"))
        for ext in ("doc", "rtf"):
            soffice(["--convert-to", ext, "merged.docx"], tmp, profile)
        back = os.path.join(tmp, "back")
        os.mkdir(back)
        for ext in ("doc", "rtf"):
            soffice(["--convert-to", "docx", "--outdir", back, "merged." + ext], tmp, profile)
            # Both read back as merged.docx: summarise each before the next.
            text = summary(os.path.join(back, "merged.docx"))
            if ext == "doc":
                shutil.copy(os.path.join(tmp, "merged.doc"), os.path.join(here, "merged.doc"))
                open(os.path.join(here, "merged.lo.summary"), "w").write(text)
            else:
                shutil.copy(os.path.join(tmp, "merged.rtf"), os.path.join(rtf_data, "lo_merged.rtf"))
                open(os.path.join(rtf_data, "lo_merged.lo.summary"), "w").write(text)
            os.remove(os.path.join(back, "merged.docx"))


if __name__ == "__main__":
    main()
