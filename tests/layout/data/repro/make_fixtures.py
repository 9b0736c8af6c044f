#!/usr/bin/python3
"""Small DOCX files, one per layout fault mended, made with python-docx (raw
WordprocessingML where python-docx has no call) and pandoc. Every body font
is Liberation Serif 12 pt with no space after paragraphs, so LibreOffice lays
them out with the faces the tests use. make_expected.sh records
LibreOffice's reading of each.

    /usr/bin/python3 make_fixtures.py   (in this folder; needs pandoc)
"""
import subprocess
from docx import Document
from docx.shared import Pt
from docx.oxml import parse_xml
from docx.oxml.ns import nsdecls

W = nsdecls('w')
FONT = 'Liberation Serif'


def new_doc():
    d = Document()
    normal = d.styles['Normal']
    normal.font.name = FONT
    normal.font.size = Pt(12)
    rpr = normal.element.get_or_add_rPr()
    rpr.rFonts.set('{http://schemas.openxmlformats.org/wordprocessingml/2006/main}eastAsia', FONT)
    normal.paragraph_format.space_after = Pt(0)
    normal.paragraph_format.line_spacing = 1.0
    return d


def body_xml(doc, xml):
    doc.element.body.insert(len(doc.element.body) - 1, parse_xml(xml))


# A numbered list with a nested numbered list, as pandoc writes it: the
# nested list is a num of its own on the same abstract list.
with open('list_continue.md', 'w') as f:
    f.write('1. First item\n2. Second item\n    1. Nested a\n    2. Nested b\n3. Third item\n')
subprocess.run(['pandoc', 'list_continue.md', '-o', 'list_continue.docx'], check=True)

# A drop cap three lines tall, as Word writes it: a frame paragraph with the
# letter at the size of three lines, lowered, before its paragraph.
d = new_doc()
body_xml(d, f'<w:p {W}><w:pPr><w:keepNext/><w:framePr w:dropCap="drop" w:lines="3" w:wrap="around" w:vAnchor="text" w:hAnchor="text"/>'
         '<w:spacing w:after="0" w:line="827" w:lineRule="exact"/><w:rPr><w:position w:val="-9"/><w:sz w:val="110"/></w:rPr></w:pPr>'
         '<w:r><w:rPr><w:position w:val="-9"/><w:sz w:val="110"/></w:rPr><w:t>O</w:t></w:r></w:p>')
d.add_paragraph('nce upon a time the first letter of this paragraph was set as a drop cap three lines tall, '
                'and the text of the paragraph wraps around it for three lines before returning to the margin. ' * 2)
d.add_paragraph('A following paragraph.')
d.save('drop_cap.docx')

# Three paragraphs with the same box border (one box), then a paragraph
# whose border stands 10 pt away from its text.
d = new_doc()
box = ('<w:pBdr><w:top w:val="single" w:sz="4" w:space="1" w:color="000000"/><w:left w:val="single" w:sz="4" w:space="4" w:color="000000"/>'
       '<w:bottom w:val="single" w:sz="4" w:space="1" w:color="000000"/><w:right w:val="single" w:sz="4" w:space="4" w:color="000000"/></w:pBdr>')
for t in ('line one of a boxed group', 'line two of a boxed group', 'line three of a boxed group'):
    body_xml(d, f'<w:p {W}><w:pPr>{box}</w:pPr><w:r><w:t>{t}</w:t></w:r></w:p>')
d.add_paragraph('Plain paragraph.')
wide = box.replace('w:space="1"', 'w:space="10"').replace('w:space="4"', 'w:space="10"')
body_xml(d, f'<w:p {W}><w:pPr>{wide}</w:pPr><w:r><w:t>Border 10 pt away from the text</w:t></w:r></w:p>')
d.add_paragraph('Next paragraph must not touch the border.')
d.save('para_borders.docx')

# Text boxes with insets of 0 and a quarter inch, and one that grows to
# fit its text from a stored height of 0.1 in.
NS = (W + ' xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"'
      ' xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"'
      ' xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"')
EMU = 914400


def text_box(i, x_in, cy_emu, ins_emu, fit, text):
    ins = f'lIns="{ins_emu}" tIns="{ins_emu}" rIns="{ins_emu}" bIns="{ins_emu}"'
    return (f'<w:p {NS}><w:r><w:drawing><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" relativeHeight="{i}" '
            'behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/>'
            f'<wp:positionH relativeFrom="margin"><wp:posOffset>{int(x_in*EMU)}</wp:posOffset></wp:positionH>'
            '<wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV>'
            f'<wp:extent cx="{2*EMU}" cy="{cy_emu}"/><wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapNone/>'
            f'<wp:docPr id="{i}" name="Text Box {i}"/><wp:cNvGraphicFramePr/>'
            '<a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp><wps:cNvSpPr txBox="1"/>'
            f'<wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="{2*EMU}" cy="{cy_emu}"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom>'
            '<a:solidFill><a:srgbClr val="FFFFFF"/></a:solidFill><a:ln w="6350"><a:solidFill><a:srgbClr val="000000"/></a:solidFill></a:ln></wps:spPr>'
            f'<wps:txbx><w:txbxContent><w:p><w:r><w:t>{text}</w:t></w:r></w:p></w:txbxContent></wps:txbx>'
            f'<wps:bodyPr rot="0" vert="horz" wrap="square" {ins} anchor="t" anchorCtr="0">{"<a:spAutoFit/>" if fit else "<a:noAutofit/>"}</wps:bodyPr>'
            '</wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r></w:p>')


d = new_doc()
d.add_paragraph('Text boxes: insets 0, insets 0.25 in, and one that grows to fit its text.')
body_xml(d, text_box(1, 0.0, int(0.9*EMU), 0, False, 'Zero insets: one two three four five six seven.'))
body_xml(d, text_box(2, 2.2, int(0.9*EMU), int(0.25*EMU), False, 'Quarter-inch insets: one two three.'))
body_xml(d, text_box(3, 4.4, int(0.1*EMU), 45720, True, 'Auto-fit box: line one, line two, line three, line four.'))
d.save('textbox_insets_autofit.docx')

# Characters of the Symbol font: inserted with w:sym and typed in the font
# (private-use code points), and list bullets of Symbol and Wingdings.
SYMS = ['F02D', 'F061', 'F062', 'F06D', 'F0B3', 'F0A3', 'F0B4', 'F0AE', 'F0B1', 'F0C6', 'F0E5', 'F0B7', 'F0A7', 'F0D7']
d = new_doc()
runs = ''.join(f'<w:r><w:t xml:space="preserve"> {c}=</w:t></w:r><w:r><w:sym w:font="Symbol" w:char="{c}"/></w:r>' for c in SYMS)
body_xml(d, f'<w:p {W}><w:r><w:t>w:sym</w:t></w:r>{runs}</w:p>')
typed = ''.join(chr(int(c, 16)) for c in ('F061', 'F062', 'F067', 'F0B3'))
body_xml(d, f'<w:p {W}><w:r><w:t xml:space="preserve">Typed: </w:t></w:r><w:r><w:rPr><w:rFonts w:ascii="Symbol" w:hAnsi="Symbol"/></w:rPr><w:t>{typed}</w:t></w:r></w:p>')
numbering = d.part.numbering_part.element
bullets = [('Symbol', '\uf0b7'), ('Symbol', '\uf02d'), ('Wingdings', '\uf0a7'), ('Wingdings', '\uf0d8')]
for i, (font, ch) in enumerate(bullets):
    aid = nid = 900 + i
    numbering.insert(0, parse_xml(f'<w:abstractNum {W} w:abstractNumId="{aid}"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="bullet"/>'
        f'<w:lvlText w:val="{ch}"/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr>'
        f'<w:rPr><w:rFonts w:ascii="{font}" w:hAnsi="{font}" w:hint="default"/></w:rPr></w:lvl></w:abstractNum>'))
    numbering.append(parse_xml(f'<w:num {W} w:numId="{nid}"><w:abstractNumId w:val="{aid}"/></w:num>'))
    body_xml(d, f'<w:p {W}><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="{nid}"/></w:numPr></w:pPr><w:r><w:t>{font} bullet U{ord(ch):04X}</w:t></w:r></w:p>')
d.save('symbol_chars.docx')

# Chinese characters, for a font set without any face that covers them.
d = new_doc()
d.add_paragraph('Latin before 希望深入了解的读者可以去看 Latin after.')
d.save('cjk_text.docx')
