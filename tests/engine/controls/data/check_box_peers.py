#!/usr/bin/env python3
"""Regenerates check_box_peers.json: what LibreOffice reads from the files
brivel-cli saves after inserting at a check box (check_box_in_sentence.docx,
"Tick here: [box] then more.") and then toggling the box: the box's text,
its state, and the whole paragraph.

    python3 check_box_peers.py path/to/brivel-cli

Needs LibreOffice (soffice) with python3-uno (run it with the system's
/usr/bin/python3, where the uno module lives). The test runs the same
commands and compares the box it saves with the values written here."""

import json
import os
import subprocess
import sys
import tempfile
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
import office  # noqa: E402  (starts and ends LibreOffice)

HERE = os.path.dirname(os.path.abspath(__file__))
PNG = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="


def at(anchor, focus):
    return 'select.range={"anchor":{"block":0,"off":%d},"focus":{"block":0,"off":%d}}' % (anchor, focus)


# The box's content start is offset 14, its end anchor 17: a caret at
# either, or its symbol selected; each case ends with a toggle. (No comment:
# this LibreOffice, driven through UNO, stops on loading any file with one.)
TOGGLE = 'developer.toggleCheckBox={"control":"box"}'
CASES = [
    ("a link at the content start", [at(14, 14), 'insert.link={"url":"https://example.com/","text":"site"}']),
    ("a link at the content end", [at(17, 17), 'insert.link={"url":"https://example.com/","text":"site"}']),
    ("a bookmark at the content start", [at(14, 14), 'insert.bookmark={"name":"here"}']),
    ("enclosed text at the content start", [at(14, 14), 'format.enclose={"shape":"circle","text":"A"}']),
    ("a citation mark at the content end", [at(17, 17), 'references.markCitation={"entry":"Smith v. Jones"}']),
    ("a picture over the symbol", [at(14, 17), 'insert.picture={"data":"%s"}' % PNG]),
    ("a field over the symbol", [at(14, 17), 'insert.field={"instr":"PAGE"}']),
    ("a footnote over the symbol", [at(14, 17), 'references.footnote={"text":"a note"}']),
    ("a table over the symbol", [at(14, 17), 'insert.table={"rows":1,"cols":1}']),
]


def libreoffice_boxes(lo, path):
    doc = lo.load(path)
    boxes, paragraphs = [], []
    paras = doc.getText().createEnumeration()
    while paras.hasMoreElements():
        para = paras.nextElement()
        if not para.supportsService("com.sun.star.text.Paragraph"):
            paragraphs.append("(table)")
            continue
        paragraphs.append(para.getString())
        portions = para.createEnumeration()
        while portions.hasMoreElements():
            por = portions.nextElement()
            if por.TextPortionType == "ContentControl" and por.ContentControl.Checkbox:
                boxes.append({"text": por.ContentControl.getAnchor().getString(), "checked": por.ContentControl.Checked})
    doc.close(True)
    return boxes, paragraphs


def main():
    import uno  # noqa: F401  (office.py needs it)

    cli = os.path.abspath(sys.argv[1])
    source = os.path.join(HERE, "check_box_in_sentence.docx")
    cases = []
    with tempfile.TemporaryDirectory() as work, office.Office() as lo:
        for k, (name, commands) in enumerate(CASES):
            saved = os.path.join(work, "saved%d.docx" % k)
            args = [cli, "run", "--file", source]
            for c in commands + [TOGGLE]:
                args += ["--cmd", c]
            subprocess.run(args + ["--save", saved], check=True, stdout=subprocess.DEVNULL)
            boxes, paragraphs = libreoffice_boxes(lo, saved)
            cases.append({"name": name, "commands": commands + [TOGGLE], "libreofficeBoxes": boxes,
                          "libreofficeParagraphs": paragraphs})
    with open(os.path.join(HERE, "check_box_peers.json"), "w", encoding="utf-8") as f:
        json.dump({"cases": cases}, f, ensure_ascii=False, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
