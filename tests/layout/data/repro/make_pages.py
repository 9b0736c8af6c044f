#!/usr/bin/python3
"""Page decoration fixtures, made with python-docx and raw WordprocessingML:
line numbers in a two-column section, page borders measured from the text
and from the page edge, drop caps taller than their paragraph (in the text
and in the margin), and a triple paragraph border. Body text is Liberation
Serif 12 pt as in make_fixtures.py; make_expected.sh records LibreOffice's
reading of each (with the rules of its PDF in NAME.rules).

    /usr/bin/python3 make_pages.py   (in this folder)
"""
from docx import Document
from docx.shared import Pt
from docx.oxml import parse_xml
from docx.oxml.ns import nsdecls, qn

W = nsdecls('w')
FONT = 'Liberation Serif'
WORDS = ('accountability administrative characteristics committee comprehensive considered demonstrated '
         'determination documentation environmental extraordinary implementation infrastructure international '
         'organisations participating procedures publishing recommendations representatives responsibility').split()


def new_doc():
    d = Document()
    normal = d.styles['Normal']
    normal.font.name = FONT
    normal.font.size = Pt(12)
    normal.element.get_or_add_rPr().rFonts.set(qn('w:eastAsia'), FONT)
    normal.paragraph_format.space_after = Pt(0)
    normal.paragraph_format.line_spacing = 1.0
    return d


def body_xml(d, xml):
    d.element.body.insert(len(d.element.body) - 1, parse_xml(xml))


def section(d, inner):
    """Replaces the document's final section properties' children after pgMar."""
    sect = d.element.body[-1]
    for child in list(sect):
        if child.tag not in (qn('w:pgSz'), qn('w:pgMar')):
            sect.remove(child)
    for xml in inner:
        sect.append(parse_xml(xml))


def filler(seed, n):
    return ' '.join(WORDS[(seed * 7 + i * 5) % len(WORDS)] for i in range(n)) + '.'


# Numbers every fifth line, 10.8 pt from the text, in two columns 28.8 pt
# apart: each column's numbers stand left of that column.
d = new_doc()
for k in range(6):
    body_xml(d, f'<w:p {W}><w:pPr><w:jc w:val="both"/></w:pPr><w:r><w:t>{filler(k, 60)}</w:t></w:r></w:p>')
section(d, [f'<w:lnNumType {W} w:countBy="5" w:restart="continuous" w:distance="216"/>',
            f'<w:cols {W} w:num="2" w:space="576"/>'])
d.save('linenum_columns.docx')

# Page borders 18 pt outside text margins of 92.25 pt, and 24 pt inside the
# paper's edge.
for name, offset, space in (('page_border_text', 'text', 18), ('page_border_page', 'page', 24)):
    d = new_doc()
    d.add_paragraph('A page with a double border all round.')
    side = f'w:val="double" w:sz="6" w:space="{space}" w:color="000080"'
    section(d, [f'<w:pgBorders {W} w:offsetFrom="{offset}"><w:top {side}/><w:left {side}/><w:bottom {side}/><w:right {side}/></w:pgBorders>'])
    sect = d.element.body[-1]
    mar = sect.find(qn('w:pgMar'))
    for a in ('w:top', 'w:bottom', 'w:left', 'w:right'):
        mar.set(qn(a), '1845')
    d.save(f'{name}.docx')


# Drop caps three lines tall, as Word writes them (a frame paragraph with the
# letter before its paragraph): one on a one-line paragraph, one in the
# margin.
def cap(d, kind, letter, rest, anchor):
    body_xml(d, f'<w:p {W}><w:pPr><w:keepNext/><w:framePr w:dropCap="{kind}" w:lines="3" w:wrap="around" w:vAnchor="text" w:hAnchor="{anchor}"/>'
             f'<w:spacing w:after="0" w:line="827" w:lineRule="exact"/></w:pPr>'
             f'<w:r><w:rPr><w:position w:val="-9"/><w:sz w:val="110"/></w:rPr><w:t>{letter}</w:t></w:r></w:p>')
    body_xml(d, f'<w:p {W}><w:r><w:t>{rest}</w:t></w:r></w:p>')


d = new_doc()
cap(d, 'drop', 'D', 'rop cap on a one-line paragraph.', 'text')
d.add_paragraph('Next paragraph: it starts below the three-line D, not over it.')
d.add_paragraph('Third paragraph.')
cap(d, 'margin', 'M', 'argin drop cap: the M stands in the left margin, this text at the column edge. ' + filler(3, 40), 'page')
d.add_paragraph('Following paragraph.')
d.save('dropcap_short.docx')

# A triple bottom border between plain paragraphs.
d = new_doc()
d.add_paragraph('plain paragraph before')
body_xml(d, f'<w:p {W}><w:pPr><w:pBdr><w:bottom w:val="triple" w:sz="6" w:space="1" w:color="auto"/></w:pBdr></w:pPr>'
         '<w:r><w:t>triple 6</w:t></w:r></w:p>')
d.add_paragraph('plain paragraph after')
d.save('border_triple.docx')
