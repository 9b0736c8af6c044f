#!/usr/bin/python3
"""Regenerates the peer fixtures of the ODT checks. Needs LibreOffice,
pandoc and python3-odf.

- lo.odt: LibreOffice's ODT of the pandoc-written DOCX of the HTML export
  checks (tests/formats/flow/data/peers/pandoc.docx);
- pd.odt: pandoc's ODT of the same DOCX;
- docx.expected.json: what pandoc finds in that DOCX (see summary.py
  there), which it must find again in our DOCX of either ODT;
- edge.odt: hand-made with python3-odf: a covered cell holding text, list
  styles numbered and bulleted, page breaks in an automatic and in a named
  style, and a creation date with a negative zone offset.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FLOW_PEERS = os.path.join(HERE, "..", "..", "..", "flow", "data", "peers")
sys.path.insert(0, FLOW_PEERS)
from summary import summarize  # noqa: E402


def edge(path):
    from odf.opendocument import OpenDocumentText
    from odf.style import Style, ParagraphProperties, TextProperties
    from odf.text import P, H, List, ListItem, ListStyle, ListLevelStyleNumber, ListLevelStyleBullet
    from odf.table import Table, TableColumn, TableRow, TableCell, CoveredTableCell
    from odf.meta import CreationDate, InitialCreator
    from odf.dc import Title

    doc = OpenDocumentText()
    doc.meta.addElement(Title(text="Edge cases"))
    doc.meta.addElement(InitialCreator(text="Witness"))
    doc.meta.addElement(CreationDate(text="2024-05-01T10:00:00.25-05:00"))

    named_break = Style(name="Named_20_Break", displayname="Named Break", family="paragraph")
    named_break.addElement(ParagraphProperties(breakbefore="page"))
    doc.styles.addElement(named_break)
    auto_break = Style(name="P1", family="paragraph", parentstylename="Standard")
    auto_break.addElement(ParagraphProperties(breakbefore="page"))
    doc.automaticstyles.addElement(auto_break)
    bold = Style(name="T1", family="text")
    bold.addElement(TextProperties(fontweight="bold"))
    doc.automaticstyles.addElement(bold)

    numbered = ListStyle(name="Numbered")
    numbered.addElement(ListLevelStyleNumber(level=1, numformat="1", numsuffix="."))
    numbered.addElement(ListLevelStyleBullet(level=2, bulletchar="\u2022"))
    doc.automaticstyles.addElement(numbered)

    doc.text.addElement(H(outlinelevel=1, text="Edge cases"))
    doc.text.addElement(P(text="Before the table."))
    table = Table(name="Merged")
    table.addElement(TableColumn(numbercolumnsrepeated=2))
    row = TableRow()
    spanning = TableCell(numbercolumnsspanned=2)
    spanning.addElement(P(text="Spans two"))
    row.addElement(spanning)
    covered = CoveredTableCell()
    covered.addElement(P(text="Merged away"))
    row.addElement(covered)
    table.addElement(row)
    row = TableRow()
    for text in ("left", "right"):
        cell = TableCell()
        cell.addElement(P(text=text))
        row.addElement(cell)
    table.addElement(row)
    doc.text.addElement(table)

    outer = List(stylename="Numbered")
    item = ListItem()
    item.addElement(P(text="first step"))
    inner = List()
    inner_item = ListItem()
    inner_item.addElement(P(text="a bullet"))
    inner.addElement(inner_item)
    item.addElement(inner)
    outer.addElement(item)
    doc.text.addElement(outer)

    doc.text.addElement(P(stylename="P1", text="After an automatic break."))
    doc.text.addElement(P(stylename="Named_20_Break", text="After a named break."))
    doc.save(path)


def main():
    source = os.path.join(FLOW_PEERS, "pandoc.docx")
    with tempfile.TemporaryDirectory() as tmp:
        profile = "file://" + os.path.join(tmp, "profile")
        out = os.path.join(tmp, "out")
        subprocess.run(["soffice", "--headless", "-env:UserInstallation=" + profile, "--convert-to", "odt",
                        "--outdir", out, source], check=True, capture_output=True)
        shutil.copy(os.path.join(out, "pandoc.odt"), os.path.join(HERE, "lo.odt"))
    subprocess.run(["pandoc", source, "-o", os.path.join(HERE, "pd.odt")], check=True)
    ast = subprocess.run(["pandoc", "-f", "docx", "-t", "json", source], check=True, capture_output=True,
                         text=True).stdout
    with open(os.path.join(HERE, "docx.expected.json"), "w") as f:
        json.dump(summarize(ast), f, indent=1, sort_keys=True)
        f.write("\n")
    edge(os.path.join(HERE, "edge.odt"))


if __name__ == "__main__":
    main()
