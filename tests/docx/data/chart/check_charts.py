#!/usr/bin/env python3
"""Charts of the fixtures made by make_fixtures.py, through `brivel-cli`:

- `inspect` of the column chart (2 series x 3 categories) shows 6 filled
  bars whose heights keep the ratios of the values, the title, both legend
  names and the three category labels as text items;
- when pdftotext is there, our PDF of each fixture shows the words of
  LibreOffice's PDF of the same file (its title and legend names, in
  LibreOffice's order, lo_words.json) and the category labels.

With --peers, LibreOffice converts each fixture now and its words are
compared the same way; exit 77 when soffice or pdftotext is missing.
Usage: check_charts.py BRIVEL_CLI [--peers]"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CLI = sys.argv[1]
PEERS = '--peers' in sys.argv[2:]
failures = []

# The category or X axis labels our PDF shows, in order.
LABELS = {
    'columns': ['Q1', 'Q2', 'Q3'],
    'stacked': ['Q1', 'Q2', 'Q3'],
    'percent': ['0%', '20%', '40%', '60%', '80%', '100%', 'Q1', 'Q2', 'Q3'],
    'bars': ['East', 'West', 'Central'],
    'line': ['Mon', 'Tue', 'Wed', 'Thu'],
    'area': ['Jan', 'Feb', 'Mar'],
    'scatter': ['150', '160', '170', '180'],
    'pie': [],
    'doughnut': [],
    'dates': ['1-Jan-24', '2-Jan-24', '3-Jan-24'],
}


def fail(msg):
    failures.append(msg)
    print('FAIL: ' + msg)


def graphic_items(name):
    run = subprocess.run([CLI, 'inspect', os.path.join(HERE, name + '.docx')], capture_output=True, text=True)
    if run.returncode != 0:
        fail('%s: inspect failed: %s' % (name, run.stderr))
        return []
    for block in json.loads(run.stdout)['blocks']:
        for obj in block.get('objects', []):
            if 'graphic' in obj:
                return obj['graphic']['items']
    fail('%s: no graphic' % name)
    return []


def check_inspect():
    items = graphic_items('columns')
    bars = [i for i in items if i['type'] == 'path' and i.get('fill')]
    if len(bars) != 6:
        fail('columns: %d filled paths, not 6' % len(bars))
        return
    # Series by series: North 12, 30, 21, then South 8, 16, 24; all from
    # one baseline, so heights keep the ratios of the values.
    heights = [i['segs'][2]['line'][1] - i['segs'][0]['move'][1] for i in bars]
    values = [12, 30, 21, 8, 16, 24]
    for h, v in zip(heights, values):
        if abs(h / heights[0] - v / values[0]) > 1e-3:
            fail('columns: bar heights %s do not keep the ratios of %s' % (heights, values))
            break
    texts = [i['text'] for i in items if i['type'] == 'text']
    for want in ['Regional sales', 'North', 'South', 'Q1', 'Q2', 'Q3']:
        if want not in texts:
            fail('columns: no text item %r in %s' % (want, texts))
    title = [i for i in items if i['type'] == 'text' and i['text'] == 'Regional sales']
    if title and not title[0]['bold']:
        fail('columns: the title is not bold')


def pdf_words(pdf):
    return subprocess.run(['pdftotext', '-raw', pdf, '-'], capture_output=True, text=True, check=True).stdout.split()


def in_order(want, words):
    at = 0
    for w in want:
        try:
            at = words.index(w, at) + 1
        except ValueError:
            return False
    return True


def check_pdf(tmp, lo, who):
    for name in sorted(LABELS):
        pdf = os.path.join(tmp, name + '.pdf')
        run = subprocess.run([CLI, 'convert', os.path.join(HERE, name + '.docx'), pdf], capture_output=True, text=True)
        if run.returncode != 0:
            fail('%s: convert failed: %s' % (name, run.stderr))
            continue
        if 'chart' in run.stderr:
            fail('%s: %s' % (name, run.stderr.strip()))
        ours = pdf_words(pdf)
        if not in_order(lo[name], ours):
            fail('%s: %s shows %s, ours %s' % (name, who, lo[name], ours))
        if not in_order(LABELS[name], ours):
            fail('%s: labels %s missing from %s' % (name, LABELS[name], ours))


def live_lo(tmp):
    out = os.path.join(tmp, 'lo')
    profile = os.path.join(tmp, 'profile')
    words = {}
    for name in sorted(LABELS):
        subprocess.run(['soffice', '-env:UserInstallation=file://' + profile, '--headless', '--convert-to', 'pdf',
                        '--outdir', out, os.path.join(HERE, name + '.docx')],
                       capture_output=True, check=True, timeout=300)
        words[name] = pdf_words(os.path.join(out, name + '.pdf'))
    return words


def main():
    if PEERS and (not shutil.which('soffice') or not shutil.which('pdftotext')):
        print('SKIP: soffice or pdftotext is missing')
        return 77
    with tempfile.TemporaryDirectory() as tmp:
        if PEERS:
            check_pdf(tmp, live_lo(tmp), 'LibreOffice')
        else:
            check_inspect()
            if shutil.which('pdftotext'):
                check_pdf(tmp, json.load(open(os.path.join(HERE, 'lo_words.json'))), 'LibreOffice (committed)')
            else:
                print('pdftotext is missing: the PDF words are not compared')
    if failures:
        return 1
    print('ok')
    return 0


sys.exit(main())
