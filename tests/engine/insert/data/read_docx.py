#!/usr/bin/env python3
"""Prints what python-docx reads of a saved DOCX, one line per item, for the
insert peers test: tables (rows, columns, grid widths in points), hyperlinks
with their relationship targets, bookmark names, field instructions with
their results, and the fonts of runs holding a given character.

Usage: read_docx.py FILE.docx [CHARACTER]
"""
import sys

import docx
from docx.oxml.ns import qn


def text_of(element):
    return "".join(t.text or "" for t in element.iter(qn("w:t")))


def main():
    d = docx.Document(sys.argv[1])
    body = d.element.body
    for t in d.tables:
        widths = [round(c.width.pt, 2) if c.width is not None else None for c in t.columns]
        print("table", len(t.rows), len(t.columns), widths)
        first = t.cell(0, 0)._tc
        for h in first.iter(qn("w:hyperlink")):
            rid = h.get(qn("r:id"))
            target = d.part.rels[rid].target_ref if rid else "#" + (h.get(qn("w:anchor")) or "")
            print("first cell link", repr(text_of(h)), target)
    for b in body.iter(qn("w:bookmarkStart")):
        print("bookmark", b.get(qn("w:name")))
    for f in body.iter(qn("w:fldSimple")):
        print("field", repr(f.get(qn("w:instr")).strip()), repr(text_of(f)))
    # Complex fields: the instruction between begin and separate, the
    # result between separate and end.
    state, instr, result = None, "", ""
    for r in body.iter(qn("w:r")):
        for child in r:
            if child.tag == qn("w:fldChar"):
                kind = child.get(qn("w:fldCharType"))
                if kind == "begin":
                    state, instr, result = "instr", "", ""
                elif kind == "separate":
                    state = "result"
                elif kind == "end":
                    print("field", repr(instr.strip()), repr(result))
                    state = None
            elif child.tag == qn("w:instrText") and state == "instr":
                instr += child.text or ""
            elif child.tag == qn("w:t") and state == "result":
                result += child.text or ""
    if len(sys.argv) > 2:
        for r in body.iter(qn("w:r")):
            if sys.argv[2] in text_of(r):
                fonts = r.find(qn("w:rPr"))
                fonts = fonts.find(qn("w:rFonts")) if fonts is not None else None
                print("run font", None if fonts is None else fonts.get(qn("w:ascii")),
                      None if fonts is None else fonts.get(qn("w:hAnsi")))


if __name__ == "__main__":
    main()
