#!/usr/bin/env python3
"""Makes the Word files of data/list_text: small lists whose labels carry
level text (prefix, suffix, several levels, zero padding, ordinals, levels
numbered "none") and items of two lists interleaved. Run it again only to
change the cases; remake_list_text_readings.py then records how LibreOffice
reads them and our ODT and RTF of them.

usage: make_list_text_docs.py"""
import os
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data", "list_text")
W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"

# name: (lists, items). A list is its levels (format, text, start[, legal]);
# an item is (list index or None for a plain paragraph, level, text).
CASES = {
    "paren_levels": (
        [[("decimal", "%1)", 1), ("lowerLetter", "%2)", 1), ("lowerRoman", "%3)", 1)]],
        [(0, 0, "one"), (0, 1, "one a"), (0, 2, "one a i"), (0, 2, "one a ii"), (0, 1, "one b"), (0, 0, "two")],
    ),
    "chapter_levels": (
        [[("decimal", "Chapter %1.", 1), ("decimal", "%1.%2", 1), ("decimal", "%1.%2.%3.", 1)]],
        [(0, 0, "intro"), (0, 1, "scope"), (0, 2, "detail"), (0, 1, "terms"), (0, 0, "body"), (0, 1, "part")],
    ),
    "article_zero_ordinal": (
        [[("upperRoman", "Article %1.", 6)], [("decimalZero", "(%1)", 1)], [("ordinal", "%1", 4)]],
        [(0, 0, "first article"), (0, 0, "second article"), (None, 0, "between"), (1, 0, "zero one"),
         (1, 0, "zero two"), (None, 0, "between again"), (2, 0, "fourth"), (2, 0, "fifth")],
    ),
    "none_levels": (
        [[("decimal", "%1.", 1), ("none", "", 1), ("none", "-", 1), ("none", "%4.", 1), ("lowerLetter", "%5)", 1)]],
        [(0, 0, "numbered"), (0, 1, "nothing"), (0, 2, "dash"), (0, 3, "dot"), (0, 4, "letter"), (0, 0, "numbered two")],
    ),
    "two_lists_interleaved": (
        [[("decimal", "%1.", 1), ("lowerLetter", "%2.", 1)], [("decimal", "%1)", 1), ("decimal", "%2)", 1)]],
        [(0, 0, "a"), (0, 0, "b"), (1, 1, "c"), (1, 1, "d"), (0, 0, "e"), (0, 1, "f"), (1, 1, "g"), (None, 0, "h"),
         (0, 0, "i")],
    ),
}


def numbering(lists):
    out = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:numbering xmlns:w="%s">' % W]
    for n, levels in enumerate(lists):
        out.append('<w:abstractNum w:abstractNumId="%d"><w:multiLevelType w:val="multilevel"/>' % n)
        for k, level in enumerate(levels):
            fmt, text, start = level[:3]
            legal = '<w:isLgl/>' if len(level) > 3 and level[3] else ''
            out.append('<w:lvl w:ilvl="%d"><w:start w:val="%d"/><w:numFmt w:val="%s"/>%s<w:lvlText w:val="%s"/>'
                       '<w:lvlJc w:val="left"/><w:pPr><w:ind w:left="%d" w:hanging="360"/></w:pPr></w:lvl>'
                       % (k, start, fmt, legal, text, 720 * (k + 1)))
        out.append('</w:abstractNum>')
    for n in range(len(lists)):
        out.append('<w:num w:numId="%d"><w:abstractNumId w:val="%d"/></w:num>' % (n + 1, n))
    out.append('</w:numbering>')
    return "".join(out)


def document(items):
    out = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="%s"><w:body>' % W]
    for lst, level, text in items:
        ppr = '' if lst is None else '<w:pPr><w:numPr><w:ilvl w:val="%d"/><w:numId w:val="%d"/></w:numPr></w:pPr>' % (
            level, lst + 1)
        out.append('<w:p>%s<w:r><w:t xml:space="preserve">%s</w:t></w:r></w:p>' % (ppr, text))
    out.append('<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
               'w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr></w:body></w:document>')
    return "".join(out)


PARTS = {
    "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.'
    'openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.'
    'openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override '
    'PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.'
    'document.main+xml"/><Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-'
    'officedocument.wordprocessingml.numbering+xml"/></Types>',
    "_rels/.rels": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.'
    'openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/'
    'officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    "word/_rels/document.xml.rels": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="'
    'http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.'
    'openxmlformats.org/officeDocument/2006/relationships/numbering" Target="numbering.xml"/></Relationships>',
}


def main():
    os.makedirs(DATA, exist_ok=True)
    for name, (lists, items) in CASES.items():
        with zipfile.ZipFile(os.path.join(DATA, name + ".docx"), "w", zipfile.ZIP_DEFLATED) as z:
            for part, text in PARTS.items():
                z.writestr(zipfile.ZipInfo(part, (1980, 1, 1, 0, 0, 0)), text)
            z.writestr(zipfile.ZipInfo("word/document.xml", (1980, 1, 1, 0, 0, 0)), document(items))
            z.writestr(zipfile.ZipInfo("word/numbering.xml", (1980, 1, 1, 0, 0, 0)), numbering(lists))


if __name__ == "__main__":
    main()
