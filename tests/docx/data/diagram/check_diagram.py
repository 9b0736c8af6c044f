#!/usr/bin/env python3
"""SmartArt diagrams of the fixtures made by make_fixtures.py, through
`brivel-cli`:

- `inspect` shows each diagram's drawing as items: shrunk into its object,
  groups applied, turned presets as paths, the picture, the shrunk font,
  only the shapes at most eight groups deep;
- a save to DOCX writes the drawing part back byte for byte;
- when pdftotext is there, the words of each diagram in our PDF come in the
  order LibreOffice's PDF of the same file shows them (lo_words.json, made
  by make_fixtures.py --peers).

With --peers, LibreOffice converts each fixture now and its words are
compared the same way; exit 77 when soffice or pdftotext is missing.
Usage: check_diagram.py BRIVEL_CLI [--peers]"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
CLI = sys.argv[1]
PEERS = '--peers' in sys.argv[2:]
failures = []


def fail(msg):
    failures.append(msg)
    print('FAIL: ' + msg)


def near(a, b, tol=1e-3):
    return len(a) == len(b) and all(abs(x - y) <= tol for x, y in zip(a, b))


def items_of(name):
    run = subprocess.run([CLI, 'inspect', os.path.join(HERE, name)], capture_output=True, text=True)
    if run.returncode != 0:
        fail('%s: inspect failed: %s' % (name, run.stderr))
        return []
    for block in json.loads(run.stdout)['blocks']:
        for obj in block.get('objects', []):
            if 'graphic' in obj:
                return obj['graphic']['items']
    fail('%s: no graphic' % name)
    return []


def texts(items):
    return [i['text'] for i in items if i['type'] == 'text']


def check_inspect():
    # Drawn at half size: the third box (a rounded rectangle of 220 x 120 pt
    # at (600, 40)) and its 24 pt text, centred in its text box.
    items = items_of('boxes.docx')
    shapes = [i for i in items if i['type'] == 'shape']
    if len(shapes) != 3 or texts(items) != ['Plan', 'Build', 'Ship']:
        fail('boxes: %d shapes, texts %s' % (len(shapes), texts(items)))
    else:
        ship = shapes[2]
        if not near(ship['rect'], [300, 20, 110, 60]) or ship['kind'] != 'roundedRectangle' or \
                ship['fill'] != [21, 96, 130]:
            fail('boxes: the rounded box is %s' % ship)
        line = [i for i in items if i['type'] == 'text'][2]
        if line['size'] != 12 or not near(line['rect'], [300, 42.8, 110, 14.4]) or line['align'] != 'center':
            fail('boxes: the rounded box text is %s' % line)

    items = items_of('turned.docx')
    paths = [i for i in items if i['type'] == 'path']
    if not paths or len(paths[0]['segs']) != 29 or paths[0]['segs'][-1] != 'close':
        fail('turned: the rotated rounded box is not a path of 28 points and a close')
    # Every shape is a path but the unturned right arrow, which has a kind.
    if len(paths) != 5 or [i['kind'] for i in items if i['type'] == 'shape'] != ['arrow']:
        fail('turned: %d paths, want 5 and one arrow' % len(paths))
    if texts(items) != ['North', 'East', 'South', 'West']:
        fail('turned: texts %s' % texts(items))

    items = items_of('groups.docx')
    shapes = [i for i in items if i['type'] == 'shape']
    want = [([20, 20, 160, 80], 'rectangle'), ([200, 20, 160, 80], 'ellipse')]
    if [(s['kind']) for s in shapes] != [w[1] for w in want] or \
            not all(near(s['rect'], w[0]) for s, w in zip(shapes, want)):
        fail('groups: shapes %s' % shapes)

    items = items_of('picture.docx')
    images = [i for i in items if i['type'] == 'image']
    if len(images) != 1 or not near(images[0]['rect'], [20, 20, 200, 100]) or \
            [i for i in items if i['type'] in ('shape', 'path')]:
        fail('picture: items %s' % items)
    # The style's font reference colours the caption (light 1).
    elif texts(items) != ['Photo'] or [i for i in items if i['type'] == 'text'][0]['color'] != [255, 255, 255]:
        fail('picture: caption %s' % items)

    items = items_of('autofit.docx')
    lines = [i for i in items if i['type'] == 'text']
    if len(lines) != 1 or lines[0]['size'] != 20 or not near(lines[0]['rect'][0::2], [12, 276]):
        fail('autofit: lines %s' % lines)

    if texts(items_of('deep.docx')) != ['Eight']:
        fail('deep: texts %s' % texts(items_of('deep.docx')))


def check_kept(tmp):
    for name in ('boxes.docx', 'picture.docx'):
        out = os.path.join(tmp, 'kept-' + name)
        run = subprocess.run([CLI, 'convert', os.path.join(HERE, name), out], capture_output=True, text=True)
        if run.returncode != 0:
            fail('%s: convert to docx failed: %s' % (name, run.stderr))
            continue
        with zipfile.ZipFile(os.path.join(HERE, name)) as a, zipfile.ZipFile(out) as b:
            drawing = [n for n in b.namelist() if n.startswith('word/diagrams/') and 'drawing' in n
                       and n.endswith('.xml')]
            if len(drawing) != 1 or b.read(drawing[0]) != a.read('word/diagrams/drawing1.xml'):
                fail('%s: the drawing part is not written back as read (%s)' % (name, drawing))


def pdf_words(pdf):
    return subprocess.run(['pdftotext', '-raw', pdf, '-'], capture_output=True, text=True, check=True).stdout.split()


def diagram_words(words):
    # The words of the paragraphs around each diagram are left out: the two
    # programs put them in different places of the text stream.
    return [w for w in words if w[0].isupper() and w not in ('Before', 'After')]


def check_order(name, ours, theirs, who):
    mine, peer = diagram_words(ours), diagram_words(theirs)
    it = iter(mine)
    if not all(w in it for w in peer):
        fail('%s: %s shows %s, we show %s' % (name, who, peer, mine))


def check_pdf(tmp, lo):
    for name in sorted(lo):
        pdf = os.path.join(tmp, name + '.pdf')
        run = subprocess.run([CLI, 'convert', os.path.join(HERE, name), pdf], capture_output=True, text=True)
        if run.returncode != 0:
            fail('%s: convert to pdf failed: %s' % (name, run.stderr))
            continue
        check_order(name, pdf_words(pdf), lo[name], 'LibreOffice')


def live_lo(tmp):
    profile = tempfile.mkdtemp(prefix='lo-')
    words = {}
    try:
        for name in sorted(json.load(open(os.path.join(HERE, 'lo_words.json')))):
            out = os.path.join(tmp, 'lo')
            os.makedirs(out, exist_ok=True)
            subprocess.run(['soffice', '--headless', '-env:UserInstallation=file://' + profile, '--convert-to', 'pdf',
                            '--outdir', out, os.path.join(HERE, name)], capture_output=True, timeout=300)
            pdf = os.path.join(out, os.path.splitext(name)[0] + '.pdf')
            if not os.path.exists(pdf):
                fail('%s: LibreOffice made no PDF' % name)
                continue
            words[name] = pdf_words(pdf)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    return words


def main():
    if PEERS and (not shutil.which('soffice') or not shutil.which('pdftotext')):
        print('SKIP: soffice or pdftotext is missing')
        return 77
    tmp = tempfile.mkdtemp()
    try:
        if PEERS:
            check_pdf(tmp, live_lo(tmp))
        else:
            check_inspect()
            check_kept(tmp)
            if shutil.which('pdftotext'):
                check_pdf(tmp, json.load(open(os.path.join(HERE, 'lo_words.json'))))
            else:
                print('pdftotext is missing: the PDF words are not compared')
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print('%d failures' % len(failures))
    return 1 if failures else 0


sys.exit(main())
