#!/usr/bin/python3
"""Pages whose header, footer and columns must leave the body its room,
written as raw WordprocessingML (every run Liberation Serif 12 pt, no space
around paragraphs; body words start with "b", header and footer words
with "h" and "f"); make_expected.sh records LibreOffice's reading of each:

- even_footer: different odd and even pages on Letter, a one-line footer
  on odd pages and a ten-line one on even pages, 2000 body words;
- even_header: the same with headers;
- wide_first_column: on A4, columns of 20000 and 500 twips (360 between
  them), each alone wider or narrower than the body, 800 words;
- wide_first_columns3: columns of 20000, 500 and 500 twips;
- tall_header_landscape: landscape A4 under a header of 80 lines (at 1186
  twips from the top) with a three-line footer at distance 0, 300 words;
- box_after_paper_change: an A5 landscape section, then a continuous break
  into a three-column A3 landscape section whose first paragraph (with
  1000 pt of space before) anchors a one-inch text box with tight wrap.

    /usr/bin/python3 make_page_share.py   (in this folder)
"""
import zipfile

NS = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
      'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
      'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"')
RPR = '<w:rPr><w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif" w:cs="Liberation Serif"/><w:sz w:val="24"/></w:rPr>'
SPACING = '<w:spacing w:before="0" w:after="0" w:line="240" w:lineRule="auto"/>'
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
TYPES = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
         '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/>'
         '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
         '<Override PartName="/word/settings.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"/>'
         '{parts}</Types>')
KIND_TYPE = {'header': 'application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml',
             'footer': 'application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml'}


def para(text, sect='', spacing=SPACING, runs=''):
    return (f'<w:p><w:pPr>{spacing}{sect}</w:pPr>{runs}'
            f'<w:r>{RPR}<w:t xml:space="preserve">{text}</w:t></w:r></w:p>')


def words(first, count, stem='b'):
    return ' '.join(f'{stem}{i:05d}' for i in range(first, first + count))


def prose(count, per=100, stem='b', first=0):
    return ''.join(para(words(first + k, min(per, count - k), stem)) for k in range(0, count, per))


def lines(stem, count, first=0):
    return ''.join(para(words(first + 3 * i, 3, stem)) for i in range(count))


def sect(refs='', size='<w:pgSz w:w="12240" w:h="15840"/>', margins=(1440, 1440, 1440, 1440, 720, 720), extra=''):
    top, right, bottom, left, header, footer = margins
    return (f'<w:sectPr>{refs}{size}<w:pgMar w:top="{top}" w:right="{right}" w:bottom="{bottom}" w:left="{left}" '
            f'w:header="{header}" w:footer="{footer}" w:gutter="0"/>{extra}</w:sectPr>')


def write(name, body, stories=(), settings=''):
    """stories: (kind, rel id, file name, paragraphs xml)."""
    rels = ''.join(f'<Relationship Id="{rid}" Type="{REL}{kind}" Target="{file}"/>' for kind, rid, file, _ in stories)
    rels += f'<Relationship Id="rIdS" Type="{REL}settings" Target="settings.xml"/>'
    parts = ''.join(f'<Override PartName="/word/{file}" ContentType="{KIND_TYPE[kind]}"/>' for kind, _, file, _ in stories)
    with zipfile.ZipFile(name + '.docx', 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', TYPES.format(parts=parts))
        z.writestr('_rels/.rels', '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   f'<Relationship Id="rId1" Type="{REL}officeDocument" Target="word/document.xml"/></Relationships>')
        z.writestr('word/document.xml', '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                   f'<w:document {NS}><w:body>{body}</w:body></w:document>')
        z.writestr('word/settings.xml', '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                   f'<w:settings {NS}>{settings}</w:settings>')
        z.writestr('word/_rels/document.xml.rels', '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   f'{rels}</Relationships>')
        for kind, _, file, xml in stories:
            tag = 'hdr' if kind == 'header' else 'ftr'
            z.writestr('word/' + file, '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                       f'<w:{tag} {NS}>{xml}</w:{tag}>')


EVEN = '<w:evenAndOddHeaders/>'
for kind, stem in (('footer', 'f'), ('header', 'h')):
    refs = (f'<w:{kind}Reference w:type="default" r:id="rIdD"/>'
            f'<w:{kind}Reference w:type="even" r:id="rIdE"/>')
    write(f'even_{kind}', prose(2000) + sect(refs, margins=(1440, 1440, 1440, 1440, 360, 360)),
          [(kind, 'rIdD', f'{kind}1.xml', lines(stem, 1)), (kind, 'rIdE', f'{kind}2.xml', lines(stem, 10, 900))],
          EVEN)

A4 = '<w:pgSz w:w="11906" w:h="16838"/>'
write('wide_first_column', prose(800) + sect(size=A4, extra='<w:cols w:num="2" w:sep="1" w:equalWidth="0">'
                                             '<w:col w:w="20000" w:space="360"/><w:col w:w="500"/></w:cols>'))
write('wide_first_columns3', prose(800) + sect(size=A4, extra='<w:cols w:num="3" w:sep="1" w:equalWidth="0">'
                                               '<w:col w:w="20000" w:space="360"/><w:col w:w="500" w:space="360"/>'
                                               '<w:col w:w="500"/></w:cols>'))

write('tall_header_landscape',
      prose(300) + sect('<w:headerReference w:type="default" r:id="rIdH"/>'
                        '<w:footerReference w:type="default" r:id="rIdF"/>',
                        '<w:pgSz w:w="16838" w:h="11906" w:orient="landscape"/>',
                        (1440, 1440, 1440, 1440, 1186, 0)),
      [('header', 'rIdH', 'header1.xml', lines('h', 80)), ('footer', 'rIdF', 'footer1.xml', lines('f', 3))])

BOX = ('<w:r><w:drawing><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" '
       'relativeHeight="4" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/>'
       '<wp:positionH relativeFrom="character"><wp:align>left</wp:align></wp:positionH>'
       '<wp:positionV relativeFrom="margin"><wp:posOffset>2000000</wp:posOffset></wp:positionV>'
       '<wp:extent cx="914400" cy="914400"/><wp:effectExtent l="0" t="0" r="0" b="0"/>'
       '<wp:wrapTight wrapText="bothSides"><wp:wrapPolygon edited="0"><wp:start x="0" y="0"/>'
       '<wp:lineTo x="21600" y="0"/><wp:lineTo x="21600" y="21600"/><wp:lineTo x="0" y="21600"/>'
       '<wp:lineTo x="0" y="0"/></wp:wrapPolygon></wp:wrapTight><wp:docPr id="4" name="Box 4"/><wp:cNvGraphicFramePr/>'
       '<a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp>'
       '<wps:cNvSpPr txBox="1"/><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="914400" cy="914400"/></a:xfrm>'
       '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val="FFEE88"/></a:solidFill>'
       '</wps:spPr><wps:txbx><w:txbxContent><w:p><w:r></w:r></w:p></w:txbxContent></wps:txbx>'
       '<wps:bodyPr rot="0" vert="horz" wrap="square" lIns="91440" tIns="45720" rIns="91440" bIns="45720" anchor="t">'
       '<a:noAutofit/></wps:bodyPr></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>')
A5 = sect(size='<w:pgSz w:w="11906" w:h="8391" w:orient="landscape"/>', margins=(1440, 720, 200, 1440, 720, 720),
          extra='<w:cols w:num="3" w:space="360"/>')
A3 = sect('<w:type w:val="continuous"/>', '<w:pgSz w:w="23811" w:h="16838" w:orient="landscape"/>',
          (720, 720, 720, 1440, 1000, 360), '<w:cols w:num="3" w:space="360"/>')
write('box_after_paper_change',
      prose(120, 40) + para(words(120, 40), A5)
      + para(words(160, 50), spacing='<w:spacing w:before="20000" w:after="0"/>', runs=BOX)
      + prose(200, 40, first=210) + A3)
