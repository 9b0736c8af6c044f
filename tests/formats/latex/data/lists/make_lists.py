#!/usr/bin/python3
"""Writes list_numbers.docx, the numbered lists of check_latex_lists.py:

- "Foo", "Bar", "Baz", a paragraph, then "Bop" in the same list: 1, 2, 3, 4;
- a second list whose level 0 starts at 5 ("Five", "Six");
- a third instance of the first list's definition whose start override
  makes it 3 ("Three", "Four"), a paragraph, "Five";
- an item with a nested item that goes on after a paragraph ("Outer",
  "Inner one", a paragraph, "Inner two": 1, 1, 2).

Every level is decimal, "%1." and so on. Needs only Python.
Usage: python3 make_lists.py"""
import os
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'


def para(text, num=None, level=0):
    numbering = ""
    if num is not None:
        numbering = '<w:pPr><w:numPr><w:ilvl w:val="%d"/><w:numId w:val="%d"/></w:numPr></w:pPr>' % (level, num)
    return '<w:p>%s<w:r><w:t>%s</w:t></w:r></w:p>' % (numbering, text)


def abstract(ident, start):
    levels = "".join(
        '<w:lvl w:ilvl="%d"><w:start w:val="%d"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%%%d."/>'
        '<w:pPr><w:ind w:left="%d" w:hanging="360"/></w:pPr></w:lvl>' % (k, start if k == 0 else 1, k + 1, 720 * (k + 1))
        for k in range(9))
    return '<w:abstractNum w:abstractNumId="%d">%s</w:abstractNum>' % (ident, levels)


def main():
    body = "".join([
        para("Foo", 1), para("Bar", 1), para("Baz", 1), para("Interruption."), para("Bop", 1),
        para("Between."),
        para("Five", 2), para("Six", 2),
        para("Between again."),
        para("Three", 3), para("Four", 3), para("Pause."), para("Five more", 3),
        para("And then."),
        para("Outer", 4), para("Inner one", 4, 1), para("Nested pause."), para("Inner two", 4, 1),
    ])
    document = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document %s><w:body>%s'
                '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/></w:sectPr></w:body></w:document>' % (W, body))
    numbering = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:numbering %s>%s%s%s'
                 '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>'
                 '<w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>'
                 '<w:num w:numId="3"><w:abstractNumId w:val="0"/>'
                 '<w:lvlOverride w:ilvl="0"><w:startOverride w:val="3"/></w:lvlOverride></w:num>'
                 '<w:num w:numId="4"><w:abstractNumId w:val="2"/></w:num>'
                 '</w:numbering>' % (W, abstract(0, 1), abstract(1, 5), abstract(2, 1)))
    types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.'
             'wordprocessingml.document.main+xml"/>'
             '<Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.'
             'wordprocessingml.numbering+xml"/></Types>')
    rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
            'officeDocument" Target="word/document.xml"/></Relationships>')
    doc_rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
                'numbering" Target="numbering.xml"/></Relationships>')
    with zipfile.ZipFile(os.path.join(HERE, "list_numbers.docx"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", types)
        z.writestr("_rels/.rels", rels)
        z.writestr("word/document.xml", document)
        z.writestr("word/_rels/document.xml.rels", doc_rels)
        z.writestr("word/numbering.xml", numbering)


if __name__ == "__main__":
    main()
