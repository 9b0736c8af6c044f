#!/usr/bin/env python3
"""AutoCorrect and comparing documents through `brivel-cli run`.

1. Typing "teh", " ", "shop will recieve", " ", "it on the 21st", " " and
   saving as Word gives one paragraph whose text python-docx reads as
   "The shop will receive it on the 21st" (with its final space), "st" in
   a superscript run and nothing else raised.
2. a.docx and b.docx (made by pandoc from a.md and b.md, see
   make_fixtures.sh) compared with --author Comparer and saved as Word:
   the changes accepted read as pandoc reads b.docx, rejected as pandoc
   reads a.docx, and every change is Comparer's.
3. With --peers: the Word files of tables/ compared in pairs (tables
   removed, added, changed, nested) and saved: pandoc and LibreOffice
   read the changes accepted as the revised file and rejected as the
   original (tables/blocks.json); see compare_tables.
4. With --peers: the Word files of added/ compared both ways round and
   saved: LibreOffice's Accept All and Reject All give the revised and
   the original file block for block, empty paragraphs included
   (added/lo_blocks.json); see compare_added.

Always: the saved packages are read as python-docx and pandoc read them
(paragraph texts from the XML, w:del skipped for the accepted reading,
w:ins skipped and w:delText taken for the rejected one) and compared with
the readings committed in cli_values.json; texts are compared without white
space, since pandoc drops it where paragraphs join.
With --peers: python-docx and pandoc read the files themselves (exit 77
when one is missing).
Usage: check_cli.py BRIVEL_CLI [--peers]"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
CLI = sys.argv[1]
PEERS = '--peers' in sys.argv[2:]
SYSTEM_PYTHON = '/usr/bin/python3'  # Debian's, with python3-docx
W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'
failures = []
peer_failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def run_cli(args, cwd):
    done = subprocess.run([CLI, 'run'] + args, cwd=cwd, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit('brivel-cli run failed: ' + done.stderr)
    return done


def squeezed(text):
    return ''.join(text.split())


def paragraphs(docx, mode):
    """Paragraph texts of the body; mode 'plain', 'accept' or 'reject'."""
    with zipfile.ZipFile(docx) as z:
        root = ET.fromstring(z.read('word/document.xml'))
    out = []
    for p in root.iter(W + 'p'):
        text = []

        def walk(node, inserted, deleted):
            for child in node:
                tag = child.tag
                if tag == W + 'p':
                    continue
                ins = inserted or tag == W + 'ins'
                dele = deleted or tag == W + 'del'
                if tag == W + 't' and child.text:
                    if not ((mode == 'accept' and dele) or (mode == 'reject' and ins)):
                        text.append(child.text)
                elif tag == W + 'delText' and child.text and mode == 'reject':
                    text.append(child.text)
                walk(child, ins, dele)

        walk(p, False, False)
        out.append(''.join(text))
    return out


def superscripts(docx):
    with zipfile.ZipFile(docx) as z:
        root = ET.fromstring(z.read('word/document.xml'))
    raised = []
    for r in root.iter(W + 'r'):
        va = r.find(W + 'rPr/' + W + 'vertAlign')
        if va is not None and va.get(W + 'val') == 'superscript':
            raised.append(''.join(t.text or '' for t in r.iter(W + 't')))
    return raised


def authors(docx):
    with zipfile.ZipFile(docx) as z:
        root = ET.fromstring(z.read('word/document.xml'))
    return {e.get(W + 'author') for tag in ('ins', 'del') for e in root.iter(W + tag)}


def python_docx_reading(docx):
    script = ('import docx, json, sys\n'
              'd = docx.Document(sys.argv[1])\n'
              'print(json.dumps({"text": [p.text for p in d.paragraphs],'
              ' "superscript": [r.text for p in d.paragraphs for r in p.runs if r.font.superscript]}))\n')
    done = subprocess.run([SYSTEM_PYTHON, '-c', script, docx], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit('python-docx failed: ' + done.stderr)
    return json.loads(done.stdout)


def pandoc_reading(docx, mode):
    done = subprocess.run(['pandoc', '--track-changes=' + mode, '-t', 'plain', '--wrap=none', docx],
                          capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit('pandoc failed: ' + done.stderr)
    return done.stdout


# (original, revised) of tables/: a table removed, added, changed, a
# nested table removed, paragraphs only.
TABLE_CASES = [('table', 'plain'), ('plain', 'table'), ('table', 'table_changed'), ('nested', 'plain'),
               ('plain', 'words')]


def without_empty_tables(blocks):
    """pandoc resolves the text of tracked rows but keeps the rows
    themselves (it does not act on w:trPr/w:ins|w:del), so a table
    inserted and rejected, or deleted and accepted, reads as a table of
    empty cells there: such tables are left out of its reading."""
    out = []
    for b in blocks:
        if isinstance(b, list):
            rows = [[without_empty_tables(cell) for cell in row] for row in b]
            if all(not cell for row in rows for cell in row):
                continue
            b = rows
        out.append(b)
    return out


# Where LibreOffice (7.4) reads otherwise, and why. A deleted row holding
# a table whose rows are deleted too: Accept All removes the inner table but
# keeps the outer row, its cells emptied (the same row without the inner
# table is removed, so the marks are read; it is how LibreOffice resolves
# the nested rows). Our own Accept All and pandoc's text agree with the
# revised file.
LIBREOFFICE_OWN = {
    ('nested', 'plain', 'accept'): ['Alpha beta gamma.', [[[], []]], 'End para.'],
}


def without_trailing_space(blocks):
    """pandoc, rejecting an inserted paragraph break, joins the two
    paragraphs with a space; where the paragraph after the break is empty
    (a whole paragraph added after another, whose break our comparison
    marks on the paragraph before it), the space is left at the end."""
    out = []
    for b in blocks:
        if isinstance(b, list):
            out.append([[without_trailing_space(cell) for cell in row] for row in b])
        else:
            out.append(b.rstrip(' '))
    return out


def compare_tables(work):
    """3. Each pair of tables/ compared and saved as Word: LibreOffice reads
    the changes accepted as the revised file's blocks and rejected as the
    original's, as blocks.json holds them; so does pandoc, but for the
    tables it cannot remove (without_empty_tables)."""
    sys.path.insert(0, os.path.join(HERE, 'tables'))
    import pandoc_blocks
    with open(os.path.join(HERE, 'tables', 'blocks.json')) as f:
        readings = json.load(f)
    saved = {}
    for original, revised in TABLE_CASES:
        for command in ('review.compare', 'review.combine'):
            out = os.path.join(work, 'tables-%s-%s-%s.docx' % (command, original, revised))
            run_cli(['--file', os.path.join(HERE, 'tables', original + '.docx'), '--cmd',
                     command + '=' + json.dumps({'path': os.path.join(HERE, 'tables', revised + '.docx')}),
                     '--save', out], work)
            saved[out] = (command, original, revised)
            for mode, name in (('accept', revised), ('reject', original)):
                got = without_trailing_space(without_empty_tables(pandoc_blocks.read(out, mode)))
                check(got == readings[name], '%s %s -> %s, pandoc %s: %r' % (command, original, revised, mode, got))
        check(pandoc_blocks.read(os.path.join(HERE, 'tables', revised + '.docx')) == readings[revised],
              'pandoc reads tables/%s.docx differently from blocks.json' % revised)
    uno = subprocess.run([SYSTEM_PYTHON, '-c', 'import uno'], capture_output=True).returncode == 0
    if not shutil.which('soffice') or not uno:
        print('note: LibreOffice or python3-uno is missing; its reading of the compared tables is skipped')
        return
    done = subprocess.run([SYSTEM_PYTHON, os.path.join(HERE, 'tables', 'lo_blocks.py')] + list(saved),
                          capture_output=True, text=True, timeout=600)
    if done.returncode == 3:
        # LibreOffice itself did not start, even with time for a loaded
        # machine and a second try: the peer's failure, told as a skip.
        peer_failures.append(done.stderr.strip())
        return
    if done.returncode != 0:
        sys.exit('LibreOffice failed: ' + done.stderr)
    for line in done.stdout.splitlines():
        path, reading = line.split(' ', 1)
        command, original, revised = saved[path]
        reading = json.loads(reading)
        for mode, name in (('accept', revised), ('reject', original)):
            want = LIBREOFFICE_OWN.get((original, revised, mode), readings[name])
            check(reading[mode] == want,
                  '%s %s -> %s, LibreOffice %s: %r' % (command, original, revised, mode, reading[mode]))


def compare_added(work):
    """4. The files of added/ (paragraphs and tables added together)
    compared both ways round and saved: LibreOffice's Accept All gives the
    revised file's blocks and its Reject All the original's, empty
    paragraphs included, as added/lo_blocks.json holds them."""
    uno = subprocess.run([SYSTEM_PYTHON, '-c', 'import uno'], capture_output=True).returncode == 0
    if not shutil.which('soffice') or not uno:
        print('note: LibreOffice or python3-uno is missing; its reading of the compared added blocks is skipped')
        return
    sys.path.insert(0, os.path.join(HERE, 'added'))
    import lo_compared
    with open(os.path.join(HERE, 'added', 'lo_blocks.json')) as f:
        committed = json.load(f)
    live = lo_compared.read(CLI, work)
    for name, reading in live['files'].items():
        check(reading == committed['files'][name], 'LibreOffice reads added/%s.docx as %r' % (name, reading))
    for pair, reading in live['compared'].items():
        original, revised = pair.split('>')
        for mode, name in (('accept', revised), ('reject', original)):
            if '%s %s' % (pair, mode) in LIBREOFFICE_ADDED_OWN:
                continue
            check(reading[mode] == committed['files'][name],
                  'added %s, LibreOffice %s: %r' % (pair, mode, reading[mode]))
        check(reading == committed['compared'][pair], 'added %s: LibreOffice reads %r' % (pair, reading))


# Where LibreOffice keeps an empty paragraph that the file it resolves to
# does not have (see CompareAdded in compare_added_test.cpp): a paragraph
# between two tables that go, and the paragraph after a table at the end
# (our saved files end with one, as Word's do; pandoc's table_end.docx
# does not).
LIBREOFFICE_ADDED_OWN = {'a>several reject', 'several>a accept', 'intro>table_end accept', 'intro>table_end reject',
                         'table_end>intro accept', 'table_end>intro reject'}


def main():
    if PEERS:
        have_docx = os.path.exists(SYSTEM_PYTHON) and subprocess.run(
            [SYSTEM_PYTHON, '-c', 'import docx'], capture_output=True).returncode == 0
        if not have_docx or not shutil.which('pandoc'):
            print('skipped: python-docx (Debian python3-docx) or pandoc is missing')
            sys.exit(77)
    with open(os.path.join(HERE, 'cli_values.json')) as f:
        values = json.load(f)
    work = tempfile.mkdtemp(prefix='brivel-tools-')
    try:
        typed = os.path.join(work, 'typed.docx')
        cmds = []
        for text in ['teh', ' ', 'shop will recieve', ' ', 'it on the 21st', ' ']:
            cmds += ['--cmd', 'text.insert=' + json.dumps({'text': text})]
        run_cli(cmds + ['--save', typed], work)
        want = values['typing']
        check(paragraphs(typed, 'plain') == want['text'], 'typed text: %r' % paragraphs(typed, 'plain'))
        check(superscripts(typed) == want['superscript'], 'typed superscripts: %r' % superscripts(typed))
        if PEERS:
            reading = python_docx_reading(typed)
            check(reading == want, 'python-docx reads %r' % reading)

        compared = os.path.join(work, 'cmp.docx')
        a = os.path.join(HERE, 'a.docx')
        b = os.path.join(HERE, 'b.docx')
        run_cli(['--file', a, '--author', 'Comparer', '--cmd', 'review.compare=' + json.dumps({'path': b}),
                 '--save', compared], work)
        accepted = squeezed(''.join(paragraphs(compared, 'accept')))
        rejected = squeezed(''.join(paragraphs(compared, 'reject')))
        check(accepted == squeezed(values['pandoc']['b']), 'accepted: %r' % accepted)
        check(rejected == squeezed(values['pandoc']['a']), 'rejected: %r' % rejected)
        check(authors(compared) == {'Comparer'}, 'authors: %r' % authors(compared))
        if PEERS:
            check(squeezed(pandoc_reading(compared, 'accept')) == squeezed(pandoc_reading(b, 'accept')),
                  'pandoc accepted: %r' % pandoc_reading(compared, 'accept'))
            check(squeezed(pandoc_reading(compared, 'reject')) == squeezed(pandoc_reading(a, 'accept')),
                  'pandoc rejected: %r' % pandoc_reading(compared, 'reject'))
            check(squeezed(pandoc_reading(b, 'accept')) == squeezed(values['pandoc']['b']),
                  'pandoc reads b.docx differently from the committed reading')
            compare_tables(work)
            compare_added(work)
    finally:
        shutil.rmtree(work)
    for f in failures:
        print('FAIL:', f)
    if not failures and peer_failures:
        print('skipped: the peer failed, not our files: ' + '; '.join(peer_failures))
        sys.exit(77)
    sys.exit(1 if failures else 0)


main()
