#!/usr/bin/python3
"""Small Word files, each showing one layout case that real documents met,
written by python-docx (raw WordprocessingML where python-docx has no call)
and by pandoc (keepnext_footnote.docx, from keepnext_footnote.md).
Every text is set in Liberation Serif so that LibreOffice lays them out
with the fonts we have. witness.sh records LibreOffice's reading of them.

    make_fixtures.py        (writes the .docx files beside this script)
"""
import os
import subprocess

from docx import Document
from docx.oxml import parse_xml
from docx.oxml.ns import nsdecls

HERE = os.path.dirname(os.path.abspath(__file__))
W = nsdecls('w')
VML = 'xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office"'


def new_doc():
    d = Document()
    style = d.styles['Normal']
    style.font.name = 'Liberation Serif'
    rpr = style.element.get_or_add_rPr()
    fonts = rpr.find('{http://schemas.openxmlformats.org/wordprocessingml/2006/main}rFonts')
    for k in ('ascii', 'hAnsi', 'cs', 'eastAsia'):
        fonts.set('{http://schemas.openxmlformats.org/wordprocessingml/2006/main}' + k, 'Liberation Serif')
    return d


def body_xml(d, xml):
    """Appends block XML before the body's final sectPr."""
    d.element.body.insert(len(d.element.body) - 1, parse_xml(xml))


def save(d, name):
    d.save(os.path.join(HERE, name + '.docx'))


BORDERS = ('<w:tblBorders><w:top w:val="single" w:sz="4"/><w:left w:val="single" w:sz="4"/>'
           '<w:bottom w:val="single" w:sz="4"/><w:right w:val="single" w:sz="4"/>'
           '<w:insideH w:val="single" w:sz="4"/><w:insideV w:val="single" w:sz="4"/></w:tblBorders>')


def cell(text, width=None, extra=''):
    w = f'<w:tcW w:w="{width}" w:type="dxa"/>' if width else ''
    return f'<w:tc><w:tcPr>{w}{extra}</w:tcPr><w:p><w:r><w:t xml:space="preserve">{text}</w:t></w:r></w:p></w:tc>'


# Pattern shading: in cells (a percentage and a stripe), through a table
# style's conditional formatting, and on a paragraph. Each shaded place is
# a tall row or paragraph so that its fill shows below the text.
d = new_doc()
TALL = '<w:trPr><w:trHeight w:val="720" w:hRule="exact"/></w:trPr>'
styles = d.styles.element
styles.append(parse_xml(
    f'<w:style {W} w:type="table" w:styleId="PatternGrid"><w:name w:val="Pattern Grid"/>'
    '<w:tblPr>' + BORDERS + '</w:tblPr>'
    '<w:tblStylePr w:type="firstRow"><w:tcPr><w:shd w:val="pct50" w:color="0000FF" w:fill="FFFFFF"/></w:tcPr></w:tblStylePr>'
    '</w:style>'))
body_xml(d, f'<w:tbl {W}><w:tblPr><w:tblW w:w="7200" w:type="dxa"/>{BORDERS}</w:tblPr>'
         '<w:tblGrid><w:gridCol w:w="2400"/><w:gridCol w:w="2400"/><w:gridCol w:w="2400"/></w:tblGrid>'
         f'<w:tr>{TALL}'
         + cell('pct20 black on white', 2400, '<w:shd w:val="pct20" w:color="000000" w:fill="FFFFFF"/>')
         + cell('horzStripe red on white', 2400, '<w:shd w:val="horzStripe" w:color="FF0000" w:fill="FFFFFF"/>')
         + cell('clear CCCCCC', 2400, '<w:shd w:val="clear" w:color="auto" w:fill="CCCCCC"/>')
         + '</w:tr></w:tbl>')
d.add_paragraph('')
body_xml(d, f'<w:tbl {W}><w:tblPr><w:tblStyle w:val="PatternGrid"/><w:tblW w:w="7200" w:type="dxa"/>'
         '<w:tblLook w:val="04A0" w:firstRow="1" w:lastRow="0" w:firstColumn="0" w:lastColumn="0" w:noHBand="1" w:noVBand="1"/></w:tblPr>'
         '<w:tblGrid><w:gridCol w:w="3600"/><w:gridCol w:w="3600"/></w:tblGrid>'
         f'<w:tr>{TALL}' + cell('style pct50 blue', 3600) + cell('style pct50 blue', 3600) + '</w:tr>'
         f'<w:tr>{TALL}' + cell('no shading', 3600) + cell('no shading', 3600) + '</w:tr></w:tbl>')
d.add_paragraph('')
body_xml(d, f'<w:p {W}><w:pPr><w:shd w:val="pct25" w:color="000000" w:fill="FFFF00"/><w:spacing w:line="720" w:lineRule="exact"/></w:pPr>'
         '<w:r><w:t>Paragraph with pct25 black on yellow.</w:t></w:r></w:p>')
save(d, 'pattern_shading')

# The horizontal line Word inserts (Borders > Horizontal Line): a VML
# rectangle of width 0 marked as a rule across the text width.
d = new_doc()
d.add_paragraph('Above the rule.')
body_xml(d, f'<w:p {W} {VML}><w:r><w:pict>'
         '<v:rect id="hr1" style="width:0;height:1.5pt" o:hralign="center" o:hrstd="t" o:hr="t" fillcolor="#a0a0a0" stroked="f"/>'
         '</w:pict></w:r></w:p>')
d.add_paragraph('Between the rules.')
body_xml(d, f'<w:p {W} {VML}><w:r><w:pict>'
         '<v:rect id="hr2" style="width:0;height:3pt" o:hralign="center" o:hrpct="500" o:hr="t" fillcolor="#000000" stroked="f"/>'
         '</w:pict></w:r></w:p>')
d.add_paragraph('Below the rules.')
save(d, 'vml_hr')

# A tracked deletion inside a line.
d = new_doc()
body_xml(d, f'<w:p {W}><w:r><w:t xml:space="preserve">Kept text, </w:t></w:r>'
         '<w:del w:id="1" w:author="a" w:date="2024-01-01T00:00:00Z"><w:r><w:delText xml:space="preserve">'
         'A LONG DELETED PASSAGE, </w:delText></w:r></w:del><w:r><w:t>more kept text.</w:t></w:r></w:p>')
save(d, 'tracked_deletion')
# The same line with the deletion accepted: where the text stands when
# deleted text is not shown.
d = new_doc()
body_xml(d, f'<w:p {W}><w:r><w:t xml:space="preserve">Kept text, </w:t></w:r><w:r><w:t>more kept text.</w:t></w:r></w:p>')
save(d, 'tracked_deletion_final')

# A fixed-layout table without w:tblGrid: its widths are only in w:tcW.
d = new_doc()
rows = ''.join(f'<w:tr>{cell(f"Code {i}", 2000)}{cell(f"A description in a wide column, row {i}", 4000)}</w:tr>'
               for i in range(1, 4))
body_xml(d, f'<w:tbl {W}><w:tblPr><w:tblW w:w="0" w:type="auto"/><w:tblLayout w:type="fixed"/>{BORDERS}</w:tblPr>'
         f'{rows}</w:tbl>')
d.add_paragraph('The table above has columns of 1.39 in and 2.78 in.')
save(d, 'table_no_grid')

# Rows that skip leading grid columns (w:gridBefore with w:wBefore) and
# trailing ones (w:gridAfter), text in every cell: two narrow columns and
# a wide one, so a row's cells put into the wrong columns show.
d = new_doc()
LONG = 'a long text that fills the wide column of the grid and would stand one word a line in a narrow one'
grid = '<w:tblGrid><w:gridCol w:w="720"/><w:gridCol w:w="720"/><w:gridCol w:w="7200"/></w:tblGrid>'
rows = ('<w:tr>' + cell('A1', 720) + cell('B1', 720) + cell(f'C1 {LONG}', 7200) + '</w:tr>'
        '<w:tr><w:trPr><w:gridBefore w:val="2"/><w:wBefore w:w="1440" w:type="dxa"/></w:trPr>'
        + cell(f'C2 {LONG}', 7200) + '</w:tr>'
        '<w:tr><w:trPr><w:gridBefore w:val="1"/><w:wBefore w:w="720" w:type="dxa"/></w:trPr>'
        + cell('B3', 720) + cell(f'C3 {LONG}', 7200) + '</w:tr>'
        '<w:tr><w:trPr><w:gridAfter w:val="2"/><w:wAfter w:w="7920" w:type="dxa"/></w:trPr>'
        + cell('A4', 720) + '</w:tr>')
body_xml(d, f'<w:tbl {W}><w:tblPr><w:tblW w:w="0" w:type="auto"/>{BORDERS}</w:tblPr>{grid}{rows}</w:tbl>')
d.add_paragraph('After the table.')
save(d, 'grid_before')

# A metafile picture with records we do not draw (a gradient fill, a
# triangle drawn with EMR_POLYDRAW16, two pixels) beside a rectangle we do: python-docx places a PNG of the same
# size, whose part then takes the metafile's bytes.
import io
import sys
import zipfile
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', 'metafile', 'data'))
from peer_probes import complete_emf_header  # noqa: E402
from hex2bin import assemble  # noqa: E402
from docx.shared import Pt  # noqa: E402
emf = complete_emf_header(assemble('unplayed.emf.hex'))
d = new_doc()
d.add_paragraph('A metafile picture:')
d.add_picture(os.path.join(HERE, 'pic.png'), width=Pt(144), height=Pt(144))
d.add_paragraph('Below the picture.')
buf = io.BytesIO()
d.save(buf)
with zipfile.ZipFile(buf) as zin, zipfile.ZipFile(os.path.join(HERE, 'metafile_unplayed.docx'), 'w', zipfile.ZIP_DEFLATED) as zout:
    for item in zin.infolist():
        data = zin.read(item.filename)
        name = item.filename
        if name.startswith('word/media/') and name.endswith('.png'):
            name = name[:-4] + '.emf'
            data = bytes(emf)
        elif name in ('word/_rels/document.xml.rels', '[Content_Types].xml'):
            data = data.replace(b'.png"', b'.emf"').replace(b'Extension="png" ContentType="image/png"',
                                                             b'Extension="emf" ContentType="image/x-emf"')
        zout.writestr(name, data)

# Keep with next above footnotes: pandoc's figure paragraph keeps with its
# caption.
subprocess.run(['pandoc', 'keepnext_footnote.md', '-o', 'keepnext_footnote.docx'], cwd=HERE, check=True)

# A note mark or a superscript number glued to "word." at every place near
# the line's end (the text before it grows by one letter a paragraph): the
# mark must stay with the word. pandoc writes the notes' file, python-docx
# the superscript runs and a word cut into two runs ("Straight" + bold
# "forward"). The default fonts are kept, as the files were met.
md = '\n\n'.join(('alpha ' * 13 + 'x' * (k + 1) + ' determination.[^%d] more text after the note mark.' % (k + 1))
                 for k in range(30))
md += '\n\n' + '\n'.join('[^%d]: Note %d.' % (k + 1, k + 1) for k in range(30))
with open(os.path.join(HERE, 'glued_notes.md'), 'w') as f:
    f.write(md)
subprocess.run(['pandoc', 'glued_notes.md', '-o', 'glued_notes.docx'], cwd=HERE, check=True)
d = Document()
d.styles['Normal'].font.name = 'Liberation Serif'
d.styles['Normal'].font.size = Pt(11)
for k in range(30):
    p = d.add_paragraph('alpha ' * 14 + 'x' * (k + 1) + ' value.')
    p.add_run('12').font.superscript = True
    p.add_run(' then ' + 'x' * (k % 5) + ' Straight')
    p.add_run('forward').bold = True
    p.add_run(' tail.')
save(d, 'glued_runs')

# group_roundrect.docx is LibreOffice's own: a process diagram of rounded
# rectangles, lines and ellipses in one drawing group, saved as Word.
