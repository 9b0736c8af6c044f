#!/usr/bin/env python3
"""Writes small Word files holding SmartArt diagrams with their drawing
parts, built by hand from the DrawingML schema: plain boxes with text (the
drawing larger than its object), groups with child offsets and extents,
rotated and flipped presets with arrows, a picture fill, a shrunk font and
insets without a text box, and shapes nested eight and nine groups deep.

With --peers it also converts each file with LibreOffice and pdftotext and
writes the words LibreOffice's PDF shows, in order, to lo_words.json.
Run from this folder."""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

EMU = 12700
W = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
     'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
     'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"')
DGM = 'http://schemas.openxmlformats.org/drawingml/2006/diagram'
DSP = 'http://schemas.microsoft.com/office/drawing/2008/diagram'
A = 'http://schemas.openxmlformats.org/drawingml/2006/main'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
PKG_REL = 'http://schemas.openxmlformats.org/package/2006/relationships'
CT = 'application/vnd.openxmlformats-officedocument.drawingml.'


def png(width, height, rgb):
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)
    raw = b''.join(b'\x00' + bytes(rgb) * width for _ in range(height))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))


def e(points):
    return str(int(round(points * EMU)))


STYLE = ('<dsp:style><a:lnRef idx="2"><a:schemeClr val="lt1"/></a:lnRef>'
         '<a:fillRef idx="1"><a:schemeClr val="accent1"/></a:fillRef>'
         '<a:effectRef idx="0"><a:schemeClr val="accent1"/></a:effectRef>'
         '<a:fontRef idx="minor"><a:schemeClr val="lt1"/></a:fontRef></dsp:style>')


def text_body(paras, size=None, body_pr='<a:bodyPr spcFirstLastPara="0" vert="horz" wrap="square" anchor="ctr"/>'):
    rpr = '<a:rPr lang="en-US" sz="%d"/>' % (size * 100) if size else '<a:rPr lang="en-US"/>'
    ps = ''.join('<a:p><a:pPr algn="ctr"/><a:r>%s<a:t>%s</a:t></a:r></a:p>' % (rpr, p) for p in paras)
    return '<dsp:txBody>%s<a:lstStyle/>%s</dsp:txBody>' % (body_pr, ps)


def shape(mid, x, y, w, h, prst='rect', paras=(), size=None, xfrm_attrs='', fill='', tx=True, body_pr=None,
          style=STYLE):
    sp = ('<dsp:sp modelId="{%s}"><dsp:nvSpPr><dsp:cNvPr id="0" name=""/><dsp:cNvSpPr/></dsp:nvSpPr>'
          '<dsp:spPr><a:xfrm%s><a:off x="%s" y="%s"/><a:ext cx="%s" cy="%s"/></a:xfrm>'
          '<a:prstGeom prst="%s"><a:avLst/></a:prstGeom>%s</dsp:spPr>%s'
          % (mid, xfrm_attrs, e(x), e(y), e(w), e(h), prst, fill, style))
    if paras:
        sp += text_body(paras, size, body_pr) if body_pr else text_body(paras, size)
        if tx:
            sp += ('<dsp:txXfrm><a:off x="%s" y="%s"/><a:ext cx="%s" cy="%s"/></dsp:txXfrm>'
                   % (e(x), e(y), e(w), e(h)))
    return sp + '</dsp:sp>'


def group(inner, off, ext, ch_off, ch_ext):
    return ('<dsp:grpSp><dsp:nvGrpSpPr><dsp:cNvPr id="0" name=""/><dsp:cNvGrpSpPr/></dsp:nvGrpSpPr>'
            '<dsp:grpSpPr><a:xfrm><a:off x="%s" y="%s"/><a:ext cx="%s" cy="%s"/>'
            '<a:chOff x="%s" y="%s"/><a:chExt cx="%s" cy="%s"/></a:xfrm></dsp:grpSpPr>%s</dsp:grpSp>'
            % (e(off[0]), e(off[1]), e(ext[0]), e(ext[1]), e(ch_off[0]), e(ch_off[1]), e(ch_ext[0]), e(ch_ext[1]),
               inner))


def plain_group(inner):
    return '<dsp:grpSp><dsp:nvGrpSpPr><dsp:cNvPr id="0" name=""/><dsp:cNvGrpSpPr/></dsp:nvGrpSpPr>%s</dsp:grpSp>' % inner


def data_part(texts):
    pts = ['<dgm:pt modelId="{0}" type="doc"><dgm:prSet/><dgm:spPr/><dgm:t><a:bodyPr/><a:lstStyle/><a:p>'
           '<a:endParaRPr lang="en-US"/></a:p></dgm:t></dgm:pt>']
    cxns = []
    for k, t in enumerate(texts, 1):
        pts.append('<dgm:pt modelId="{%d}"><dgm:prSet/><dgm:spPr/><dgm:t><a:bodyPr/><a:lstStyle/><a:p><a:r>'
                   '<a:rPr lang="en-US"/><a:t>%s</a:t></a:r></a:p></dgm:t></dgm:pt>' % (k, t))
        cxns.append('<dgm:cxn modelId="{c%d}" srcId="{0}" destId="{%d}" srcOrd="%d" destOrd="0"/>' % (k, k, k - 1))
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<dgm:dataModel xmlns:dgm="%s" xmlns:a="%s" xmlns:r="%s"><dgm:ptLst>%s</dgm:ptLst>'
            '<dgm:cxnLst>%s</dgm:cxnLst><dgm:bg/><dgm:whole/><dgm:extLst>'
            '<a:ext uri="http://schemas.microsoft.com/office/drawing/2008/diagram">'
            '<dsp:dataModelExt xmlns:dsp="%s" relId="rId9" minVer="http://schemas.openxmlformats.org/drawingml/2006/diagram"/>'
            '</a:ext></dgm:extLst></dgm:dataModel>' % (DGM, A, R, ''.join(pts), ''.join(cxns), DSP))


def drawing_part(shapes):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<dsp:drawing xmlns:dgm="%s" xmlns:dsp="%s" xmlns:a="%s" xmlns:r="%s"><dsp:spTree>'
            '<dsp:nvGrpSpPr><dsp:cNvPr id="0" name=""/><dsp:cNvGrpSpPr/></dsp:nvGrpSpPr><dsp:grpSpPr/>%s'
            '</dsp:spTree></dsp:drawing>' % (DGM, DSP, A, R, shapes))


LAYOUT = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<dgm:layoutDef xmlns:dgm="%s" xmlns:a="%s" '
          'uniqueId="urn:microsoft.com/office/officeart/2005/8/layout/default"><dgm:layoutNode name="diagram"/>'
          '</dgm:layoutDef>' % (DGM, A))
QUICK = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<dgm:styleDef xmlns:dgm="%s" xmlns:a="%s" '
         'uniqueId="urn:microsoft.com/office/officeart/2005/8/quickstyle/simple1"/>' % (DGM, A))
COLORS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<dgm:colorsDef xmlns:dgm="%s" xmlns:a="%s" '
          'uniqueId="urn:microsoft.com/office/officeart/2005/8/colors/accent1_2"/>' % (DGM, A))


def package(path, before, after, obj_w, obj_h, texts, shapes, media=None):
    frame = ('<w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="%s" cy="%s"/>'
             '<wp:effectExtent l="0" t="0" r="0" b="0"/><wp:docPr id="1" name="Diagram 1"/>'
             '<wp:cNvGraphicFramePr/><a:graphic><a:graphicData uri="%s"><dgm:relIds xmlns:dgm="%s" '
             'r:dm="rId4" r:lo="rId5" r:qs="rId6" r:cs="rId7"/></a:graphicData></a:graphic></wp:inline>'
             '</w:drawing></w:r>' % (e(obj_w), e(obj_h), DGM, DGM))
    body = ('<w:p><w:r><w:t>%s</w:t></w:r></w:p><w:p>%s</w:p><w:p><w:r><w:t>%s</w:t></w:r></w:p>'
            % (before, frame, after))
    doc = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document %s><w:body>%s'
           '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
           'w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr></w:body></w:document>' % (W, body))
    rels = [('rId4', R + '/diagramData', 'diagrams/data1.xml'),
            ('rId5', R + '/diagramLayout', 'diagrams/layout1.xml'),
            ('rId6', R + '/diagramQuickStyle', 'diagrams/quickStyle1.xml'),
            ('rId7', R + '/diagramColors', 'diagrams/colors1.xml'),
            ('rId9', 'http://schemas.microsoft.com/office/2007/relationships/diagramDrawing',
             'diagrams/drawing1.xml')]
    types = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>',
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">',
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>',
             '<Default Extension="xml" ContentType="application/xml"/>',
             '<Default Extension="png" ContentType="image/png"/>',
             '<Override PartName="/word/document.xml" ContentType='
             '"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>',
             '<Override PartName="/word/diagrams/data1.xml" ContentType="%sdiagramData+xml"/>' % CT,
             '<Override PartName="/word/diagrams/layout1.xml" ContentType="%sdiagramLayout+xml"/>' % CT,
             '<Override PartName="/word/diagrams/quickStyle1.xml" ContentType="%sdiagramStyle+xml"/>' % CT,
             '<Override PartName="/word/diagrams/colors1.xml" ContentType="%sdiagramColors+xml"/>' % CT,
             '<Override PartName="/word/diagrams/drawing1.xml" ContentType='
             '"application/vnd.ms-office.drawingml.diagramDrawing+xml"/>',
             '</Types>']
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', ''.join(types))
        z.writestr('_rels/.rels', '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                   '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/officeDocument" '
                   'Target="word/document.xml"/></Relationships>' % (PKG_REL, R))
        z.writestr('word/document.xml', doc)
        z.writestr('word/_rels/document.xml.rels', '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                   '<Relationships xmlns="%s">%s</Relationships>'
                   % (PKG_REL, ''.join('<Relationship Id="%s" Type="%s" Target="%s"/>' % r for r in rels)))
        z.writestr('word/diagrams/data1.xml', data_part(texts))
        z.writestr('word/diagrams/layout1.xml', LAYOUT)
        z.writestr('word/diagrams/quickStyle1.xml', QUICK)
        z.writestr('word/diagrams/colors1.xml', COLORS)
        z.writestr('word/diagrams/drawing1.xml', drawing_part(shapes))
        if media:
            z.writestr('word/diagrams/_rels/drawing1.xml.rels', '<?xml version="1.0" encoding="UTF-8" '
                       'standalone="yes"?>\n<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/image" '
                       'Target="../media/image1.png"/></Relationships>' % (PKG_REL, R))
            z.writestr('word/media/image1.png', media)


FIXTURES = {}


def fixture(name, *args, **kw):
    FIXTURES[name] = (args, kw)
    package(name, *args, **kw)


# Three boxes in a drawing of 820 x 160 pt placed in a 410 x 100 pt object:
# drawn at half size. The last box is a rounded rectangle with 24 pt text.
fixture('boxes.docx', 'Before the boxes', 'After the boxes', 410, 100, ['Plan', 'Build', 'Ship'],
        shape(1, 0, 40, 220, 120, 'rect', ['Plan'], 24) +
        shape(2, 300, 40, 220, 120, 'rect', ['Build'], 24) +
        shape(3, 600, 40, 220, 120, 'roundRect', ['Ship'], 24))

# Groups: the outer one doubles its children and moves them; inside it a
# plain group passes the transform on.
fixture('groups.docx', 'Before the groups', 'After the groups', 400, 200, ['Alpha', 'Beta'],
        group(shape(1, 10, 10, 80, 40, 'rect', ['Alpha'], 10) +
              plain_group(shape(2, 100, 10, 80, 40, 'ellipse', ['Beta'], 10)),
              (20, 20), (360, 160), (10, 10), (180, 80)))

# Rotated and flipped presets, block arrows.
fixture('turned.docx', 'Before the turns', 'After the turns', 440, 200, ['North', 'East', 'South', 'West'],
        shape(1, 10, 50, 120, 60, 'roundRect', ['North'], 14, ' rot="5400000"') +
        shape(2, 160, 20, 100, 60, 'rtTriangle', ['East'], 14, ' flipH="1"', tx=False) +
        shape(3, 280, 20, 140, 60, 'chevron', ['South'], 14) +
        shape(4, 20, 140, 160, 50, 'rightArrow', ['West'], 14) +
        shape(5, 200, 120, 50, 70, 'upArrow') +
        shape(6, 270, 130, 150, 40, 'leftRightArrow', xfrm_attrs=' flipV="1"'))

# A picture fill with its caption.
fixture('picture.docx', 'Before the picture', 'After the picture', 300, 150, ['Photo'],
        shape(1, 20, 20, 200, 100, 'rect', ['Photo'], 16,
              fill='<a:blipFill><a:blip r:embed="rId1"/><a:stretch><a:fillRect/></a:stretch></a:blipFill>'),
        media=png(8, 4, (40, 160, 60)))

# The font shrunk to half, text laid in the box less its insets.
fixture('autofit.docx', 'Before the autofit', 'After the autofit', 300, 120, ['Shrunk'],
        shape(1, 10, 10, 280, 100, 'rect', ['Shrunk words fit here'], 40, tx=False,
              body_pr='<a:bodyPr lIns="25400" tIns="12700" rIns="25400" bIns="12700" anchor="ctr">'
                      '<a:normAutofit fontScale="50000"/></a:bodyPr>'))


def nested(levels, inner):
    for _ in range(levels):
        inner = plain_group(inner)
    return inner


# Shapes eight and nine groups deep: only the first is drawn.
fixture('deep.docx', 'Before the depths', 'After the depths', 300, 120, ['Eight', 'Nine'],
        nested(8, shape(1, 10, 10, 130, 80, 'rect', ['Eight'], 14)) +
        nested(9, shape(2, 160, 10, 130, 80, 'rect', ['Nine'], 14)))


def lo_words(path, profile):
    out = tempfile.mkdtemp()
    try:
        subprocess.run(['soffice', '--headless', '-env:UserInstallation=file://' + profile,
                        '--convert-to', 'pdf', '--outdir', out, path], capture_output=True, check=True, timeout=300)
        pdf = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + '.pdf')
        text = subprocess.run(['pdftotext', '-raw', pdf, '-'], capture_output=True, text=True, check=True).stdout
        return text.split()
    finally:
        shutil.rmtree(out, ignore_errors=True)


if '--peers' in sys.argv[1:]:
    profile = tempfile.mkdtemp(prefix='lo-')
    try:
        words = {name: lo_words(name, profile) for name in FIXTURES}
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    with open('lo_words.json', 'w') as f:
        json.dump(words, f, indent=1, sort_keys=True)
        f.write('\n')
