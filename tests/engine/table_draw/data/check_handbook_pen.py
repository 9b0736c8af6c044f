#!/usr/bin/env python3
"""The pen, the drag and the eraser on examples/handbook.docx, one
`brivel-cli run` per step with the file saved as Word after each:

1. a stroke from (72.5, y) to (272.5, y + 60), y the middle of the line
   beginning "Brivel is a word-processing" (pdftotext -bbox of our PDF of
   the handbook), draws a one-cell table 200 pt wide before that paragraph,
   and "PENCELL" is typed into it;
2. a vertical line through x = 172 over the row (whose place pdftotext
   -bbox of our PDF of step 1 gives by "PENCELL") splits it into two
   columns summing to 200 pt;
3. a drag of that border by +30 pt widens the first column by 30 pt and
   narrows the second by 30;
4. the eraser on the moved border leaves one cell spanning both grid
   columns holding "PENCELL".

Always: the strokes are aimed by the committed pdftotext positions
(peer_values.json), and each saved table, read from the package's XML as
python-docx reads it (grid widths, cell texts and widths, w:gridSpan,
w:vMerge, w:trHeight and its rule), equals the committed python-docx
reading, which shows the four results above.

With --peers: python-docx reads each saved file, pdftotext -bbox reads our
PDFs, and LibreOffice converts the last file to PDF, where "PENCELL" stands
on the first page above the paragraph, as committed (exit 77 when a peer
is missing).
With --write: remakes peer_values.json from the peers; check it by eye
before committing it.
Usage: check_handbook_pen.py BRIVEL_CLI HANDBOOK_DOCX [--peers | --write]"""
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
HANDBOOK = sys.argv[2]
PEERS = '--peers' in sys.argv[3:]
WRITE = '--write' in sys.argv[3:]
VALUES = os.path.join(HERE, 'handbook_pen_values.json')
SYSTEM_PYTHON = '/usr/bin/python3'  # Debian's, with python3-docx
LINE_START = ['Brivel', 'is', 'a', 'word-processing']
failures = []

W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'


def q(name):
    return '{%s}%s' % (W, name)


def fail(msg):
    failures.append(msg)
    print('FAIL: ' + msg)


def check(what, got, want):
    if got != want:
        fail('%s: got %r, want %r' % (what, got, want))


def near(what, got, want, tolerance=0.05):
    if got is None or abs(got - want) > tolerance:
        fail('%s: got %r, want %r within %r' % (what, got, want, tolerance))


def twips(value):
    return None if value is None else round(int(value) / 20, 2)


def table_from_xml(docx):
    """The table holding "PENCELL", read from word/document.xml the way the
    python-docx script below reads it."""
    with zipfile.ZipFile(docx) as z:
        root = ET.fromstring(z.read('word/document.xml'))
    for tbl in root.iter(q('tbl')):
        texts = ''.join(t.text or '' for t in tbl.iter(q('t')))
        if 'PENCELL' not in texts:
            continue
        grid = [twips(c.get(q('w'))) for c in tbl.find(q('tblGrid')).findall(q('gridCol'))]
        rows = []
        for tr in tbl.findall(q('tr')):
            trh = tr.find('%s/%s' % (q('trPr'), q('trHeight')))
            cells = []
            for tc in tr.findall(q('tc')):
                pr = tc.find(q('tcPr'))
                span = pr.find(q('gridSpan')) if pr is not None else None
                vmerge = pr.find(q('vMerge')) if pr is not None else None
                width = pr.find(q('tcW')) if pr is not None else None
                paras = [''.join(t.text or '' for t in p.iter(q('t'))) for p in tc.findall(q('p'))]
                cells.append({
                    'text': '\n'.join(paras),
                    'width': twips(width.get(q('w'))) if width is not None and width.get(q('type'), 'dxa') == 'dxa'
                    else None,
                    'gridSpan': int(span.get(q('val'))) if span is not None else 1,
                    'vMerge': None if vmerge is None else (vmerge.get(q('val')) or 'continue'),
                })
            rows.append({'height': twips(trh.get(q('val'))) if trh is not None else None,
                         'rule': trh.get(q('hRule')) if trh is not None else None,
                         'cells': cells})
        return {'grid': grid, 'rows': rows}
    return None


PYTHON_DOCX = r'''
import json, sys
import docx
from docx.oxml.ns import qn
from docx.table import _Cell
def pt(length):
    return None if length is None else round(length.pt, 2)
d = docx.Document(sys.argv[1])
out = None
for t in d.tables:
    tbl = t._tbl
    if 'PENCELL' not in ''.join(tbl.itertext()):
        continue
    grid = [round(int(c.get(qn('w:w'))) / 20, 2) for c in tbl.tblGrid.findall(qn('w:gridCol'))]
    rows = []
    for tr in tbl.tr_lst:
        trh = tr.trPr.find(qn('w:trHeight')) if tr.trPr is not None else None
        cells = []
        for tc in tr.tc_lst:
            vm = tc.tcPr.find(qn('w:vMerge')) if tc.tcPr is not None else None
            cells.append({'text': '\n'.join(p.text for p in _Cell(tc, t).paragraphs),
                          'width': pt(tc.width), 'gridSpan': tc.grid_span,
                          'vMerge': None if vm is None else (vm.get(qn('w:val')) or 'continue')})
        rows.append({'height': None if trh is None else round(int(trh.get(qn('w:val'))) / 20, 2),
                     'rule': None if trh is None else trh.get(qn('w:hRule')), 'cells': cells})
    out = {'grid': grid, 'rows': rows}
    break
print(json.dumps(out))
'''


def python_docx_table(docx):
    run = subprocess.run([SYSTEM_PYTHON, '-c', PYTHON_DOCX, docx], capture_output=True, text=True)
    if run.returncode != 0:
        fail('python-docx failed on %s: %s' % (os.path.basename(docx), run.stderr.strip()))
        return None
    return json.loads(run.stdout)


def has_python_docx():
    return os.path.exists(SYSTEM_PYTHON) and subprocess.run(
        [SYSTEM_PYTHON, '-c', 'import docx'], capture_output=True).returncode == 0


def words_on_first_page(pdf):
    """(text, xMin, yMin, xMax, yMax) of each word of page 1 by pdftotext -bbox."""
    html = subprocess.run(['pdftotext', '-bbox', '-f', '1', '-l', '1', pdf, '-'], capture_output=True,
                          text=True).stdout
    pattern = r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>'
    return [(m[4], float(m[0]), float(m[1]), float(m[2]), float(m[3])) for m in re.findall(pattern, html)]


def box_of(words, sequence):
    """The box of the first run of words spelling `sequence`, rounded."""
    texts = [w[0] for w in words]
    for i in range(len(texts) - len(sequence) + 1):
        if texts[i:i + len(sequence)] == sequence:
            run = words[i:i + len(sequence)]
            return [round(min(w[1] for w in run), 2), round(min(w[2] for w in run), 2),
                    round(max(w[3] for w in run), 2), round(max(w[4] for w in run), 2)]
    return None


def our_pdf(docx, tmp):
    pdf = os.path.join(tmp, os.path.splitext(os.path.basename(docx))[0] + '.pdf')
    run = subprocess.run([CLI, 'convert', docx, pdf], capture_output=True, text=True)
    check('convert %s' % os.path.basename(docx), (run.returncode, run.stderr), (0, 'wrote %s\n' % pdf))
    return pdf


def libreoffice_pdf(docx, tmp):
    outdir = os.path.join(tmp, 'lo')
    profile = 'file://' + os.path.join(tmp, 'lo-profile')
    subprocess.run(['soffice', '-env:UserInstallation=' + profile, '--headless', '--convert-to', 'pdf',
                    '--outdir', outdir, docx], capture_output=True, timeout=300)
    return os.path.join(outdir, os.path.splitext(os.path.basename(docx))[0] + '.pdf')


def step(tmp, name, source, commands):
    saved = os.path.join(tmp, name + '.docx')
    args = [CLI, 'run', '--file', source]
    for command in commands:
        args += ['--cmd', command]
    run = subprocess.run(args + ['--save', saved], capture_output=True, text=True)
    check('%s: exit code and stderr' % name, (run.returncode, run.stderr), (0, 'wrote %s\n' % saved))
    return saved


def main():
    if PEERS or WRITE:
        for peer in ('pdftotext', 'soffice'):
            if not shutil.which(peer):
                print('skip: %s is not installed: the peer readings are not checked' % peer)
                return 77
        if not has_python_docx():
            print('skip: python-docx (/usr/bin/python3 with python3-docx) is missing: the peer readings are not checked')
            return 77
    values = {}
    if not WRITE:
        with open(VALUES) as f:
            values = json.load(f)
    tmp = tempfile.mkdtemp()
    try:
        if WRITE:
            values['handbook line'] = box_of(words_on_first_page(our_pdf(HANDBOOK, tmp)), LINE_START)
        line = values['handbook line']
        y = round((line[1] + line[3]) / 2, 2)
        s1 = step(tmp, 'drawn', HANDBOOK, [
            'table.draw=' + json.dumps({'page': 0, 'x0': 72.5, 'y0': y, 'x1': 272.5, 'y1': round(y + 60, 2)}),
            'text.insert={"text":"PENCELL"}'])
        if WRITE:
            words = words_on_first_page(our_pdf(s1, tmp))
            values['PENCELL'] = box_of(words, ['PENCELL'])
            values['line below'] = box_of(words, LINE_START)
        top = values['PENCELL'][1]
        s2 = step(tmp, 'split', s1, [
            'table.draw=' + json.dumps({'page': 0, 'x0': 172, 'y0': round(top - 2, 2), 'x1': 172, 'y1': round(top + 45, 2)})])
        mid = round(top + 20, 2)
        s3 = step(tmp, 'dragged', s2, ['table.resizeDrag=' + json.dumps(
            {'page': 0, 'x': 172, 'y': mid, 'toX': 202, 'toY': mid})])
        s4 = step(tmp, 'erased', s3, ['table.eraser=' + json.dumps({'page': 0, 'x': 202, 'y': mid})])
        saved = {'drawn': s1, 'split': s2, 'dragged': s3, 'erased': s4}
        if WRITE:
            values['python-docx'] = {name: python_docx_table(path) for name, path in saved.items()}
            words = words_on_first_page(libreoffice_pdf(s4, tmp))
            values['LibreOffice'] = {'PENCELL': box_of(words, ['PENCELL']), 'line below': box_of(words, LINE_START)}
            with open(VALUES, 'w') as f:
                json.dump(values, f, indent=1)
                f.write('\n')
            print(json.dumps(values, indent=1))

        # What python-docx read is what we write today.
        readings = values['python-docx']
        for name, path in saved.items():
            check('%s: the table as saved' % name, table_from_xml(path), readings[name])

        # And it shows the four results.
        drawn, split, dragged, erased = (readings[n] for n in ('drawn', 'split', 'dragged', 'erased'))
        check('drawn: grid', drawn['grid'], [200.0])
        check('drawn: one row of one cell holding PENCELL', [[c['text'] for c in r['cells']] for r in drawn['rows']],
              [['PENCELL']])
        check('drawn: row height', (drawn['rows'][0]['height'], drawn['rows'][0]['rule']), (60.0, 'atLeast'))
        check('split: two columns', len(split['grid']), 2)
        near('split: the columns sum to 200', sum(split['grid']), 200.0)
        check('split: cells', [c['text'] for c in split['rows'][0]['cells']], ['PENCELL', ''])
        if len(split['grid']) == 2 and len(dragged['grid']) == 2:
            near('dragged: the first column', dragged['grid'][0], split['grid'][0] + 30)
            near('dragged: the second column', dragged['grid'][1], split['grid'][1] - 30)
        check('erased: one cell spanning two grid columns',
              [(c['text'], c['gridSpan'], c['vMerge']) for r in erased['rows'] for c in r['cells']],
              [('PENCELL', 2, None)])
        check('erased: the grid', erased['grid'], dragged['grid'])
        # The row's place: PENCELL where the paragraph was, the paragraph at
        # least a 60 pt row lower, in our PDF and in LibreOffice's.
        for who, boxes in (('ours', values), ('LibreOffice', values['LibreOffice'])):
            pencell, below = boxes['PENCELL'], boxes['line below']
            if pencell is None or below is None:
                fail('%s: PENCELL or the paragraph is not on the first page' % who)
                continue
            if not below[1] - pencell[1] >= 60:
                fail('%s: the paragraph is not below a 60 pt row: %r, %r' % (who, pencell, below))

        if PEERS:
            for name, path in saved.items():
                check('%s: python-docx today' % name, python_docx_table(path), readings[name])
            check('pdftotext: the handbook line', box_of(words_on_first_page(our_pdf(HANDBOOK, tmp)), LINE_START),
                  values['handbook line'])
            words = words_on_first_page(our_pdf(s1, tmp))
            check('pdftotext: PENCELL', box_of(words, ['PENCELL']), values['PENCELL'])
            check('pdftotext: the line below', box_of(words, LINE_START), values['line below'])
            words = words_on_first_page(libreoffice_pdf(s4, tmp))
            check('LibreOffice today', {'PENCELL': box_of(words, ['PENCELL']), 'line below': box_of(words, LINE_START)},
                  values['LibreOffice'])
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if failures:
        print('%d failure(s)' % len(failures))
        return 1
    print('ok')
    return 0


sys.exit(main())
