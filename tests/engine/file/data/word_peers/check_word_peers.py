#!/usr/bin/env python3
"""Watermarks and a pen-drawn table saved as Word through `brivel-cli run`,
against what LibreOffice and python-docx make of the saved files.

Cases (files from the repository):
- changed: the watermark of tests/docx/data/repro/watermark.docx becomes
  "CHANGED" in red;
- added: examples/handbook.docx (made by pandoc: no header, no "TableGrid")
  gets a blue "DRAFT" watermark;
- pen: a 200 x 60 pt table drawn with the pen on the first page of
  examples/handbook.docx.

Always: the run succeeds without saying the watermark was left out, every
XML part of each saved package parses with Python's expat, and the saved
markup is what the peers were given when peer_values.json was made; the
committed peer values show LibreOffice's header shape holding the watermark
text, the watermark's colour covering part of the middle of LibreOffice's
PDF page, the pen table's four borders in that PDF (a 200 pt wide box),
and python-docx opening each file.

With --peers: LibreOffice and python-docx read today's saved files again
as peer_values.json records (exit 77 when one is missing).
With --write: remakes peer_values.json (needs both peers); check the new
values by eye before committing them.
Usage: check_word_peers.py BRIVEL_CLI [--peers | --write]"""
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
ROOT = os.path.normpath(os.path.join(HERE, '..', '..', '..', '..', '..'))
CLI = sys.argv[1]
PEERS = '--peers' in sys.argv[2:]
WRITE = '--write' in sys.argv[2:]
VALUES = os.path.join(HERE, 'peer_values.json')
failures = []

# The pen stroke, in page points on the first page: it starts on the body
# text below the title, outside any table.
PEN = {'page': 0, 'x0': 100, 'y0': 210, 'x1': 300, 'y1': 270}

CASES = [
    ('changed', 'tests/docx/data/repro/watermark.docx',
     ['design.watermark={"text":"CHANGED","color":"FF0000"}']),
    ('added', 'examples/handbook.docx', ['design.watermark={"text":"DRAFT","color":"0000FF"}']),
    ('pen', 'examples/handbook.docx', ['table.draw=' + json.dumps(PEN, separators=(',', ':'))]),
]

ODF = {
    'draw': 'urn:oasis:names:tc:opendocument:xmlns:drawing:1.0',
    'style': 'urn:oasis:names:tc:opendocument:xmlns:style:1.0',
    'text': 'urn:oasis:names:tc:opendocument:xmlns:text:1.0',
}


def fail(msg):
    failures.append(msg)
    print('FAIL: ' + msg)


def check(what, got, want):
    if got != want:
        fail('%s: got %r, want %r' % (what, got, want))


def ours(docx):
    """The markup of the saved package that the peers read: the watermark
    shapes of the headers, the header references, the grid style and the
    properties of the tables."""
    out = {'shapes': [], 'references': [], 'grid style': [], 'tables': []}
    with zipfile.ZipFile(docx) as z:
        for name in sorted(z.namelist()):
            if not re.fullmatch(r'word/header\d+\.xml', name):
                continue
            xml = z.read(name).decode('utf-8')
            out['shapes'] += [name + ': ' + s for s in
                              re.findall(r'<v:shape id="PowerPlusWaterMarkObject.*?</v:shape>', xml, flags=re.S)]
        main = z.read('word/document.xml').decode('utf-8')
        out['references'] = re.findall(r'<w:headerReference [^>]*>', main)
        out['tables'] = re.findall(r'<w:tblPr>.*?</w:tblPr>', main, flags=re.S)
        styles = z.read('word/styles.xml').decode('utf-8')
        out['grid style'] = re.findall(r'<w:style [^>]*w:styleId="TableGrid".*?</w:style>', styles, flags=re.S)
    return out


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


def ppm(path):
    """(width, height, rows of (r, g, b)) of a binary PPM file."""
    with open(path, 'rb') as f:
        data = f.read()
    fields = re.match(rb'P6\s+(\d+)\s+(\d+)\s+(\d+)\s', data)
    w, h = int(fields.group(1)), int(fields.group(2))
    pixels = data[fields.end():]
    rows = [[tuple(pixels[(y * w + x) * 3:(y * w + x) * 3 + 3]) for x in range(w)] for y in range(h)]
    return w, h, rows


def page_raster(pdf, tmp, dpi):
    base = os.path.join(tmp, 'page')
    subprocess.run(['pdftoppm', '-r', str(dpi), '-f', '1', '-l', '1', pdf, base], capture_output=True)
    found = [n for n in os.listdir(tmp) if n.startswith('page') and n.endswith('.ppm')]
    if not found:
        return None
    path = os.path.join(tmp, found[0])
    raster = ppm(path)
    os.remove(path)
    return raster


def colour_share(raster, test):
    """Per mille of the pixels of the page's middle third (each way) that
    pass `test`."""
    w, h, rows = raster
    box = [rows[y][x] for y in range(h // 3, 2 * h // 3) for x in range(w // 3, 2 * w // 3)]
    return round(1000 * sum(1 for p in box if test(p)) / max(len(box), 1))


# The watermark is half transparent: red over white shows as (255, 127, 127).
def is_red(p):
    return p[0] > 200 and p[0] - p[1] > 60 and p[0] - p[2] > 60


def is_blue(p):
    return p[2] > 200 and p[2] - p[0] > 60 and p[2] - p[1] > 60


def lines(raster, dpi, length):
    """The dark straight lines of at least `length` points, in points:
    horizontal ones as [y, x0, x1], vertical ones as [x, y0, y1]."""
    w, h, rows = raster
    scale = 72.0 / dpi
    dark = [[sum(p) < 3 * 150 for p in row] for row in rows]
    need = int(length / scale)

    def runs(get, n, m):
        found = []
        for i in range(n):
            j = 0
            while j < m:
                if get(i, j):
                    k = j
                    while k < m and get(i, k):
                        k += 1
                    if k - j >= need:
                        found.append((i, j, k))
                    j = k
                else:
                    j += 1
        # Neighbouring rows of one drawn line become one line.
        merged = []
        for i, a, b in found:
            if merged and i - merged[-1][3] <= 1 and abs(a - merged[-1][1]) <= 2 and abs(b - merged[-1][2]) <= 2:
                merged[-1][3] = i
            else:
                merged.append([i, a, b, i])
        return [[round((i0 + i1 + 1) / 2 * scale, 1), round(a * scale, 1), round(b * scale, 1)]
                for i0, a, b, i1 in merged]

    horizontal = runs(lambda y, x: dark[y][x], h, w)
    vertical = runs(lambda x, y: dark[y][x], w, h)
    return horizontal, vertical


def pen_box(horizontal, vertical):
    """The table's four borders: two horizontal lines of the same extent and
    two vertical lines at their ends spanning the gap between them."""
    for top in horizontal:
        for bottom in horizontal:
            if bottom[0] <= top[0] + 4 or abs(bottom[1] - top[1]) > 2 or abs(bottom[2] - top[2]) > 2:
                continue
            sides = [v for v in vertical if min(abs(v[0] - top[1]), abs(v[0] - top[2])) <= 2 and
                     v[1] <= top[0] + 2 and v[2] >= bottom[0] - 2]
            if len(sides) == 2:
                return {'top': top[0], 'bottom': bottom[0], 'left': sides[0][0], 'right': sides[1][0]}
    return None


def header_shapes(fodt):
    """(name, text) of every drawing shape in the page styles' headers of
    LibreOffice's flat ODT."""
    root = ET.parse(fodt).getroot()
    out = []
    for header in root.iter('{%s}header' % ODF['style']):
        for shape in header.iter('{%s}custom-shape' % ODF['draw']):
            text = ''.join(''.join(p.itertext()) for p in shape.findall('text:p', ODF))
            out.append([shape.get('{%s}name' % ODF['draw'], ''), text])
    return out


def libreoffice(case, docx, tmp):
    outdir = os.path.join(tmp, 'lo-' + case)
    profile = 'file://' + os.path.join(tmp, 'lo-profile')
    for kind in ('pdf', 'fodt'):
        subprocess.run(['soffice', '-env:UserInstallation=' + profile, '--headless', '--convert-to', kind,
                        '--outdir', outdir, docx], capture_output=True, timeout=300)
    stem = os.path.join(outdir, os.path.splitext(os.path.basename(docx))[0])
    if not os.path.exists(stem + '.pdf') or not os.path.exists(stem + '.fodt'):
        fail('LibreOffice wrote no PDF or flat ODT of ' + case)
        return {}
    out = {'header shapes': header_shapes(stem + '.fodt')}
    if case == 'pen':
        raster = page_raster(stem + '.pdf', outdir, 144)
        horizontal, vertical = lines(raster, 144, 50) if raster else ([], [])
        out['borders'] = pen_box(horizontal, vertical)
    else:
        raster = page_raster(stem + '.pdf', outdir, 36)
        out['colour per mille'] = colour_share(raster, is_red if case == 'changed' else is_blue) if raster else None
    return out


PYTHON_DOCX_READ = """
import json, sys
import docx
try:
    d = docx.Document(sys.argv[1])
    header = d.sections[0].header
    out = {'header linked to previous': header.is_linked_to_previous,
           'header has watermark': 'PowerPlusWaterMarkObject' in header._element.xml,
           'tables': len(d.tables)}
except Exception as e:  # what it refuses a broken package with
    out = {'error': str(e)}
print(json.dumps(out))
"""


def python_with_docx():
    """An interpreter that has python-docx (the system's one may, where
    this one does not)."""
    for python in (sys.executable, shutil.which('python3'), '/usr/bin/python3'):
        if python and subprocess.run([python, '-c', 'import docx'], capture_output=True).returncode == 0:
            return python
    return None


def python_docx(docx):
    """What python-docx reads: the first section's default header, linked
    to the previous one or not, whether its XML holds the watermark, and
    the number of tables."""
    run = subprocess.run([python_with_docx(), '-c', PYTHON_DOCX_READ, docx], capture_output=True, text=True)
    return json.loads(run.stdout) if run.returncode == 0 else {'error': run.stderr.strip()}


def main():
    if PEERS or WRITE:
        for peer in ('soffice', 'pdftoppm'):
            if not shutil.which(peer):
                print('skip: %s is not installed: the peer readings are not checked' % peer)
                return 77
        if not python_with_docx():
            print('skip: python-docx is not installed: the peer readings are not checked')
            return 77
    tmp = tempfile.mkdtemp()
    try:
        saved = {}
        markup = {}
        for case, source, commands in CASES:
            out = os.path.join(tmp, case + '.docx')
            args = [CLI, 'run', '--file', os.path.join(ROOT, source)]
            for command in commands:
                args += ['--cmd', command]
            run = subprocess.run(args + ['--save', out], capture_output=True, text=True)
            check(case + ' exit code', run.returncode, 0)
            check(case + ' says the watermark is left out', 'watermark' in run.stderr, False)
            if not os.path.exists(out):
                fail(case + ': no saved file')
                continue
            check(case + ' parts expat refuses', expat_errors(out), [])
            saved[case] = out
            markup[case] = ours(out)
        if len(saved) != len(CASES):
            return 1
        if WRITE:
            values = {'ours': markup,
                      'libreoffice': {case: libreoffice(case, path, tmp) for case, path in saved.items()},
                      'python-docx': {case: python_docx(path) for case, path in saved.items()}}
            with open(VALUES, 'w') as f:
                json.dump(values, f, indent=1, ensure_ascii=False)
                f.write('\n')
            print(json.dumps({k: v for k, v in values.items() if k != 'ours'}, indent=1, ensure_ascii=False))
        with open(VALUES) as f:
            values = json.load(f)
        # What the peers were given is what we write today.
        for case in saved:
            check(case + ' saved markup', markup[case], values['ours'][case])
        # What they read from it.
        lo = values['libreoffice']
        check('LibreOffice changed header shapes', lo['changed']['header shapes'],
              [['PowerPlusWaterMarkObject1', 'CHANGED']])
        check('LibreOffice added header shapes', lo['added']['header shapes'],
              [['PowerPlusWaterMarkObject1', 'DRAFT']])
        for case in ('changed', 'added'):
            share = lo[case]['colour per mille']
            check('LibreOffice %s watermark colour shows in the middle of page 1' % case,
                  share is not None and share >= 20, True)
        borders = lo['pen']['borders']
        check('LibreOffice pen table has four borders', borders is not None, True)
        if borders:
            check('LibreOffice pen table width (pt)', round(borders['right'] - borders['left']), 200)
            check('LibreOffice pen table height at least 60 pt', borders['bottom'] - borders['top'] >= 59, True)
        pd = values['python-docx']
        for case in ('changed', 'added'):
            check('python-docx ' + case, pd[case].get('header has watermark'), True)
            check('python-docx %s header its own' % case, pd[case].get('header linked to previous'), False)
        check('python-docx pen tables', pd['pen'].get('tables', 0) >= 1, True)
        if PEERS:
            for case, path in saved.items():
                check('LibreOffice today ' + case, libreoffice(case, path, tmp), lo[case])
                check('python-docx today ' + case, python_docx(path), pd[case])
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if failures:
        print('%d failure(s)' % len(failures))
        return 1
    print('ok')
    return 0


if __name__ == '__main__':
    sys.exit(main())
