#!/usr/bin/env python3
"""Writes the drawing fixtures of this folder: small Word packages with raw
DrawingML and VML as Word writes it (a drawing canvas with its fallback,
named preset shapes with adjust values, gradient, pattern, see-through and
dashed paint, a header watermark, VML WordArt (plain, and with a gradient,
a shadow and a bend of its own), a group with a level line).
Also drawings that carry more than the model: shapes and a group inside a
choice with Word's VML fallback beside it, with their own names, a named
picture, and a VML horizontal line.
Run it from anywhere: python3 make_fixtures.py"""
import os
import struct
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

NS = ('xmlns:wpc="http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas" '
      'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" '
      'xmlns:o="urn:schemas-microsoft-com:office:office" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
      'xmlns:v="urn:schemas-microsoft-com:vml" '
      'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
      'xmlns:w10="urn:schemas-microsoft-com:office:word" '
      'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
      'xmlns:wpg="http://schemas.microsoft.com/office/word/2010/wordprocessingGroup" '
      'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" '
      'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml" mc:Ignorable="w14"')

SECT = ('<w:sectPr>{refs}<w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" '
        'w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr>')


def info(part):
    i = zipfile.ZipInfo(part, (1980, 1, 1, 0, 0, 0))
    i.compress_type = zipfile.ZIP_DEFLATED
    return i


def tiny_png():
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 1, 1, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(b'\x00\x30\x60\x90')) + chunk(b'IEND', b''))


def package(name, body, header=None, media=None):
    types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.'
             'wordprocessingml.document.main+xml"/>')
    rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">')
    refs = ''
    if media:
        types += '<Default Extension="png" ContentType="image/png"/>'
        rels += ('<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                 'relationships/image" Target="media/logo.png"/>')
    if header:
        types += ('<Override PartName="/word/header1.xml" ContentType="application/vnd.openxmlformats-'
                  'officedocument.wordprocessingml.header+xml"/>')
        rels += ('<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                 'relationships/header" Target="header1.xml"/>')
        refs = '<w:headerReference w:type="default" r:id="rId1"/>'
    types += '</Types>'
    rels += '</Relationships>'
    doc = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document ' + NS + '><w:body>' + body +
           SECT.format(refs=refs) + '</w:body></w:document>')
    with zipfile.ZipFile(os.path.join(HERE, name), 'w', zipfile.ZIP_DEFLATED) as z:
        for part, text in [('[Content_Types].xml', types),
                           ('_rels/.rels', '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                            'relationships/officeDocument" Target="word/document.xml"/></Relationships>'),
                           ('word/document.xml', doc), ('word/_rels/document.xml.rels', rels)]:
            z.writestr(info(part), text)
        if media:
            z.writestr(info('word/media/logo.png'), media)
        if header:
            z.writestr(info('word/header1.xml'),
                       '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:hdr ' + NS + '><w:p>' + header +
                       '</w:p></w:hdr>')


def para(text):
    return '<w:p><w:r><w:t xml:space="preserve">' + text + '</w:t></w:r></w:p>'


def sp_pr(x, y, cx, cy, geom, fill, line):
    return ('<wps:spPr><a:xfrm><a:off x="%d" y="%d"/><a:ext cx="%d" cy="%d"/></a:xfrm>%s%s%s</wps:spPr>'
            % (x, y, cx, cy, geom, fill, line))


SOLID = '<a:solidFill><a:srgbClr val="8FB4E3"/></a:solidFill>'
LINE = '<a:ln w="28575"><a:solidFill><a:srgbClr val="003366"/></a:solidFill></a:ln>'


def anchored(shape_id, x, cx, cy, inner, uri='http://schemas.microsoft.com/office/word/2010/wordprocessingShape'):
    return ('<w:r><w:drawing><wp:anchor distT="0" distB="0" distL="0" distR="0" simplePos="0" '
            'relativeHeight="%d" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" '
            'y="0"/><wp:positionH relativeFrom="column"><wp:posOffset>%d</wp:posOffset></wp:positionH>'
            '<wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV>'
            '<wp:extent cx="%d" cy="%d"/><wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapNone/>'
            '<wp:docPr id="%d" name="S%d"/><wp:cNvGraphicFramePr/><a:graphic><a:graphicData uri="%s">%s'
            '</a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>'
            % (shape_id, x, cx, cy, shape_id, shape_id, uri, inner))


def shape(shape_id, x, geom, fill=SOLID, line=LINE, cx=1080000, cy=720000):
    wsp = ('<wps:wsp><wps:cNvSpPr/>' + sp_pr(0, 0, cx, cy, geom, fill, line) + '<wps:bodyPr/></wps:wsp>')
    return anchored(shape_id, x, cx, cy, wsp)


# Presets, plain and with adjust values, as Word writes them.
PRESETS = [
    ('leftArrow', ''), ('upArrow', '<a:gd name="adj1" fmla="val 30000"/><a:gd name="adj2" fmla="val 60000"/>'),
    ('hexagon', '<a:gd name="adj" fmla="val 40000"/><a:gd name="vf" fmla="val 115470"/>'), ('can', ''),
    ('cloud', ''), ('wedgeRectCallout', '<a:gd name="adj1" fmla="val -20833"/><a:gd name="adj2" fmla="val 62500"/>'),
    ('chevron', '<a:gd name="adj" fmla="val 25000"/>'), ('pie', '<a:gd name="adj1" fmla="val 0"/>'
                                                           '<a:gd name="adj2" fmla="val 5400000"/>'),
    ('blockArc', ''), ('homePlate', ''), ('trapezoid', ''), ('parallelogram', ''), ('pentagon', ''),
    ('rtTriangle', ''), ('downArrow', ''), ('leftRightArrow', ''), ('upDownArrow', ''), ('octagon', ''),
    ('star7', ''), ('donut', '<a:gd name="adj" fmla="val 20000"/>'), ('flowChartDecision', ''), ('plaque', ''),
    ('roundRect', '<a:gd name="adj" fmla="val 30000"/>'), ('triangle', '<a:gd name="adj" fmla="val 0"/>'),
]


def presets():
    body = ''
    row = ''
    for k, (name, adj) in enumerate(PRESETS):
        avlst = '<a:avLst>' + adj + '</a:avLst>' if adj else '<a:avLst/>'
        geom = '<a:prstGeom prst="' + name + '">' + avlst + '</a:prstGeom>'
        row += shape(100 + k, (k % 6) * 1150000, geom)
        if k % 6 == 5 or k == len(PRESETS) - 1:
            body += '<w:p>' + row + '</w:p><w:p/><w:p/><w:p/><w:p/>'
            row = ''
    package('presets.docx', para('Preset shapes, some with adjust values.') + body)


def styles():
    rect = '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom>'
    grad = ('<a:gradFill rotWithShape="1"><a:gsLst><a:gs pos="0"><a:srgbClr val="FFFFFF"/></a:gs><a:gs pos="100000">'
            '<a:srgbClr val="0070C0"><a:alpha val="80000"/></a:srgbClr></a:gs></a:gsLst><a:lin ang="5400000" '
            'scaled="0"/></a:gradFill>')
    patt = ('<a:pattFill prst="dkDnDiag"><a:fgClr><a:srgbClr val="C00000"/></a:fgClr><a:bgClr><a:srgbClr '
            'val="FFFFFF"/></a:bgClr></a:pattFill>')
    alpha = '<a:solidFill><a:srgbClr val="00B050"><a:alpha val="50000"/></a:srgbClr></a:solidFill>'
    dash = ('<a:ln w="38100" cap="rnd"><a:solidFill><a:srgbClr val="C00000"/></a:solidFill><a:prstDash '
            'val="sysDashDot"/><a:round/></a:ln>')
    body = ('<w:p>' + shape(21, 0, rect, grad) + shape(22, 1260000, rect, patt) + shape(23, 2520000, rect, alpha) +
            shape(24, 3780000, rect, '<a:noFill/>', dash) + '</w:p>')
    package('shape_styles.docx', para('Gradient, pattern, half transparent, dash-dot outline.') + body)


def canvas():
    members = ('<wps:wsp><wps:cNvPr id="41" name="Box"/><wps:cNvSpPr/>' +
               sp_pr(180000, 180000, 1440000, 720000, '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom>',
                     '<a:solidFill><a:srgbClr val="FF9900"/></a:solidFill>', LINE) +
               '<wps:txbx><w:txbxContent><w:p><w:r><w:t>In canvas</w:t></w:r></w:p></w:txbxContent></wps:txbx>'
               '<wps:bodyPr anchor="ctr"/></wps:wsp>'
               '<wps:wsp><wps:cNvPr id="42" name="Dot"/><wps:cNvSpPr/>' +
               sp_pr(1620000, 360000, 540000, 540000, '<a:prstGeom prst="ellipse"><a:avLst/></a:prstGeom>',
                     '<a:solidFill><a:srgbClr val="FF9900"/></a:solidFill>', LINE) + '<wps:bodyPr/></wps:wsp>')
    frame = ('<w:r><mc:AlternateContent><mc:Choice Requires="wpc"><w:drawing><wp:inline distT="0" distB="0" '
             'distL="0" distR="0"><wp:extent cx="2160000" cy="1080000"/><wp:effectExtent l="0" t="0" r="0" b="0"/>'
             '<wp:docPr id="40" name="Canvas"/><wp:cNvGraphicFramePr/><a:graphic><a:graphicData '
             'uri="http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas"><wpc:wpc><wpc:bg/>'
             '<wpc:whole/>' + members + '</wpc:wpc></a:graphicData></a:graphic></wp:inline></w:drawing>'
             '</mc:Choice><mc:Fallback><w:pict><v:group style="width:170pt;height:85pt" coordsize="2160,1080">'
             '<v:rect style="position:absolute;left:180;top:180;width:1440;height:720" fillcolor="#f90"/>'
             '</v:group></w:pict></mc:Fallback></mc:AlternateContent></w:r>')
    package('canvas.docx', para('A drawing canvas follows.') + '<w:p>' + frame + '</w:p>' + para('After it.'))


def group_line():
    box = lambda i, x: ('<wps:wsp><wps:cNvPr id="%d" name="B%d"/><wps:cNvSpPr/>' % (i, i) +
                        sp_pr(x, 0, 1080000, 720000, '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom>',
                              '<a:solidFill><a:srgbClr val="FF9900"/></a:solidFill>', LINE) +
                        '<wps:bodyPr/></wps:wsp>')
    line = ('<wps:wsp><wps:cNvPr id="53" name="L"/><wps:cNvSpPr/>' +
            sp_pr(1080000, 360000, 1440000, 0, '<a:prstGeom prst="line"><a:avLst/></a:prstGeom>', '',
                  '<a:ln w="28575"><a:solidFill><a:srgbClr val="CC0000"/></a:solidFill><a:tailEnd type="triangle"/>'
                  '</a:ln>') + '<wps:bodyPr/></wps:wsp>')
    group = ('<wpg:wgp><wpg:cNvGrpSpPr/><wpg:grpSpPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="3600000" cy="720000"/>'
             '<a:chOff x="0" y="0"/><a:chExt cx="3600000" cy="720000"/></a:xfrm></wpg:grpSpPr>' +
             box(51, 0) + box(52, 2520000) + line + '</wpg:wgp>')
    package('group_line.docx', para('Two boxes joined by a level arrow.') + '<w:p>' +
            anchored(50, 0, 3600000, 720000, group, 'http://schemas.microsoft.com/office/word/2010/wordprocessingGroup')
            + '</w:p>')


WORDART_TYPE = ('<v:shapetype id="_x0000_t136" coordsize="21600,21600" o:spt="136" adj="10800" '
                'path="m@7,l@8,m@5,21600l@6,21600e"><v:path textpathok="t" o:connecttype="custom"/>'
                '<v:textpath on="t" fitshape="t"/></v:shapetype>')


def watermark():
    mark = ('<w:r><w:pict>' + WORDART_TYPE + '<v:shape id="PowerPlusWaterMarkObject1" o:spid="_x0000_s2049" '
            'type="#_x0000_t136" style="position:absolute;margin-left:0;margin-top:0;width:412.4pt;height:247.45pt;'
            'rotation:315;z-index:-251657216;mso-position-horizontal:center;mso-position-horizontal-relative:margin;'
            'mso-position-vertical:center;mso-position-vertical-relative:margin" o:allowincell="f" '
            'fillcolor="silver" stroked="f"><v:fill opacity=".5"/><v:textpath style="font-family:&quot;DejaVu '
            'Sans&quot;;font-size:1pt" string="DRAFT"/><w10:wrap anchorx="margin" anchory="margin"/></v:shape>'
            '</w:pict></w:r>')
    package('watermark.docx', para('Body text under a DRAFT watermark.'), header=mark)


def wordart():
    art = ('<w:p><w:r><w:pict>' + WORDART_TYPE + '<v:shape type="#_x0000_t136" style="width:283pt;height:56pt" '
           'fillcolor="#7030a0" stroked="f"><v:textpath style="font-family:&quot;DejaVu Sans&quot;" '
           'string="Legacy WordArt"/></v:shape></w:pict></w:r></w:p>')
    package('vml_wordart.docx', para('Legacy VML WordArt follows.') + art)


def wordart_look():
    # A gradient from blue at the top to red at the bottom over a grey
    # shadow 4 pt to the lower right; then an arch bent by its own value.
    art = ('<w:p><w:r><w:pict>' + WORDART_TYPE + '<v:shape type="#_x0000_t136" style="width:283pt;height:56pt" '
           'fillcolor="#ff0000" stroked="f"><v:fill type="gradient" color2="#0000ff"/><v:shadow on="t" '
           'color="#808080" offset="4pt,4pt"/><v:textpath style="font-family:&quot;DejaVu Sans&quot;" '
           'string="Shaded WordArt"/></v:shape></w:pict></w:r></w:p>'
           '<w:p><w:r><w:pict><v:shape type="#_x0000_t144" style="width:200pt;height:100pt" adj="8847360" '
           'fillcolor="#008000" stroked="f"><v:textpath style="font-family:&quot;DejaVu Sans&quot;" '
           'string="Bent"/></v:shape></w:pict></w:r></w:p>')
    package('vml_wordart_look.docx', para('Legacy VML WordArt with a gradient and a shadow follows.') + art)


def frame(shape_id, name, inner, uri, extra=''):
    return ('<w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="1440000" cy="720000"/>'
            '<wp:effectExtent l="0" t="0" r="0" b="0"/><wp:docPr id="%d" name="%s"%s/><wp:cNvGraphicFramePr/>'
            '<a:graphic><a:graphicData uri="%s">%s</a:graphicData></a:graphic></wp:inline></w:drawing>'
            % (shape_id, name, extra, uri, inner))


def fallbacks():
    """A text box and a group inside choices with their VML fallbacks, a
    named picture; every drawing has its own name."""
    box = ('<wps:wsp><wps:cNvSpPr txBox="1"/>' +
           sp_pr(0, 0, 1440000, 720000, '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom>', SOLID, LINE) +
           '<wps:txbx><w:txbxContent><w:p><w:r><w:t>Boxed words</w:t></w:r></w:p></w:txbxContent></wps:txbx>'
           '<wps:bodyPr/></wps:wsp>')
    box_vml = ('<w:pict><v:rect id="Callout" o:spid="_x0000_s1026" style="width:113.4pt;height:56.7pt" '
               'fillcolor="#8fb4e3" strokecolor="#036" strokeweight="2.25pt"><v:textbox><w:txbxContent><w:p><w:r>'
               '<w:t>Boxed words</w:t></w:r></w:p></w:txbxContent></v:textbox></v:rect></w:pict>')
    member = lambda i, x, name: ('<wps:wsp><wps:cNvPr id="%d" name="%s"/><wps:cNvSpPr/>' % (i, name) +
                                 sp_pr(x, 0, 540000, 720000, '<a:prstGeom prst="ellipse"><a:avLst/></a:prstGeom>',
                                       SOLID, LINE) + '<wps:bodyPr/></wps:wsp>')
    group = ('<wpg:wgp><wpg:cNvGrpSpPr/><wpg:grpSpPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1440000" cy="720000"/>'
             '<a:chOff x="0" y="0"/><a:chExt cx="1440000" cy="720000"/></a:xfrm></wpg:grpSpPr>' +
             member(62, 0, 'Left eye') + member(63, 900000, 'Right eye') + '</wpg:wgp>')
    group_vml = ('<w:pict><v:group id="Eyes" style="width:113.4pt;height:56.7pt" coordsize="1440,720">'
                 '<v:oval style="position:absolute;left:0;top:0;width:540;height:720" fillcolor="#8fb4e3"/>'
                 '<v:oval style="position:absolute;left:900;top:0;width:540;height:720" fillcolor="#8fb4e3"/>'
                 '</v:group></w:pict>')
    wps = 'http://schemas.microsoft.com/office/word/2010/wordprocessingShape'
    wpg = 'http://schemas.microsoft.com/office/word/2010/wordprocessingGroup'
    pic = ('<pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:nvPicPr>'
           '<pic:cNvPr id="0" name="logo.png"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="rId9"/>'
           '<a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/>'
           '<a:ext cx="1440000" cy="720000"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr>'
           '</pic:pic>')
    body = (para('A text box, a group and a picture, each with its own name.') +
            '<w:p><w:r><mc:AlternateContent><mc:Choice Requires="wps">' +
            frame(61, 'Callout', box, wps, ' title="Note" descr="A boxed note"') +
            '</mc:Choice><mc:Fallback>' + box_vml + '</mc:Fallback></mc:AlternateContent></w:r>'
            '<w:r><mc:AlternateContent><mc:Choice Requires="wpg">' + frame(60, 'Eyes', group, wpg) +
            '</mc:Choice><mc:Fallback>' + group_vml + '</mc:Fallback></mc:AlternateContent></w:r>'
            '<w:r>' + frame(64, 'Company logo', pic, 'http://schemas.openxmlformats.org/drawingml/2006/picture') +
            '</w:r></w:p>' + para('After the drawings.'))
    package('fallbacks.docx', body, media=tiny_png())


def vml_hr():
    """Word's horizontal line: a VML rectangle marked as a rule, 0 wide."""
    rule = ('<w:p><w:r><w:pict><v:rect id="_x0000_i1025" style="width:0;height:1.5pt" o:hralign="center" '
            'o:hrstd="t" o:hr="t" fillcolor="#a0a0a0" stroked="f"/></w:pict></w:r></w:p>')
    package('vml_hr.docx', para('Above the line.') + rule + para('Below the line.'))


if __name__ == '__main__':
    fallbacks()
    vml_hr()
    presets()
    styles()
    canvas()
    group_line()
    watermark()
    wordart()
    wordart_look()
