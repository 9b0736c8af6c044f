#!/usr/bin/env python3
"""Writes the small hand-made DOCX files with tracked changes beside this
script and, when pandoc is there, pandoc's readings of them with
--track-changes=accept and =reject into tracked_peers.json: for each file
and mode the paragraph texts pandoc reads, in order, table cells
included, empty paragraphs left out. Run it again after changing a file."""

import json
import os
import subprocess
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
D = 'w:author="Ann" w:date="2024-01-01T00:00:00Z"'

CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>
</Types>"""
RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>
</Relationships>"""


def r(text):
    return f'<w:r><w:t xml:space="preserve">{text}</w:t></w:r>'


def dr(text):
    return f'<w:r><w:delText xml:space="preserve">{text}</w:delText></w:r>'


BODIES = {
    # Insertions and deletions in one paragraph, an inserted paragraph mark.
    "ins_del.docx": (
        f'<w:p><w:pPr><w:rPr><w:ins w:id="1" {D}/></w:rPr></w:pPr>{r("Alpha ")}'
        f'<w:ins w:id="2" {D}>{r("new ")}</w:ins>{r("beta ")}<w:del w:id="3" {D}>{dr("old ")}</w:del>{r("gamma.")}</w:p>'
        f'<w:p>{r("Second paragraph.")}</w:p>'),
    # A sentence moved from the first paragraph to the end of the second.
    "move.docx": (
        f'<w:p>{r("Stay here. ")}<w:moveFromRangeStart w:id="10" w:name="move1" {D}/>'
        f'<w:moveFrom w:id="11" {D}>{r("Moving words go.")}</w:moveFrom><w:moveFromRangeEnd w:id="10"/></w:p>'
        f'<w:p>{r("Target line. ")}<w:moveToRangeStart w:id="12" w:name="move1" {D}/>'
        f'<w:moveTo w:id="13" {D}>{r("Moving words go.")}</w:moveTo><w:moveToRangeEnd w:id="12"/></w:p>'),
    # Run and paragraph formatting changes, and a table property change.
    "formatting.docx": (
        f'<w:p><w:pPr><w:jc w:val="center"/><w:pPrChange w:id="20" {D}><w:pPr/></w:pPrChange></w:pPr>'
        f'<w:r><w:rPr><w:b/><w:rPrChange w:id="21" {D}><w:rPr/></w:rPrChange></w:rPr><w:t>Bold now</w:t></w:r>'
        f'{r(" and plain.")}</w:p>'
        f'<w:tbl><w:tblPr><w:tblW w:w="5000" w:type="dxa"/><w:tblPrChange w:id="22" {D}><w:tblPr/></w:tblPrChange>'
        f'</w:tblPr><w:tblGrid><w:gridCol w:w="5000"/></w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w="5000" w:type="dxa"/>'
        f'</w:tcPr><w:p>{r("Cell ")}<w:ins w:id="23" {D}>{r("added")}</w:ins></w:p></w:tc></w:tr></w:tbl>'
        f'<w:p>{r("After.")}</w:p>'),
}

# Files no peer reading is kept for: they hold no tracked change, only what
# tracked edits are made over.
PLAIN = {
    # A bookmarked caption and a field that refers to it, kept as a range
    # (its result is formatted unlike its begin).
    "fields.docx": (
        f'<w:p>{r("Intro text here.")}</w:p>'
        f'<w:p><w:bookmarkStart w:id="1" w:name="mark1"/>{r("Caption one")}<w:bookmarkEnd w:id="1"/></w:p>'
        f'<w:p>{r("See ")}<w:r><w:fldChar w:fldCharType="begin"/></w:r>'
        f'<w:r><w:instrText xml:space="preserve"> REF mark1 \\h </w:instrText></w:r>'
        f'<w:r><w:fldChar w:fldCharType="separate"/></w:r>'
        f'<w:r><w:rPr><w:noProof/></w:rPr><w:t xml:space="preserve">Caption one</w:t></w:r>'
        f'<w:r><w:fldChar w:fldCharType="end"/></w:r>{r(".")}</w:p>'
        f'<w:p>{r("Last paragraph.")}</w:p>'),
}


def write(name, body):
    with zipfile.ZipFile(os.path.join(HERE, name), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", RELS)
        z.writestr("word/document.xml",
                   f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document {W}><w:body>{body}'
                   f'<w:sectPr/></w:body></w:document>')


def inline_text(items):
    out = ""
    for item in items:
        t = item["t"]
        if t == "Str":
            out += item["c"]
        elif t in ("Space", "SoftBreak"):
            out += " "
        elif t == "LineBreak":
            out += "\n"
        elif t in ("Emph", "Strong", "Underline", "Strikeout", "SmallCaps", "Superscript", "Subscript"):
            out += inline_text(item["c"])
        elif t == "Span":
            out += inline_text(item["c"][1])
    return out


def paragraphs(blocks, out):
    for block in blocks:
        t = block["t"]
        if t in ("Para", "Plain"):
            text = inline_text(block["c"])
            if text:
                out.append(text)
        elif t == "Div":
            paragraphs(block["c"][1], out)
        elif t == "Table":
            # pandoc 2.10+: [attr, caption, colspecs, head, bodies, foot]
            head, bodies, foot = block["c"][3], block["c"][4], block["c"][5]
            rows = head[1] + [row for body in bodies for row in body[2] + body[3]] + foot[1]
            for row in rows:
                for cell in row[1]:
                    paragraphs(cell[4], out)
    return out


def main():
    for name, body in {**BODIES, **PLAIN}.items():
        write(name, body)
    readings = {}
    for name in BODIES:
        for mode in ("accept", "reject"):
            ast = subprocess.run(["pandoc", f"--track-changes={mode}", "-t", "json", os.path.join(HERE, name)],
                                 check=True, capture_output=True, text=True).stdout
            readings[f"{name} {mode}"] = paragraphs(json.loads(ast)["blocks"], [])
    with open(os.path.join(HERE, "tracked_peers.json"), "w", encoding="utf-8") as f:
        json.dump(readings, f, indent=1, sort_keys=True, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()
