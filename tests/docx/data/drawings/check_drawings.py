#!/usr/bin/env python3
"""Drawings through `brivel-cli convert`: what a save writes back of the
fixtures made by make_fixtures.py.

- every preset shape keeps its "a:prstGeom" (name and adjust values) byte
  for byte, and the outlines the painters do not know are named once when
  the file is drawn;
- gradient, pattern and see-through fills and the dashed outline keep their
  markup, also after a second save;
- a drawing canvas is written inside a choice that requires it, beside a
  VML fallback, and reads back as a canvas;
- the header watermark becomes the document's watermark and is written back
  in the header; VML WordArt is drawn over its box and written back as read,
  with its own gradient, shadow and bend;
- LibreOffice's gradient, see-through fill and own dash (lo_styles.docx,
  made by make_lo_fixture.py, with the markup it wrote in
  lo_styles.values.json) come back byte for byte and are drawn;
- drawings keep their names, and unchanged ones the VML fallback they were
  read with; the VML horizontal line goes back as VML;
- every written XML part is well-formed.

With --peers, LibreOffice opens the saved canvas, WordArt, watermark,
fallback and horizontal-line files (`soffice --convert-to txt`) and finds
the names and text-box words of the saved drawings; exit 77 when it is
missing.
Usage: check_drawings.py BRIVEL_CLI [--peers]"""
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib
import xml.dom.minidom

HERE = os.path.dirname(os.path.abspath(__file__))
CLI = sys.argv[1]
PEERS = '--peers' in sys.argv[2:]
failures = []


def fail(msg):
    failures.append(msg)
    print('FAIL: ' + msg)


def convert(src, dst):
    run = subprocess.run([CLI, 'convert', src, dst], capture_output=True, text=True)
    if run.returncode != 0:
        fail('%s: convert failed: %s' % (os.path.basename(src), run.stderr))
    return run.stderr


def part(path, name):
    with zipfile.ZipFile(path) as z:
        return z.read(name).decode('utf-8')


def well_formed(path):
    with zipfile.ZipFile(path) as z:
        for name in z.namelist():
            if name.endswith('.xml') or name.endswith('.rels'):
                try:
                    xml.dom.minidom.parseString(z.read(name))
                except Exception as e:  # noqa: BLE001 - any parse error is the finding
                    fail('%s: %s is not well-formed: %s' % (os.path.basename(path), name, e))


def elements(text, pattern):
    return re.findall(pattern, text, flags=re.S)


SCALE = 0.5


def near(c, want, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(c, want))


def render(src, png, scale):
    run = subprocess.run([CLI, 'render', src, png, '--scale', str(scale)], capture_output=True, text=True)
    if run.returncode != 0:
        fail('%s: render failed: %s' % (os.path.basename(src), run.stderr))
        return None
    return png_rows(png)


def png_rows(path):
    """The pixels of an 8-bit RGB or RGBA PNG as rows of (r, g, b)."""
    with open(path, 'rb') as f:
        data = f.read()
    pos, idat, width, height, kind = 8, b'', 0, 0, 0
    while pos < len(data):
        n = struct.unpack('>I', data[pos:pos + 4])[0]
        tag, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if tag == b'IHDR':
            width, height, _, kind = struct.unpack('>IIBB', body[:10])
        elif tag == b'IDAT':
            idat += body
    bpp = {2: 3, 6: 4}[kind]
    raw, stride, rows, prev, at = zlib.decompress(idat), width * bpp, [], bytearray(width * bpp), 0
    for _ in range(height):
        kind_of_filter, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if kind_of_filter == 1:
                line[x] = (line[x] + a) & 255
            elif kind_of_filter == 2:
                line[x] = (line[x] + b) & 255
            elif kind_of_filter == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind_of_filter == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, bpp)])
        prev = line
    return rows


tmp = tempfile.mkdtemp()
try:
    out = lambda name: os.path.join(tmp, name)
    src = lambda name: os.path.join(HERE, name)

    # Presets: every prstGeom back byte for byte, in order.
    convert(src('presets.docx'), out('presets.docx'))
    well_formed(out('presets.docx'))
    geom = r'<a:prstGeom .*?</a:prstGeom>|<a:prstGeom [^>]*/>'
    before = elements(part(src('presets.docx'), 'word/document.xml'), geom)
    after = elements(part(out('presets.docx'), 'word/document.xml'), geom)
    if len(before) != 24 or before != after:
        fail('presets: prstGeom changed:\n  %s\n  %s' % ([b for b in before if b not in after],
                                                      [a for a in after if a not in before]))
    err = convert(src('presets.docx'), out('presets.pdf'))
    named = re.search(r"box's outline, their outline not known: (.*)", err)
    if not named or named.group(1).split(', ') != ['can', 'cloud', 'wedgeRectCallout', 'octagon', 'star7', 'donut',
                                                    'plaque']:
        fail('presets: the PDF does not name the shapes drawn as boxes once: %r' % err)

    # Fill and outline markup, through two saves.
    convert(src('shape_styles.docx'), out('styles1.docx'))
    convert(out('styles1.docx'), out('styles2.docx'))
    well_formed(out('styles2.docx'))
    looks = r'<a:gradFill.*?</a:gradFill>|<a:pattFill.*?</a:pattFill>|<a:solidFill><a:srgbClr val="00B050">.*?' \
            r'</a:solidFill>|<a:ln w="38100".*?</a:ln>'
    want = elements(part(src('shape_styles.docx'), 'word/document.xml'), looks)
    got = elements(part(out('styles2.docx'), 'word/document.xml'), looks)
    if len(want) != 4 or want != got:
        fail('shape styles: fills or outline changed:\n  %s\n  %s' % (want, got))

    # The canvas: inside a choice that requires it, with a VML fallback.
    convert(src('canvas.docx'), out('canvas.docx'))
    well_formed(out('canvas.docx'))
    doc = part(out('canvas.docx'), 'word/document.xml')
    m = re.search(r'<mc:AlternateContent><mc:Choice Requires="wpc"><w:drawing>.*?<wpc:wpc>.*?</wpc:wpc>.*?'
                  r'</mc:Choice><mc:Fallback>(<w:pict>.*?</w:pict>)</mc:Fallback>'
                  r'</mc:AlternateContent>', doc, flags=re.S)
    fallback = lambda text: re.search(r'<mc:Fallback>(.*?)</mc:Fallback>', text, flags=re.S).group(1)
    if not m:
        fail('canvas: not written inside mc:AlternateContent with a VML fallback')
    elif m.group(1) != fallback(part(src('canvas.docx'), 'word/document.xml')):
        fail('canvas: the fallback is not the one read: %s' % m.group(1))
    convert(out('canvas.docx'), out('canvas2.docx'))
    if doc.count('<wpc:wpc>') != 1 or part(out('canvas2.docx'), 'word/document.xml').count('<wpc:wpc>') != 1:
        fail('canvas: does not read back as one canvas')

    # The level line of a group is kept as a line.
    convert(src('group_line.docx'), out('group_line.docx'))
    if '<a:prstGeom prst="line"><a:avLst/></a:prstGeom>' not in part(out('group_line.docx'), 'word/document.xml'):
        fail('group line: its line geometry is gone')

    # The watermark: the model's, and written back in the header.
    convert(src('watermark.docx'), out('watermark.docx'))
    well_formed(out('watermark.docx'))
    header = part(out('watermark.docx'), 'word/header1.xml')
    if not re.search(r'<v:shape id="PowerPlusWaterMarkObject1"[^>]*rotation:315[^>]*fillcolor="silver"', header) \
            or 'string="DRAFT"' not in header or '<v:fill opacity=".5"/>' not in header:
        fail('watermark: not written back as read: %s' % header)
    convert(src('watermark.docx'), out('watermark.json'))
    with open(out('watermark.json'), encoding='utf-8') as f:
        wm = json.load(f)['settings']['watermark']
    if wm != {'text': 'DRAFT', 'font': 'DejaVu Sans', 'color': [192, 192, 192], 'diagonal': True,
              'semitransparent': True}:
        fail('watermark: read as %r' % wm)

    # VML WordArt: drawn, its text stretched over the shape's box in the
    # fill colour, and written back as read.
    err = convert(src('vml_wordart.docx'), out('vml_wordart.docx'))
    if 'not shown' in err:
        fail('WordArt: the read says it is not shown: %r' % err)
    pict = elements(part(src('vml_wordart.docx'), 'word/document.xml'), r'<w:pict>.*?</w:pict>')
    if len(pict) != 1 or pict[0] not in part(out('vml_wordart.docx'), 'word/document.xml'):
        fail('WordArt: its markup is not written back as read')
    well_formed(out('vml_wordart.docx'))
    rows = render(src('vml_wordart.docx'), out('vml_wordart.png'), SCALE)
    if rows:
        ink = [(x, y) for y, row in enumerate(rows) for x, c in enumerate(row) if near(c, (0x70, 0x30, 0xA0), 40)]
        # The shape is 283 x 56 points.
        if not ink:
            fail('WordArt: no text in its fill colour is drawn')
        else:
            xs, ys = [x for x, _ in ink], [y for _, y in ink]
            if max(xs) - min(xs) < 0.9 * 283 * SCALE or max(ys) - min(ys) < 0.8 * 56 * SCALE:
                fail('WordArt: the text does not fill its box: %r' % ((min(xs), min(ys), max(xs), max(ys)),))

    # VML WordArt's own look: a gradient from blue at the top to red at the
    # bottom over a grey shadow to the lower right, and an arch bent by its
    # own value (135 degrees in VML, the warp's start angle of 225 degrees),
    # nothing said left out, the markup written back as read.
    err = convert(src('vml_wordart_look.docx'), out('vml_wordart_look.docx'))
    if 'WordArt' in err:
        fail('WordArt look: the read says something is not shown: %r' % err)
    picts = elements(part(src('vml_wordart_look.docx'), 'word/document.xml'), r'<w:pict>.*?</w:pict>')
    saved = part(out('vml_wordart_look.docx'), 'word/document.xml')
    if len(picts) != 2 or any(p not in saved for p in picts):
        fail('WordArt look: its markup is not written back as read')
    convert(src('vml_wordart_look.docx'), out('vml_wordart_look.json'))
    with open(out('vml_wordart_look.json'), encoding='utf-8') as f:
        warps = re.findall(r'"warp": \{\s*"preset": "(\w+)",\s*"adj": \[\s*\[\s*"(\w+)",\s*(-?\d+)', f.read())
    if ('textArchUp', 'adj', '13500000') not in warps:
        fail('WordArt look: the arch keeps no bend of its own: %r' % warps)
    rows = render(src('vml_wordart_look.docx'), out('vml_wordart_look.png'), SCALE)
    if rows:
        def where(test):
            return [(x, y) for y, row in enumerate(rows) for x, c in enumerate(row) if test(c)]
        blue = where(lambda c: c[2] > c[0] + 100 and c[2] > c[1] + 100)
        red = where(lambda c: c[0] > c[2] + 100 and c[0] > c[1] + 100)
        grey = where(lambda c: near(c, (0x80, 0x80, 0x80), 12))
        if not blue or not red:
            fail('WordArt look: the gradient is not drawn (blue %d, red %d pixels)' % (len(blue), len(red)))
        elif sum(y for _, y in blue) / len(blue) >= sum(y for _, y in red) / len(red):
            fail('WordArt look: the gradient does not run from blue at the top to red at the bottom')
        ink = blue + red
        if len(grey) < 50:
            fail('WordArt look: no shadow drawn')
        elif max(x for x, _ in grey) <= max(x for x, _ in ink) or max(y for _, y in grey) <= max(y for _, y in ink):
            fail('WordArt look: the shadow does not reach beyond the text to the lower right')

    # LibreOffice's own drawings (made from lo_styles.fodt): its gradient,
    # see-through fill and dashed outline come back byte for byte through
    # two saves, and are drawn: the gradient runs from red at the top to
    # blue at the bottom, the fill lets the page through, the dash has gaps.
    with open(src('lo_styles.values.json'), encoding='utf-8') as f:
        lo = json.load(f)
    convert(src('lo_styles.docx'), out('lo1.docx'))
    convert(out('lo1.docx'), out('lo2.docx'))
    saved = part(out('lo2.docx'), 'word/document.xml')
    for key in ['gradient', 'seeThrough', 'dashedLine']:
        if not lo[key] or any(v not in saved for v in lo[key]):
            fail('LibreOffice drawings: %s not written back: %s' % (key, lo[key]))
    for name in lo['names']:
        if 'name="%s"' % name not in saved:
            fail('LibreOffice drawings: the name %r is gone' % name)
    rows = render(src('lo_styles.docx'), out('lo_styles.png'), 1)
    if rows:
        def where(test):
            return [(x, y) for y, row in enumerate(rows) for x, c in enumerate(row) if test(c)]
        reds = where(lambda c: c[0] > 180 and c[1] < 60 and c[2] < 90)
        blues = where(lambda c: c[2] > 180 and c[0] < 90 and c[1] < 60)
        if not reds or not blues or sum(y for _, y in reds) / len(reds) >= sum(y for _, y in blues) / len(blues):
            fail('LibreOffice drawings: the gradient ellipse is not drawn red above blue')
        # 00B050 at half opacity over white.
        if len(where(lambda c: near(c, (0x80, 0xD8, 0xA8), 12))) < 100:
            fail('LibreOffice drawings: the see-through rectangle is not drawn see-through')
        # The rectangle's top edge: the reddest row right of the ellipse.
        right = [row[int(len(row) * 0.4):] for row in rows]
        line = [sum(1 for c in row if near(c, (0xC0, 0, 0), 50)) for row in right]
        top = line.index(max(line))
        runs = re.findall(r'1+', ''.join('1' if near(c, (0xC0, 0, 0), 50) else '0' for c in right[top]))
        if len(runs) < 4:
            fail('LibreOffice drawings: the dashed outline is drawn without gaps (%d dashes)' % len(runs))

    # Fallbacks and names: each drawing keeps its name, and the unchanged
    # text box and group keep the VML fallback they were read with.
    convert(src('fallbacks.docx'), out('fallbacks.docx'))
    well_formed(out('fallbacks.docx'))
    doc = part(out('fallbacks.docx'), 'word/document.xml')
    for name in ['Callout', 'Eyes', 'Left eye', 'Right eye', 'Company logo']:
        if 'name="%s"' % name not in doc:
            fail('fallbacks: the name %r is gone' % name)
    if 'title="Note"' not in doc or 'descr="A boxed note"' not in doc:
        fail('fallbacks: title or description lost')
    source = part(src('fallbacks.docx'), 'word/document.xml')
    read_fallbacks = elements(source, r'<mc:Fallback>.*?</mc:Fallback>')
    written = elements(doc, r'<mc:Fallback>.*?</mc:Fallback>')
    # Our text runs say they keep their spaces; nothing else differs.
    written = [f.replace('<w:t xml:space="preserve">', '<w:t>') for f in written]
    if len(read_fallbacks) != 2 or written != read_fallbacks:
        fail('fallbacks: not written back as read:\n  %s\n  %s' % (read_fallbacks, written))
    if elements(doc, r'<mc:Choice Requires="(\w+)">') != ['wps', 'wpg']:
        fail('fallbacks: the choices do not require what they did')

    # The VML horizontal line goes back as the VML it was read as.
    convert(src('vml_hr.docx'), out('vml_hr.docx'))
    well_formed(out('vml_hr.docx'))
    rule = elements(part(src('vml_hr.docx'), 'word/document.xml'), r'<w:pict>.*?</w:pict>')
    doc = part(out('vml_hr.docx'), 'word/document.xml')
    if len(rule) != 1 or rule[0] not in doc or '<w:drawing>' in doc:
        fail('horizontal line: not written back as its VML: %s' % doc)

    if PEERS:
        soffice = shutil.which('soffice')
        if not soffice:
            print('skip: soffice is missing')
            sys.exit(77)
        for name in ['canvas.docx', 'vml_wordart.docx', 'vml_wordart_look.docx', 'watermark.docx', 'fallbacks.docx', 'vml_hr.docx']:
            profile = 'file://' + os.path.join(tmp, 'lo-profile')
            run = subprocess.run([soffice, '--headless', '-env:UserInstallation=' + profile, '--convert-to', 'txt',
                                  '--outdir', os.path.join(tmp, 'lo'), out(name)],
                                 capture_output=True, text=True, timeout=300)
            txt = os.path.join(tmp, 'lo', name.replace('.docx', '.txt'))
            if not os.path.exists(txt):
                fail('LibreOffice cannot open the saved %s: %s' % (name, run.stdout + run.stderr))
        with open(os.path.join(tmp, 'lo', 'canvas.txt'), encoding='utf-8-sig') as f:
            if 'After it.' not in f.read():
                fail('LibreOffice: the text after the canvas is missing')
        # LibreOffice's own file of the saved drawings holds the text box's
        # words and the names of the picture and the group's members.
        profile = 'file://' + os.path.join(tmp, 'lo-profile')
        subprocess.run([soffice, '--headless', '-env:UserInstallation=' + profile, '--convert-to', 'fodt',
                        '--outdir', os.path.join(tmp, 'lo'), out('fallbacks.docx')],
                       capture_output=True, text=True, timeout=300)
        with open(os.path.join(tmp, 'lo', 'fallbacks.fodt'), encoding='utf-8') as f:
            fodt = f.read()
        for want in ['Boxed words', 'After the drawings.', 'draw:name="Company logo"', 'draw:name="Left eye"']:
            if want not in fodt:
                fail('LibreOffice: %r is missing from the saved drawings' % want)
finally:
    shutil.rmtree(tmp, ignore_errors=True)

if failures:
    sys.exit(1)
print('ok')
