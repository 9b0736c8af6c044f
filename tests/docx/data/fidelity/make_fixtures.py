#!/usr/bin/env python3
"""Makes the fidelity fixtures: small Word packages, one per kind of content
that a DOCX -> DOCX round trip used to lose, written the way current Word
writes them. Each is a minimal package (content types, relationships, main
part, the styles part Word always writes) zipped by Python's zipfile with fixed times, so the bytes are the same
on every run. Run from anywhere; the results are committed."""

import os
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))

NS = (
    'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
    'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
    'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" '
    'xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml" '
    'xmlns:w16se="http://schemas.microsoft.com/office/word/2015/wordml/symex" '
    'mc:Ignorable="w14 w16se"'
)

CONTENT_TYPES = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/word/document.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
    '<Override PartName="/word/styles.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>'
    '</Types>'
)

DOCUMENT_RELS = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" '
    'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" '
    'Target="styles.xml"/></Relationships>'
)

# Word always writes a styles part; with none, each reader falls back on
# defaults of its own and the same file looks different in each. These are
# the defaults and the two base styles Word writes for a new document.
STYLES = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
    '<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif" '
    'w:eastAsia="Liberation Serif" w:cs="Liberation Serif"/><w:sz w:val="24"/><w:szCs w:val="24"/>'
    '<w:lang w:val="en-US" w:eastAsia="en-US" w:bidi="ar-SA"/></w:rPr></w:rPrDefault>'
    '<w:pPrDefault><w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr></w:pPrDefault>'
    '</w:docDefaults>'
    '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>'
    '<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/><w:uiPriority '
    'w:val="99"/><w:semiHidden/><w:unhideWhenUsed/><w:tblPr><w:tblInd w:w="0" w:type="dxa"/><w:tblCellMar>'
    '<w:top w:w="0" w:type="dxa"/><w:left w:w="108" w:type="dxa"/><w:bottom w:w="0" w:type="dxa"/>'
    '<w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style>'
    '</w:styles>'
)

ROOT_RELS = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" '
    'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
    'Target="word/document.xml"/></Relationships>'
)

# A Letter page with one-inch margins.
SECT = '<w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" ' \
       'w:header="720" w:footer="720" w:gutter="0"/>'


def p(text):
    return '<w:p><w:r><w:t xml:space="preserve">%s</w:t></w:r></w:p>' % text


def tc(inner, width=2880, pr=''):
    return '<w:tc><w:tcPr><w:tcW w:w="%d" w:type="dxa"/>%s</w:tcPr>%s</w:tc>' % (width, pr, inner)


def grid(*widths):
    return '<w:tblGrid>' + ''.join('<w:gridCol w:w="%d"/>' % w for w in widths) + '</w:tblGrid>'


def table(inner, pr=''):
    return '<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/>%s</w:tblPr>%s</w:tbl>' % (pr, inner)


FIXTURES = {
    # An emoji as current Word writes it: the Choice names the symbol, the
    # Fallback holds the character.
    'emoji': '<w:p><w:r><w:t xml:space="preserve">Smile </w:t></w:r><w:r><w:rPr>'
    '<w:rFonts w:ascii="Segoe UI Emoji" w:hAnsi="Segoe UI Emoji"/></w:rPr><mc:AlternateContent>'
    '<mc:Choice Requires="w16se"><w16se:symEx w16se:font="Segoe UI Emoji" w16se:char="1F600"/></mc:Choice>'
    '<mc:Fallback><w:t>\U0001F600</w:t></mc:Fallback></mc:AlternateContent></w:r></w:p>'
    + '<w:sectPr>' + SECT + '</w:sectPr>',
    # Page borders measured from the page's edges, 24 points in, behind the
    # text, on every page.
    'page-borders': p('Bordered page') + '<w:sectPr>' + SECT +
    '<w:pgBorders w:zOrder="back" w:display="allPages" w:offsetFrom="page">'
    '<w:top w:val="single" w:sz="24" w:space="24" w:color="000000"/>'
    '<w:left w:val="single" w:sz="24" w:space="24" w:color="000000"/>'
    '<w:bottom w:val="single" w:sz="24" w:space="24" w:color="000000"/>'
    '<w:right w:val="single" w:sz="24" w:space="24" w:color="000000"/>'
    '</w:pgBorders></w:sectPr>',
    # A table with wide left and right cell margins, and a cell that sets
    # only its top margin: it keeps the table's left and right ones.
    'cell-margins': table(
        grid(4320, 4320) + '<w:tr>' + tc(p('TopOnly'), 4320, '<w:tcMar><w:top w:w="360" w:type="dxa"/></w:tcMar>')
        + tc(p('Plain'), 4320) + '</w:tr>',
        '<w:tblCellMar><w:left w:w="1440" w:type="dxa"/><w:right w:w="1440" w:type="dxa"/></w:tblCellMar>')
    + p('') + '<w:sectPr>' + SECT + '</w:sectPr>',
    # A row that starts in the third column of the grid and one that ends in
    # the first.
    'grid-before': table(
        grid(2880, 2880, 2880) + '<w:tr>' + tc(p('A1')) + tc(p('B1')) + tc(p('C1')) + '</w:tr>'
        '<w:tr><w:trPr><w:gridBefore w:val="2"/><w:wBefore w:w="5760" w:type="dxa"/></w:trPr>' + tc(p('C2'))
        + '</w:tr><w:tr><w:trPr><w:gridAfter w:val="2"/><w:wAfter w:w="5760" w:type="dxa"/></w:trPr>'
        + tc(p('A3')) + '</w:tr>',
        '<w:tblBorders><w:top w:val="single" w:sz="4"/><w:left w:val="single" w:sz="4"/>'
        '<w:bottom w:val="single" w:sz="4"/><w:right w:val="single" w:sz="4"/>'
        '<w:insideH w:val="single" w:sz="4"/><w:insideV w:val="single" w:sz="4"/></w:tblBorders>')
    + p('') + '<w:sectPr>' + SECT + '</w:sectPr>',
}


def deep_table():
    # Tables nested 26 deep: the 25th lies past the reader's depth limit and
    # becomes one paragraph of its text, the 26th's with it.
    inner = table(grid(1000, 1000) + '<w:tr>' + tc(p('L25'), 1000) + tc(p('L26'), 1000) + '</w:tr>')
    for level in range(25, 0, -1):
        inner = table(grid(1000) + '<w:tr>' + tc(inner + p('deep' if level == 25 else 'L%d' % level), 1000)
                      + '</w:tr>')
    return inner + '<w:sectPr>' + SECT + '</w:sectPr>'


FIXTURES['deep-table'] = deep_table()

# A link as a field whose result is formatted apart from its field code:
# bold, underlined and coloured, as Word's Hyperlink style writes it.
LINK_PR = '<w:rPr><w:b/><w:color w:val="0563C1"/><w:u w:val="single"/></w:rPr>'
FIXTURES['link'] = ('<w:p><w:r><w:t xml:space="preserve">See </w:t></w:r>'
                    '<w:r><w:fldChar w:fldCharType="begin"/></w:r>'
                    '<w:r><w:instrText xml:space="preserve"> HYPERLINK "https://example.com/" </w:instrText></w:r>'
                    '<w:r><w:fldChar w:fldCharType="separate"/></w:r>'
                    '<w:r>' + LINK_PR + '<w:t>the site</w:t></w:r>'
                    '<w:r><w:fldChar w:fldCharType="end"/></w:r>'
                    '<w:r><w:t xml:space="preserve"> now.</w:t></w:r></w:p>'
                    + '<w:sectPr>' + SECT + '</w:sectPr>')


def write(name, body):
    document = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document %s><w:body>%s</w:body>'
                '</w:document>' % (NS, body))
    path = os.path.join(HERE, name + '.docx')
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for part, text in (('[Content_Types].xml', CONTENT_TYPES), ('_rels/.rels', ROOT_RELS),
                           ('word/document.xml', document), ('word/_rels/document.xml.rels', DOCUMENT_RELS),
                           ('word/styles.xml', STYLES)):
            info = zipfile.ZipInfo(part, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, text.encode('utf-8'))


# Tables of contents inside their content control: not filled in yet, with
# its heading (as pandoc writes one), and filled in with two entries whose
# field ends in the last one (as Word writes one).
TOC_SDT = ('<w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val="Table of Contents"/><w:docPartUnique/>'
           '</w:docPartObj></w:sdtPr><w:sdtContent>')
TOC_HEADING = '<w:p><w:pPr><w:pStyle w:val="TOCHeading"/></w:pPr><w:r><w:t>Contents</w:t></w:r></w:p>'
TOC_FIELD = ('<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> TOC \\o "1-3" '
             '\\h \\z \\u </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>')
FIXTURES['toc-unfilled'] = (TOC_SDT + TOC_HEADING + '<w:p>' + TOC_FIELD +
                            '<w:r><w:fldChar w:fldCharType="end"/></w:r></w:p></w:sdtContent></w:sdt>' +
                            p('Body') + '<w:sectPr>' + SECT + '</w:sectPr>')
FIXTURES['toc-filled'] = (TOC_SDT + TOC_HEADING + '<w:p><w:pPr><w:pStyle w:val="TOC1"/></w:pPr>' + TOC_FIELD +
                          '<w:r><w:t>One</w:t></w:r></w:p><w:p><w:pPr><w:pStyle w:val="TOC1"/></w:pPr>'
                          '<w:r><w:t>Two</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>'
                          '</w:sdtContent></w:sdt>' + p('Body') + '<w:sectPr>' + SECT + '</w:sectPr>')

for fixture_name, fixture_body in FIXTURES.items():
    write(fixture_name, fixture_body)
