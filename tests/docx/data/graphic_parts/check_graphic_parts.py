#!/usr/bin/env python3
"""A chart and a SmartArt diagram held as data (chart_and_diagram.json)
through `brivel-cli`:

- `convert` to DOCX says nothing is left out and writes the chart part and
  the diagram's five parts;
- `inspect` of the DOCX gives both back as data, unchanged, with drawn items;
- converting that DOCX again writes the same parts byte for byte;
- `convert` of the JSON file to PDF says nothing is left out: the chart and
  the diagram are drawn from their data, and (with pdftotext) the PDF shows
  the chart's title, series names and categories and the diagram's item
  texts, the same words as the PDF of the DOCX.

With --peers: xmllint accepts every XML part written, python-docx opens the
package, and the PDF LibreOffice makes of it shows the chart's title, series
names and categories and the diagram's item texts (pdftotext); exit 77 when
soffice is missing (xmllint, python-docx or pdftotext missing: that check is
skipped with a message).
Usage: check_graphic_parts.py BRIVEL_CLI [--peers]"""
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
FIXTURE = os.path.join(HERE, 'chart_and_diagram.json')
PARTS = ['word/charts/chart1.xml', 'word/diagrams/data1.xml', 'word/diagrams/layout1.xml',
         'word/diagrams/quickStyle1.xml', 'word/diagrams/colors1.xml', 'word/diagrams/drawing1.xml']
failures = []


def fail(msg):
    failures.append(msg)
    print('FAIL: ' + msg)


def fixture_specs():
    body = json.load(open(FIXTURE, encoding='utf-8'))['body']
    graphics = [o['graphic'] for b in body for o in b.get('objects', []) if o.get('type') == 'graphic']
    return graphics[0]['chart'], graphics[1]['smartArt']


def convert(src, dst):
    run = subprocess.run([CLI, 'convert', src, dst], capture_output=True, text=True)
    if run.returncode != 0:
        fail('convert %s failed: %s' % (os.path.basename(src), run.stderr))
        return False
    if 'left out' in run.stderr or "can't be written" in run.stderr:
        fail('convert %s says: %s' % (os.path.basename(src), run.stderr.strip()))
    return True


def graphics_of(path):
    run = subprocess.run([CLI, 'inspect', path], capture_output=True, text=True)
    if run.returncode != 0:
        fail('inspect failed: %s' % run.stderr)
        return []
    found = []

    def walk(value):
        if isinstance(value, dict):
            if value.get('type') == 'graphic' and 'graphic' in value:
                found.append(value['graphic'])
            for v in value.values():
                walk(v)
        elif isinstance(value, list):
            for v in value:
                walk(v)
    walk(json.loads(run.stdout))
    return found


def check_cli(tmp):
    chart, smart = fixture_specs()
    docx = os.path.join(tmp, 'doc.docx')
    if not convert(FIXTURE, docx):
        return None
    with zipfile.ZipFile(docx) as z:
        names = z.namelist()
        for part in PARTS:
            if part not in names:
                fail('%s is not in the package (%s)' % (part, sorted(n for n in names if n.startswith('word/'))))
        written = {n: z.read(n) for n in PARTS if n in names}
    graphics = graphics_of(docx)
    if len(graphics) != 2:
        fail('inspect shows %d graphics, want 2' % len(graphics))
    else:
        if graphics[0].get('chart') != chart:
            fail('the chart reads back as %s' % graphics[0].get('chart'))
        if graphics[1].get('smartArt') != smart:
            fail('the diagram reads back as %s' % graphics[1].get('smartArt'))
        for g in graphics:
            if not g.get('items'):
                fail('a %s reads back without items' % g.get('kind'))
    again = os.path.join(tmp, 'again.docx')
    if convert(docx, again):
        with zipfile.ZipFile(again) as z:
            for part, data in written.items():
                if part not in z.namelist() or z.read(part) != data:
                    fail('%s is not written again byte for byte' % part)
    return docx


def pdf_words(pdf):
    return subprocess.run(['pdftotext', pdf, '-'], capture_output=True, text=True, check=True).stdout.split()


def wanted_words():
    chart, smart = fixture_specs()
    return chart['title'].split() + [s['name'] for s in chart['series']] + chart['categories'] + \
        [i['text'] for i in smart['items']]


def check_pdf_roads(tmp, docx):
    from_json = os.path.join(tmp, 'from_json.pdf')
    from_docx = os.path.join(tmp, 'from_docx.pdf')
    if not convert(FIXTURE, from_json) or not convert(docx, from_docx):
        return
    if not shutil.which('pdftotext'):
        print('pdftotext is missing: the PDFs are not read')
        return
    json_words, docx_words = pdf_words(from_json), pdf_words(from_docx)
    missing = [w for w in wanted_words() if w not in json_words]
    if missing:
        fail('the PDF of the JSON file lacks %s (it shows %s)' % (missing, json_words))
    if json_words != docx_words:
        fail('the PDFs differ: from JSON %s, from DOCX %s' % (json_words, docx_words))


def check_peers(tmp, docx):
    with zipfile.ZipFile(docx) as z:
        xml_parts = [n for n in z.namelist() if n.endswith('.xml') or n.endswith('.rels')]
        z.extractall(os.path.join(tmp, 'unzipped'))
    if shutil.which('xmllint'):
        for part in xml_parts:
            run = subprocess.run(['xmllint', '--noout', os.path.join(tmp, 'unzipped', part)], capture_output=True,
                                 text=True)
            if run.returncode != 0:
                fail('xmllint refuses %s: %s' % (part, run.stderr.strip()))
    else:
        print('xmllint is missing: the parts are not checked by it')
    # Debian's python-docx sits beside the system's own interpreter.
    python = '/usr/bin/python3' if os.path.exists('/usr/bin/python3') else sys.executable
    probe = subprocess.run([python, '-c', 'import docx, sys; d = docx.Document(sys.argv[1]); '
                            'print(len(d.paragraphs))', docx], capture_output=True, text=True)
    if 'No module named' in probe.stderr:
        print('python-docx is missing: the package is not opened by it')
    elif probe.returncode != 0:
        fail('python-docx does not open the package: %s' % probe.stderr.strip()[-300:])
    if not shutil.which('pdftotext'):
        print('pdftotext is missing: the PDF is not read')
        return
    profile = tempfile.mkdtemp(prefix='lo-')
    try:
        out = os.path.join(tmp, 'lo')
        subprocess.run(['soffice', '--headless', '-env:UserInstallation=file://' + profile, '--convert-to', 'pdf',
                        '--outdir', out, docx], capture_output=True, timeout=300)
        pdf = os.path.join(out, 'doc.pdf')
        if not os.path.exists(pdf):
            fail('LibreOffice made no PDF of the package')
            return
        words = pdf_words(pdf)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    wanted = wanted_words()
    print("LibreOffice's PDF shows: " + ' '.join(words))
    missing = [w for w in wanted if w not in words]
    if missing:
        fail("LibreOffice's PDF lacks %s (it shows %s)" % (missing, words))


def main():
    if PEERS and not shutil.which('soffice'):
        print('SKIP: soffice is missing')
        return 77
    tmp = tempfile.mkdtemp()
    try:
        docx = check_cli(tmp)
        if docx and not PEERS:
            check_pdf_roads(tmp, docx)
        if PEERS and docx:
            check_peers(tmp, docx)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print('%d failures' % len(failures))
    return 1 if failures else 0


sys.exit(main())
