#!/usr/bin/python3
"""Pages that must show all their body text, written as raw
WordprocessingML (every run Liberation Serif 12 pt, no space around
paragraphs); make_expected.sh records LibreOffice's reading of each:

- tall_header: an A4 page under a header of 80 lines, 300 body words;
- tall_footer: the same above a footer of 80 lines;
- tall_header_footer: a header of 20 lines and a footer of 80;
- continuous_landscape: a portrait section, then a continuous section
  break into a landscape section with a header of its own;
- float_columns: a floating text box of 12 x 14 inches anchored in a
  bordered paragraph of a three-column section, then another paragraph;
- wide_columns: two columns of 7000 twips each (with 360 between them) on
  a Letter page whose body is 9360 twips wide, 480 words.

    /usr/bin/python3 make_page_room.py   (in this folder)
"""
import zipfile

NS = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
      'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
      'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"')
RPR = '<w:rPr><w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif" w:cs="Liberation Serif"/><w:sz w:val="24"/></w:rPr>'
PPR = '<w:spacing w:before="0" w:after="0" w:line="240" w:lineRule="auto"/>'
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
TYPES = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
         '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/>'
         '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
         '{parts}</Types>')
KIND_TYPE = {'header': 'application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml',
             'footer': 'application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml'}


def para(text, ppr='', run_extra=''):
    """ppr: borders (before the spacing, as the schema orders them) or a
    section's properties (last)."""
    props = PPR + ppr if ppr.startswith('<w:sectPr') else ppr + PPR
    return f'<w:p><w:pPr>{props}</w:pPr>{run_extra}<w:r>{RPR}<w:t xml:space="preserve">{text}</w:t></w:r></w:p>'


def words(first, count, stem='word'):
    return ' '.join(f'{stem}{i}' for i in range(first, first + count))


def prose(count, per=10, stem='word'):
    return ''.join(para(words(k, min(per, count - k), stem)) for k in range(0, count, per))


def sect(refs='', size='<w:pgSz w:w="11906" w:h="16838"/>', extra='', cols=''):
    return (f'<w:sectPr>{refs}{size}<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" '
            f'w:header="720" w:footer="720" w:gutter="0"/>{cols}{extra}</w:sectPr>')


def write(name, body, stories=()):
    """stories: (kind, rel id, file name, paragraphs xml)."""
    rels = ''.join(f'<Relationship Id="{rid}" Type="{REL}{kind}" Target="{file}"/>' for kind, rid, file, _ in stories)
    parts = ''.join(f'<Override PartName="/word/{file}" ContentType="{KIND_TYPE[kind]}"/>' for kind, _, file, _ in stories)
    with zipfile.ZipFile(name + '.docx', 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', TYPES.format(parts=parts))
        z.writestr('_rels/.rels', '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   f'<Relationship Id="rId1" Type="{REL}officeDocument" Target="word/document.xml"/></Relationships>')
        z.writestr('word/document.xml', '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                   f'<w:document {NS}><w:body>{body}</w:body></w:document>')
        z.writestr('word/_rels/document.xml.rels', '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   f'{rels}</Relationships>')
        for kind, _, file, xml in stories:
            tag = 'hdr' if kind == 'header' else 'ftr'
            z.writestr('word/' + file, '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                       f'<w:{tag} {NS}>{xml}</w:{tag}>')


def story_lines(kind, count):
    return ''.join(para(f'{kind} line {i} with some words') for i in range(count))


HEADER = '<w:headerReference w:type="default" r:id="rIdH"/>'
FOOTER = '<w:footerReference w:type="default" r:id="rIdF"/>'

write('tall_header', prose(300) + sect(HEADER),
      [('header', 'rIdH', 'header1.xml', story_lines('header', 80))])
write('tall_footer', prose(300) + sect(FOOTER),
      [('footer', 'rIdF', 'footer1.xml', story_lines('footer', 80))])
write('tall_header_footer', prose(300) + sect(HEADER + FOOTER),
      [('header', 'rIdH', 'header1.xml', story_lines('header', 20)),
       ('footer', 'rIdF', 'footer1.xml', story_lines('footer', 80))])

letter = '<w:pgSz w:w="12240" w:h="15840"/>'
landscape = '<w:pgSz w:w="15840" w:h="12240" w:orient="landscape"/>'
write('continuous_landscape',
      para('Portrait text.') + para('', '<w:sectPr><w:headerReference w:type="default" r:id="rIdH"/>'
                                        '<w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1800" '
                                        'w:bottom="1440" w:left="1800" w:header="720" w:footer="720" w:gutter="0"/>'
                                        '</w:sectPr>')
      + para('Landscape text. ' + words(1, 60, 'wide') + ' LASTWORD.')
      + sect('<w:headerReference w:type="default" r:id="rIdL"/>', landscape, '<w:type w:val="continuous"/>'),
      [('header', 'rIdH', 'header1.xml', para('Portrait header')),
       ('header', 'rIdL', 'header2.xml', para('Landscape header'))])

BORDER = ('<w:pBdr><w:top w:val="single" w:sz="12" w:space="31" w:color="000000"/>'
          '<w:left w:val="single" w:sz="12" w:space="4" w:color="000000"/>'
          '<w:bottom w:val="single" w:sz="12" w:space="1" w:color="000000"/>'
          '<w:right w:val="single" w:sz="12" w:space="4" w:color="000000"/></w:pBdr>')
BOX = ('<w:r><w:drawing><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" relativeHeight="3" '
       'behindDoc="1" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/>'
       '<wp:positionH relativeFrom="character"><wp:posOffset>-914400</wp:posOffset></wp:positionH>'
       '<wp:positionV relativeFrom="page"><wp:posOffset>0</wp:posOffset></wp:positionV>'
       '<wp:extent cx="10972800" cy="12801600"/><wp:effectExtent l="0" t="0" r="0" b="0"/>'
       '<wp:wrapSquare wrapText="bothSides"/><wp:docPr id="3" name="Box 3"/><wp:cNvGraphicFramePr/>'
       '<a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp>'
       '<wps:cNvSpPr txBox="1"/><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="10972800" cy="12801600"/></a:xfrm>'
       '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val="FFEE88"/></a:solidFill></wps:spPr>'
       f'<wps:txbx><w:txbxContent>{para("Box text")}</w:txbxContent></wps:txbx>'
       '<wps:bodyPr rot="0" vert="horz" wrap="square" lIns="91440" tIns="45720" rIns="91440" bIns="45720" anchor="t">'
       '<a:noAutofit/></wps:bodyPr></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>')
write('float_columns',
      para('anchored beside the box', BORDER, BOX)
      + para('Bordered words to fill the line here and there.', BORDER)
      + para('', '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
                 'w:left="1440" w:header="720" w:footer="720" w:gutter="0"/><w:cols w:num="3" w:space="360"/>'
                 '<w:type w:val="continuous"/></w:sectPr>')
      + para('After the columns.') + sect(size=letter))

write('wide_columns', prose(480, 40, 'col') +
      sect(size=letter, cols='<w:cols w:num="2" w:space="360" w:equalWidth="0"><w:col w:w="7000" w:space="360"/>'
                             '<w:col w:w="7000"/></w:cols>'))
