#!/usr/bin/python3
"""The python-docx documents behind the fixtures (see make_fixtures.sh).

house-source.docx: a custom paragraph style "House Quote" based on Normal,
bold, 13 pt, and one paragraph in it; LibreOffice makes house.dotx of it.
in.docx: one plain paragraph.
a11y.docx: Heading 1 then Heading 3, a run in 999999, three empty
paragraphs, a two-row table without header row or alternative text, no
title (and Heading 3 in a dark blue, so that only the grey run fails
contrast)."""
import sys

import docx
from docx.enum.style import WD_STYLE_TYPE
from docx.shared import Pt, RGBColor

out = sys.argv[1]

d = docx.Document()
style = d.styles.add_style('House Quote', WD_STYLE_TYPE.PARAGRAPH)
style.base_style = d.styles['Normal']
style.font.bold = True
style.font.size = Pt(13)
d.add_paragraph('A quote in the house style.', style='House Quote')
d.save(out + '/house-source.docx')

d = docx.Document()
d.add_paragraph('The document the template is attached to.')
d.core_properties.title = 'In'
d.save(out + '/in.docx')

d = docx.Document()
d.core_properties.title = ''
# The template's Heading 3 blue (4F81BD, about 4.0:1 on white) would be a
# contrast issue of its own; a darker blue keeps the one grey run the only one.
d.styles['Heading 3'].font.color.rgb = RGBColor(0x24, 0x3F, 0x60)
d.add_heading('Chapter', level=1)
d.add_heading('Deep section', level=3)
p = d.add_paragraph()
run = p.add_run('Pale grey words on a white page.')
run.font.color.rgb = RGBColor(0x99, 0x99, 0x99)
for _ in range(3):
    d.add_paragraph('')
table = d.add_table(rows=2, cols=2)
for r in range(2):
    for c in range(2):
        table.cell(r, c).text = 'cell %d %d' % (r + 1, c + 1)
d.add_paragraph('The end.')
d.save(out + '/a11y.docx')
