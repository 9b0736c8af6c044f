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
  in the header; VML WordArt is kept and said;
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
import subprocess
import sys
import tempfile
import zipfile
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

    # VML WordArt: kept, and said.
    err = convert(src('vml_wordart.docx'), out('vml_wordart.docx'))
    if 'VML drawing (such as WordArt) is kept for the save but not shown' not in err:
        fail('WordArt: the read does not say what it does not show: %r' % err)
    if 'string="Legacy WordArt"' not in part(out('vml_wordart.docx'), 'word/document.xml'):
        fail('WordArt: its markup is gone')
    well_formed(out('vml_wordart.docx'))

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
        for name in ['canvas.docx', 'vml_wordart.docx', 'watermark.docx', 'fallbacks.docx', 'vml_hr.docx']:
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
