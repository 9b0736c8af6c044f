#!/usr/bin/env python3
"""The tools' list, table, property, signature and header commands through
`brivel-cli run`, read as other programs read the saved files.

1. list.docx (made by pandoc from list.md, see make_fixtures.sh) with the
   caret in its second item and "para.setNumberingValue" {"value": 5},
   saved as Word: LibreOffice's text export reads "1. one", "5. two",
   "6. three".
2. examples/handbook.docx with "table.cellMargins" {"top": 2} in its
   command table, a document property field (the title) and a signature
   line with a signer and a title at the end, and "hf.position"
   {"header": 500, "footer": -3}, saved as Word: python-docx reads the
   cell margins 40, 108, 0 and 108 twips and the header and footer
   distances 300 and 0 points; pandoc reads the title, the signature rule,
   the signer and the title as the last paragraphs.

Always: the saved packages are read from their XML (list labels worked out
from numbering.xml, the margins and distances from their elements, the
paragraph texts from w:t) and compared with the peers' readings committed
in cli_values.json.
With --peers: LibreOffice, pandoc and python-docx read the files themselves
(exit 77 when one is missing).
With --record: the peers' readings are written to cli_values.json.
Usage: check_cli.py BRIVEL_CLI [--peers | --record]"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
HANDBOOK = os.path.join(HERE, '..', '..', '..', '..', 'examples', 'handbook.docx')
CLI = sys.argv[1]
RECORD = '--record' in sys.argv[2:]
PEERS = RECORD or '--peers' in sys.argv[2:]
SYSTEM_PYTHON = '/usr/bin/python3'  # Debian's, with python3-docx
W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'
SIGNER = 'Ada Lovelace'
TITLE = 'Chief Engineer'
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def run_cli(args, cwd):
    done = subprocess.run([CLI, 'run'] + args, cwd=cwd, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit('brivel-cli run failed: ' + done.stderr)
    return done.stdout


def part(docx, name):
    with zipfile.ZipFile(docx) as z:
        return ET.fromstring(z.read(name))


def texts(docx):
    return [''.join(t.text or '' for t in p.iter(W + 't')) for p in part(docx, 'word/document.xml').iter(W + 'p')]


def list_labels(docx):
    """Paragraph texts with decimal labels worked out from numbering.xml:
    counters per abstract list, a num's start override applied the first
    time the num is met."""
    numbering = part(docx, 'word/numbering.xml')
    abstract_start = {}
    for a in numbering.iter(W + 'abstractNum'):
        lvl = a.find(W + 'lvl[@' + W + 'ilvl="0"]')
        start = lvl.find(W + 'start') if lvl is not None else None
        abstract_start[a.get(W + 'abstractNumId')] = int(start.get(W + 'val')) if start is not None else 0
    nums = {}
    for n in numbering.iter(W + 'num'):
        override = n.find(W + 'lvlOverride[@' + W + 'ilvl="0"]/' + W + 'startOverride')
        nums[n.get(W + 'numId')] = (n.find(W + 'abstractNumId').get(W + 'val'),
                                    int(override.get(W + 'val')) if override is not None else None)
    counters, met, out = {}, set(), []
    for p in part(docx, 'word/document.xml').iter(W + 'p'):
        text = ''.join(t.text or '' for t in p.iter(W + 't'))
        num = p.find(W + 'pPr/' + W + 'numPr/' + W + 'numId')
        if num is None or num.get(W + 'val') not in nums:
            out.append(text)
            continue
        abstract, override = nums[num.get(W + 'val')]
        if override is not None and num.get(W + 'val') not in met:
            counters[abstract] = override
        elif abstract in counters:
            counters[abstract] += 1
        else:
            counters[abstract] = abstract_start[abstract]
        met.add(num.get(W + 'val'))
        out.append('%d. %s' % (counters[abstract], text))
    return out


def cell_margins(docx):
    mar = part(docx, 'word/document.xml').find('.//' + W + 'tbl/' + W + 'tblPr/' + W + 'tblCellMar')
    if mar is None:
        return None
    return [int(mar.find(W + side).get(W + 'w')) for side in ('top', 'left', 'bottom', 'right')]


def distances(docx):
    mar = part(docx, 'word/document.xml').find('.//' + W + 'sectPr/' + W + 'pgMar')
    return [int(mar.get(W + 'header')) / 20, int(mar.get(W + 'footer')) / 20]


def libreoffice_lines(docx, work):
    profile = tempfile.mkdtemp(prefix='lo-', dir=work)
    subprocess.run(['soffice', '--headless', '-env:UserInstallation=file://' + profile, '--convert-to',
                    'txt:Text (encoded):UTF8', '--outdir', work, docx], capture_output=True, check=True)
    with open(os.path.splitext(docx)[0] + '.txt', encoding='utf-8-sig') as f:
        return [line.strip() for line in f if line.strip()]


def pandoc_paragraphs(docx):
    done = subprocess.run(['pandoc', '-t', 'plain', '--wrap=none', docx], capture_output=True, text=True, check=True)
    return [block.strip() for block in done.stdout.split('\n\n') if block.strip()]


def python_docx_reading(docx):
    script = ('import docx, json, sys\n'
              'W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"\n'
              'd = docx.Document(sys.argv[1])\n'
              'mar = d.tables[0]._tbl.tblPr.find(W + "tblCellMar")\n'
              'sides = [int(mar.find(W + s).get(W + "w")) for s in ("top", "left", "bottom", "right")]\n'
              's = d.sections[0]\n'
              'print(json.dumps({"cellMargins": sides,'
              ' "distances": [s.header_distance.pt, s.footer_distance.pt],'
              ' "last": [[p.text, p.style.style_id] for p in d.paragraphs[-4:]]}))\n')
    done = subprocess.run([SYSTEM_PYTHON, '-c', script, docx], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit('python-docx failed: ' + done.stderr)
    return json.loads(done.stdout)


def main():
    if PEERS:
        have_docx = os.path.exists(SYSTEM_PYTHON) and subprocess.run(
            [SYSTEM_PYTHON, '-c', 'import docx'], capture_output=True).returncode == 0
        if not have_docx or not shutil.which('pandoc') or not shutil.which('soffice'):
            print('skipped: python-docx (Debian python3-docx), pandoc or LibreOffice is missing')
            sys.exit(77)
    with open(os.path.join(HERE, 'cli_values.json')) as f:
        values = json.load(f)
    work = tempfile.mkdtemp(prefix='brivel-handlers-')
    try:
        numbered = os.path.join(work, 'n.docx')
        run_cli(['--file', os.path.join(HERE, 'list.docx'),
                 '--cmd', 'caret.set={"pos":{"block":1,"off":0}}',
                 '--cmd', 'para.setNumberingValue={"value":5}', '--save', numbered], work)
        check(list_labels(numbered) == values['list']['libreoffice'], 'list labels: %r' % list_labels(numbered))

        handbook = os.path.join(work, 'h.docx')
        printed = run_cli(['--file', HANDBOOK,
                           '--cmd', 'caret.set={"pos":{"story":"body","path":[11,1,0,0],"off":0}}',
                           '--cmd', 'table.cellMargins={"top":2}',
                           '--cmd', 'caret.docEnd={}', '--cmd', 'text.newParagraph={}',
                           '--cmd', 'insert.docProperty={"name":"Title"}', '--cmd', 'text.newParagraph={}',
                           '--cmd', 'insert.signatureLine=' + json.dumps({'signer': SIGNER, 'title': TITLE}),
                           '--cmd', 'hf.position={"header":500,"footer":-3}', '--save', handbook, '--print'], work)
        answers = dict(line.split(': ', 1) for line in printed.splitlines() if ': ' in line)
        check(json.loads(answers['hf.position']) == {'footer': 0, 'header': 300},
              'hf.position answered %s' % answers['hf.position'])
        want = values['handbook']
        check(cell_margins(handbook) == want['python-docx']['cellMargins'], 'cell margins: %r' % cell_margins(handbook))
        check(distances(handbook) == want['python-docx']['distances'], 'distances: %r' % distances(handbook))
        tail = [t for t in texts(handbook) if t][-4:]
        check(tail == want['pandoc'][-4:], 'last paragraphs: %r' % tail)

        if PEERS:
            lines = libreoffice_lines(numbered, work)
            reading = python_docx_reading(handbook)
            paragraphs = pandoc_paragraphs(handbook)
            if RECORD:
                values = {'list': {'libreoffice': lines},
                          'handbook': {'python-docx': reading, 'pandoc': paragraphs[-4:]}}
                with open(os.path.join(HERE, 'cli_values.json'), 'w') as f:
                    json.dump(values, f, indent=2, ensure_ascii=False)
                    f.write('\n')
                print('recorded cli_values.json')
                return
            check(lines == values['list']['libreoffice'], 'LibreOffice reads %r' % lines)
            check(reading == want['python-docx'], 'python-docx reads %r' % reading)
            check(paragraphs[-4:] == want['pandoc'], 'pandoc reads %r' % paragraphs[-4:])
    finally:
        shutil.rmtree(work)
    for f in failures:
        print('FAIL:', f)
    sys.exit(1 if failures else 0)


main()
