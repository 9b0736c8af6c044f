#!/usr/bin/env python3
"""LibreOffice's Accept All and Reject All of our saved review files give
the same text and paragraph styles as ours.

Each pair of Word files here is compared both ways round with
`brivel-cli run` and saved as Word; so is a tracked edit of headings-A
(a style changed, words typed, a paragraph deleted, one pasted). For each
saved file, our own Accept All and Reject All are saved as Word too, and
LibreOffice (through UNO, lo_review.py) reads the saved file with its own
Accept All and Reject All, and our resolved files as they are: both must
give the same blocks (paragraph style and text, tables cell by cell), but
where LIBREOFFICE_OWN records LibreOffice's own reading.

Without LibreOffice or python3-uno: exit 77 (skipped), said on stdout.
With --write FILE: LibreOffice's readings are written there (the form of
lo_readings.json, which the C++ test CompareFiles reads).
Usage: check_lo.py BRIVEL_CLI [--write FILE]"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SYSTEM_PYTHON = '/usr/bin/python3'
PAIRS = ['headings', 'lists', 'table_end_removed']
# The tracked edit of headings-A: Section two made Heading 3, words typed
# into Body one., Body two. deleted whole, and its title pasted at the end.
TRACKED = ['review.trackChanges={"value":true}',
           'caret.set={"pos":{"story":"body","path":[2],"off":0}}', 'para.style={"style":"Heading3"}',
           'caret.set={"pos":{"story":"body","path":[1],"off":5}}', 'text.insert={"text":"and more "}',
           'select.range={"anchor":{"story":"body","path":[3],"off":0},"focus":{"story":"body","path":[4],"off":0}}',
           'text.delete={}',
           'select.range={"anchor":{"story":"body","path":[0],"off":0},"focus":{"story":"body","path":[1],"off":0}}',
           'edit.copy={}', 'caret.set={"pos":{"story":"body","path":[5],"off":11}}', 'text.newParagraph={}',
           'edit.paste={}']

# Where LibreOffice reads otherwise, by case and answer; its reading is
# the one committed in lo_readings.json, and must stay so.
# - A table at the end replaced by a paragraph, either way round, rejected:
#   LibreOffice keeps the emptied inserted paragraph after the table (or
#   at the end) where we remove it with its change; the original file has
#   no such paragraph.
# - The tracked edit accepted: deleting "Body two." with its break, we keep
#   the style of the paragraph the break belonged to for the joined one, as
#   the same deletion without tracking does; LibreOffice gives the joined
#   paragraph "Section three" the next paragraph's Heading 2.
LIBREOFFICE_OWN = {'table_end_removed A>B reject', 'table_end_removed B>A reject', 'tracked headings-A accept'}
COMMITTED = os.path.join(HERE, 'lo_readings.json')


def run_cli(cli, args):
    done = subprocess.run([cli, 'run'] + args, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit('brivel-cli run failed: ' + done.stderr)


def cases(cli, work):
    """{case name: saved file}, with our accepted and rejected files beside."""
    saved = {}
    for pair in PAIRS:
        for original, revised in (('A', 'B'), ('B', 'A')):
            name = '%s %s>%s' % (pair, original, revised)
            out = os.path.join(work, '%s-%s%s.docx' % (pair, original, revised))
            run_cli(cli, ['--file', os.path.join(HERE, '%s-%s.docx' % (pair, original)), '--cmd',
                          'review.compare=' + json.dumps({'path': os.path.join(HERE, '%s-%s.docx' % (pair, revised))}),
                          '--save', out])
            saved[name] = out
    out = os.path.join(work, 'tracked.docx')
    args = ['--file', os.path.join(HERE, 'headings-A.docx')]
    for cmd in TRACKED:
        args += ['--cmd', cmd]
    run_cli(cli, args + ['--save', out])
    saved['tracked headings-A'] = out
    for name, path in saved.items():
        for mode in ('accept', 'reject'):
            run_cli(cli, ['--file', path, '--cmd', 'review.%sAll={}' % mode, '--save', path[:-5] + '-' + mode + '.docx'])
    return saved


def main():
    cli = sys.argv[1]
    write = sys.argv[sys.argv.index('--write') + 1] if '--write' in sys.argv else None
    uno = os.path.exists(SYSTEM_PYTHON) and subprocess.run(
        [SYSTEM_PYTHON, '-c', 'import uno'], capture_output=True).returncode == 0
    if not shutil.which('soffice') or not uno:
        print('skipped: LibreOffice or python3-uno is missing; its Accept All and Reject All are not asked')
        sys.exit(77)
    work = tempfile.mkdtemp(prefix='brivel-lo-review-')
    try:
        saved = cases(cli, work)
        files = []
        for path in saved.values():
            files += [path, path[:-5] + '-accept.docx', path[:-5] + '-reject.docx']
        done = subprocess.run([SYSTEM_PYTHON, os.path.join(HERE, 'lo_review.py')] + files, capture_output=True,
                              text=True, timeout=1200)
        if done.returncode == 3:
            print('skipped: the peer failed, not our files: ' + done.stderr.strip())
            sys.exit(77)
        if done.returncode != 0:
            sys.exit('LibreOffice failed: ' + done.stderr)
        readings = {}
        for line in done.stdout.splitlines():
            path, reading = line.split(' ', 1)
            readings[path] = json.loads(reading)
    finally:
        shutil.rmtree(work)
    failures = []
    committed = {}
    with open(COMMITTED) as f:
        recorded = json.load(f)
    for name, path in saved.items():
        theirs = readings[path]
        committed[name] = {}
        for mode in ('accept', 'reject'):
            ours = readings[path[:-5] + '-' + mode + '.docx']['plain']
            committed[name][mode] = theirs[mode]
            if '%s %s' % (name, mode) in LIBREOFFICE_OWN:
                if theirs[mode] == ours:
                    print('note: %s, %s: LibreOffice now reads as we do; its own reading is no longer needed'
                          % (name, mode))
                elif not write and theirs[mode] != recorded[name][mode]:
                    failures.append('%s, %s: LibreOffice reads %r, recorded %r' % (name, mode, theirs[mode],
                                                                                recorded[name][mode]))
            elif theirs[mode] != ours:
                failures.append('%s, %s: LibreOffice reads %r, ours %r' % (name, mode, theirs[mode], ours))
    if write:
        with open(write, 'w') as f:  # noqa: SIM115
            json.dump(committed, f, indent=1, sort_keys=True)
            f.write('\n')
    for f in failures:
        print('FAIL:', f)
    sys.exit(1 if failures else 0)


main()
