#!/usr/bin/env python3
"""The watermark on every page of a saved Word file: watermark_sections.docx
(see make_fixture.py: a title page, odd and even pages, a second section,
an even-page header missing) gets a blue "SECRETWM" watermark through
`brivel-cli run`; that saved file, opened again, gets it changed to a red
"CHANGEDWM"; that one, opened again, has it removed.

Always: each run succeeds without saying the watermark was left out; every
XML part of each saved package parses with Python's expat; every header a
page of the file shows (by the file's own section properties, as Word and
LibreOffice choose them) holds exactly one watermark shape with the text,
none after the removal; no two shapes share an id; the saved markup is what
the peers were given when peer_values.json was made; and in the committed
readings LibreOffice's PDF shows the watermark on the same pages as our own
PDF of the same file (all of them, none after the removal), under the same
header text.

With --peers: LibreOffice's PDF and ours are read again (pdftotext for the
header line of each page, pdftoppm for the watermark's colour in the middle
of each page) and must equal the committed readings (exit 77 when a peer is
missing). With --write: remakes peer_values.json (needs the peers); check
the new values by eye before committing them.
Usage: check_watermark_pages.py BRIVEL_CLI [--peers | --write]"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
CLI = sys.argv[1]
PEERS = '--peers' in sys.argv[2:]
WRITE = '--write' in sys.argv[2:]
VALUES = os.path.join(HERE, 'peer_values.json')
FIXTURE = os.path.join(HERE, 'watermark_sections.docx')
failures = []

# (step, command, the watermark text after it, its colour test).
STEPS = [
    ('add', 'design.watermark={"text":"SECRETWM","color":"0000FF"}', 'SECRETWM', 'blue'),
    ('change', 'design.watermark={"text":"CHANGEDWM","color":"FF0000"}', 'CHANGEDWM', 'red'),
    ('remove', 'design.watermark={"remove":true}', None, None),
]

W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'
R = '{http://schemas.openxmlformats.org/officeDocument/2006/relationships}'
PKG = '{http://schemas.openxmlformats.org/package/2006/relationships}'
SHAPE = re.compile(r'<v:shape id="(PowerPlusWaterMarkObject[^"]*)"[^>]*?o:spid="([^"]*)".*?string="([^"]*)"', re.S)


def fail(msg):
    failures.append(msg)
    print('FAIL: ' + msg)


def check(what, got, want):
    if got != want:
        fail('%s: got %r, want %r' % (what, got, want))


def expat_errors(docx):
    errors = []
    with zipfile.ZipFile(docx) as z:
        for name in z.namelist():
            if name.endswith(('.xml', '.rels', '.vml')):
                try:
                    ET.fromstring(z.read(name))
                except ET.ParseError as e:
                    errors.append('%s: %s' % (name, e))
    return errors


def shown_headers(docx):
    """The header part each kind of page of each section shows, as Word
    chooses it: a section without a reference of a kind takes the previous
    section's; the first page of a section with a title page shows the
    first-page header, even pages the even-page one when the settings ask
    for odd and even headers. A list of (section, page kind, part or None)."""
    with zipfile.ZipFile(docx) as z:
        doc = ET.fromstring(z.read('word/document.xml'))
        rels = ET.fromstring(z.read('word/_rels/document.xml.rels'))
        settings = ET.fromstring(z.read('word/settings.xml')) if 'word/settings.xml' in z.namelist() else None
    targets = {r.get('Id'): 'word/' + r.get('Target') for r in rels.iter(PKG + 'Relationship')}
    even_odd = settings is not None and settings.find(W + 'evenAndOddHeaders') is not None
    carried = {}
    out = []
    for n, sect in enumerate(doc.iter(W + 'sectPr')):
        for ref in sect.findall(W + 'headerReference'):
            carried[ref.get(W + 'type')] = targets.get(ref.get(R + 'id'))
        kinds = ['default']
        if sect.find(W + 'titlePg') is not None:
            kinds.append('first')
        if even_odd:
            kinds.append('even')
        out += [(n, kind, carried.get(kind)) for kind in kinds]
    return out


def ours(docx):
    """The markup the peers read: the watermark shapes of each header part
    and the header references."""
    out = {'shapes': {}, 'references': []}
    with zipfile.ZipFile(docx) as z:
        for name in sorted(z.namelist()):
            if re.fullmatch(r'word/header\d+\.xml', name):
                xml = z.read(name).decode('utf-8')
                out['shapes'][name] = re.findall(r'<v:shape id="PowerPlusWaterMarkObject.*?</v:shape>', xml, re.S)
        out['references'] = re.findall(r'<w:headerReference [^>]*>', z.read('word/document.xml').decode('utf-8'))
    return out


def check_shapes(step, docx, text):
    shapes = {}
    with zipfile.ZipFile(docx) as z:
        for name in z.namelist():
            if re.fullmatch(r'word/header\d+\.xml', name):
                shapes[name] = SHAPE.findall(z.read(name).decode('utf-8'))
    for section, kind, part in shown_headers(docx):
        where = '%s: section %d %s header' % (step, section + 1, kind)
        if text is None:
            check(where + ' watermark shapes', shapes.get(part, []) if part else [], [])
            continue
        check(where + ' exists', part is not None, True)
        check(where + ' watermark texts', [s[2] for s in shapes.get(part, [])], [text])
    all_shapes = [s for found in shapes.values() for s in found]
    check(step + ': shape ids are distinct', len({s[0] for s in all_shapes}), len(all_shapes))
    check(step + ': shape spids are distinct', len({s[1] for s in all_shapes}), len(all_shapes))


def is_blue(p):
    return p[2] > 200 and p[2] - p[0] > 60 and p[2] - p[1] > 60


def is_red(p):
    return p[0] > 200 and p[0] - p[1] > 60 and p[0] - p[2] > 60


def page_readings(pdf, tmp):
    """Per page: its first line of text (the header) and the per mille of
    the pixels of its middle third (each way) that are blue and that are
    red."""
    info = subprocess.run(['pdfinfo', pdf], capture_output=True, text=True).stdout
    pages = int(re.search(r'Pages:\s+(\d+)', info).group(1))
    out = []
    for page in range(1, pages + 1):
        text = subprocess.run(['pdftotext', '-layout', '-f', str(page), '-l', str(page), pdf, '-'],
                              capture_output=True, text=True).stdout
        first = next((line.strip() for line in text.splitlines() if line.strip()), '')
        base = os.path.join(tmp, 'page')
        subprocess.run(['pdftoppm', '-r', '24', '-f', str(page), '-l', str(page), pdf, base], capture_output=True)
        found = [n for n in os.listdir(tmp) if n.startswith('page') and n.endswith('.ppm')]
        share = {'blue': None, 'red': None}
        if found:
            path = os.path.join(tmp, found[0])
            with open(path, 'rb') as f:
                data = f.read()
            os.remove(path)
            fields = re.match(rb'P6\s+(\d+)\s+(\d+)\s+(\d+)\s', data)
            w, h = int(fields.group(1)), int(fields.group(2))
            pixels = data[fields.end():]
            box = [tuple(pixels[(y * w + x) * 3:(y * w + x) * 3 + 3])
                   for y in range(h // 3, 2 * h // 3) for x in range(w // 3, 2 * w // 3)]
            share = {'blue': round(1000 * sum(1 for p in box if is_blue(p)) / max(len(box), 1)),
                     'red': round(1000 * sum(1 for p in box if is_red(p)) / max(len(box), 1))}
        out.append({'header line': first, 'blue per mille': share['blue'], 'red per mille': share['red']})
    return out


def libreoffice_pdf(docx, tmp):
    outdir = os.path.join(tmp, 'lo')
    profile = 'file://' + os.path.join(tmp, 'lo-profile')
    subprocess.run(['soffice', '-env:UserInstallation=' + profile, '--headless', '--convert-to', 'pdf',
                    '--outdir', outdir, docx], capture_output=True, timeout=300)
    pdf = os.path.join(outdir, os.path.splitext(os.path.basename(docx))[0] + '.pdf')
    return pdf if os.path.exists(pdf) else None


def our_pdf(docx, tmp):
    pdf = os.path.join(tmp, os.path.splitext(os.path.basename(docx))[0] + '.brivel.pdf')
    subprocess.run([CLI, 'convert', docx, pdf], capture_output=True)
    return pdf if os.path.exists(pdf) else None


def readings(docx, tmp):
    out = {}
    for who, make in (('libreoffice', libreoffice_pdf), ('brivel', our_pdf)):
        pdf = make(docx, tmp)
        if pdf is None:
            fail('%s wrote no PDF of %s' % (who, os.path.basename(docx)))
            out[who] = []
        else:
            out[who] = page_readings(pdf, tmp)
    return out


def shows(reading, colour):
    """Whether a page reading shows a watermark of the colour (none: any)."""
    keys = [colour + ' per mille'] if colour else ['blue per mille', 'red per mille']
    return any((reading.get(k) or 0) >= 20 for k in keys)


def check_readings(step, colour, got):
    lo, us = got.get('libreoffice', []), got.get('brivel', [])
    check(step + ': page count, LibreOffice and ours', len(lo), len(us))
    for n, (a, b) in enumerate(zip(lo, us)):
        where = '%s: page %d' % (step, n + 1)
        check(where + ' header line, LibreOffice and ours', a['header line'], b['header line'])
        check(where + ' watermark shown, LibreOffice and ours', shows(a, colour), shows(b, colour))
        check(where + ' watermark shown', shows(a, colour), colour is not None)


def main():
    if PEERS or WRITE:
        for peer in ('soffice', 'pdftoppm', 'pdftotext', 'pdfinfo'):
            if not shutil.which(peer):
                print('skip: %s is not installed: the peer readings are not checked' % peer)
                return 77
    tmp = tempfile.mkdtemp()
    try:
        source = FIXTURE
        saved = {}
        markup = {}
        for step, command, text, colour in STEPS:
            out = os.path.join(tmp, step + '.docx')
            run = subprocess.run([CLI, 'run', '--file', source, '--cmd', command, '--save', out],
                                 capture_output=True, text=True)
            check(step + ' exit code', run.returncode, 0)
            check(step + ' says the watermark is left out', 'watermark' in run.stderr, False)
            if not os.path.exists(out):
                fail(step + ': no saved file')
                return 1
            check(step + ' parts expat refuses', expat_errors(out), [])
            check_shapes(step, out, text)
            saved[step] = out
            markup[step] = ours(out)
            source = out
        if WRITE:
            values = {'ours': markup, 'pages': {step: readings(path, tmp) for step, path in saved.items()}}
            with open(VALUES, 'w') as f:
                json.dump(values, f, indent=1, ensure_ascii=False)
                f.write('\n')
            print(json.dumps(values['pages'], indent=1, ensure_ascii=False))
        with open(VALUES) as f:
            values = json.load(f)
        for step, _, _, colour in STEPS:
            check(step + ' saved markup', markup[step], values['ours'][step])
            check_readings(step + ' (committed)', colour, values['pages'][step])
            if PEERS:
                today = readings(saved[step], tmp)
                check_readings(step + ' (today)', colour, today)
                for who in ('libreoffice', 'brivel'):
                    check('%s %s header lines today' % (step, who),
                          [r['header line'] for r in today.get(who, [])],
                          [r['header line'] for r in values['pages'][step][who]])
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if failures:
        print('%d failure(s)' % len(failures))
        return 1
    print('ok')
    return 0


if __name__ == '__main__':
    sys.exit(main())
