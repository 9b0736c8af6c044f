#!/usr/bin/env python3
"""Compared documents with three sections keep them for LibreOffice.

A small document (headings, a list, a table, a footnote) with a next-page
section break and a continuous one, each section with its own margins, is
made with `brivel-cli run`; so is each revised document of CASES, an
untracked edit of it next to the section breaks. Each pair is compared,
the result saved as Word, and our Accept All and Reject All of that file
saved too. Then:
- always: our page counts of the accepted and rejected files are those of
  the revised and the original file, and those LibreOffice gave for them
  (lo_readings.json);
- with LibreOffice and python3-uno (lo_sections.py): LibreOffice reads our
  accepted file as it reads the revised one, and our rejected file as the
  original, page count, paragraphs, the margins of their pages and text
  sections; its own Accept All and Reject All of our saved comparison do
  the same, but where LIBREOFFICE_OWN records its own reading.
Without LibreOffice or python3-uno the second part is skipped, said on
stdout, and the first still runs.
With --write FILE: LibreOffice's readings are written there (the form of
lo_readings.json).
Usage: check_lo_sections.py BRIVEL_CLI [--write FILE]"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SYSTEM_PYTHON = '/usr/bin/python3'
COMMITTED = os.path.join(HERE, 'lo_readings.json')

TEXTS = ['Title of the piece', 'An opening paragraph with several words in it.', 'First section',
         'Body of the first section goes here.', 'Alpha item', 'Beta item', 'Gamma item', 'Second section',
         'A paragraph with a note after this word', 'End.']


def at(path, off):
    return {'pos': {'story': 'body', 'path': path, 'off': off}}


def span(a, b):
    return {'anchor': {'story': 'body', 'path': [a[0]], 'off': a[1]},
            'focus': {'story': 'body', 'path': [b[0]], 'off': b[1]}}


def original_commands():
    cmds = []
    for k, text in enumerate(TEXTS):
        if k:
            cmds.append(('text.newParagraph', {}))
        cmds.append(('text.insert', {'text': text}))
    for block, style in ((0, 'Heading1'), (2, 'Heading2'), (7, 'Heading2')):
        cmds += [('caret.set', at([block], 0)), ('para.style', {'style': style})]
    cmds += [('select.range', span((4, 0), (6, 2))), ('para.bullets', {}), ('caret.set', at([5], 0)),
             ('para.demote', {}), ('caret.set', at([8], len(TEXTS[8]))), ('references.footnote', {}),
             ('caret.set', at([7], 0)), ('insert.table', {'rows': 2, 'cols': 2})]
    for (row, cell), text in zip(((0, 0), (0, 1), (1, 0), (1, 1)), ('a1', 'b1', 'a2', 'b2')):
        cmds += [('caret.set', at([7, row, cell, 0], 0)), ('text.insert', {'text': text})]
    # A next-page break after the opening paragraph and a continuous one
    # after the list, each section with margins of its own.
    cmds += [('caret.set', at([1], len(TEXTS[1]))), ('layout.break', {'kind': 'nextPage'}),
             ('caret.set', at([1], 0)), ('layout.margins', {'preset': 'narrow'}),
             ('caret.set', at([7], len('Gamma item'))), ('layout.break', {'kind': 'continuous'}),
             ('caret.set', at([7], 0)), ('layout.margins', {'preset': 'wide'})]
    return cmds


# Untracked edits of the original, by name. Blocks: 1 ends the first
# section, 2 is empty, 7 (Gamma item) ends the second, 8 is empty, 9 is
# the table, 10 the heading after it.
CASES = {
    'deleted after break': [('select.range', span((8, 0), (10, 0))), ('text.delete', {})],
    'table and heading deleted': [('select.range', span((9, 0), (11, 0))), ('text.delete', {})],
    'split before table': [('select.range', span((8, 0), (9, 0))), ('text.delete', {}),
                           ('caret.set', at([7], 8)), ('text.newParagraph', {})],
    'empty mark in italics': [('caret.set', at([3], 12)), ('edit.paste', {'text': 'Pasted one\nPasted two'}),
                              ('select.range', span((2, 0), (2, 0))), ('format.italic', {})],
    'bold end kept': [('select.range', span((4, 36), (4, 0))), ('format.bold', {}),
                      ('select.range', span((2, 0), (4, 26))), ('text.delete', {}),
                      ('caret.set', at([2], 0)), ('text.newParagraph', {})],
    'next page in the last section': [('caret.set', at([12], 0)), ('layout.break', {'kind': 'nextPage'})],
    'across the first break': [('select.range', span((1, 20), (3, 5))), ('text.delete', {})],
}

# Where LibreOffice reads otherwise, by case and answer; its reading is
# the one committed in lo_readings.json, and must stay so.
# - An empty paragraph after a section break deleted with the table after
#   it (and the heading after that), accepted: the empty paragraph's own
#   deleted break stands before the deleted table, and LibreOffice keeps
#   the paragraph, empty, where we join it past the table as the untracked
#   deletion does. Marking the section's break instead would join the
#   paragraph there, but lose the section for us and for Word, where the
#   section break goes with its mark.
# - A deleted section break accepted: LibreOffice keeps the first
#   section's page for the text joined across it, where the section break
#   goes with its mark and the text takes the next section's settings.
# - A section break inserted, rejected: LibreOffice keeps the inserted
#   section and the last section's new settings, a change of section
#   settings it does not answer.
LIBREOFFICE_OWN = {'deleted after break accept', 'table and heading deleted accept',
                   'across the first break accept', 'next page in the last section reject'}


def run_cli(cli, args):
    done = subprocess.run([cli, 'run'] + args, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit('brivel-cli run failed: ' + done.stderr)


def commands(cmds):
    args = []
    for name, params in cmds:
        args += ['--cmd', name + '=' + json.dumps(params)]
    return args


def pages(cli, path):
    done = subprocess.run([cli, 'info', path], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit('brivel-cli info failed: ' + done.stderr)
    return json.loads(done.stdout)['pages']


def make(cli, work):
    """{case: {"original", "revised", "compared", "accept", "reject"}: files}."""
    original = os.path.join(work, 'original.docx')
    run_cli(cli, commands(original_commands()) + ['--save', original])
    files = {}
    for name, cmds in CASES.items():
        stem = os.path.join(work, name.replace(' ', '_'))
        f = {'original': original, 'revised': stem + '-revised.docx', 'compared': stem + '-compared.docx',
             'accept': stem + '-accept.docx', 'reject': stem + '-reject.docx'}
        run_cli(cli, ['--file', original] + commands(cmds) + ['--save', f['revised']])
        run_cli(cli, ['--file', original, '--cmd', 'review.compare=' + json.dumps({'path': f['revised']}),
                      '--save', f['compared']])
        for mode in ('accept', 'reject'):
            run_cli(cli, ['--file', f['compared'], '--cmd', 'review.%sAll={}' % mode, '--save', f[mode]])
        files[name] = f
    return files


def lo_readings(files):
    """LibreOffice's readings by file, or None when it cannot be asked."""
    uno = os.path.exists(SYSTEM_PYTHON) and subprocess.run(
        [SYSTEM_PYTHON, '-c', 'import uno'], capture_output=True).returncode == 0
    if not shutil.which('soffice') or not uno:
        print('skipped: LibreOffice or python3-uno is missing; only our page counts are checked')
        return None
    paths = sorted({p for f in files.values() for p in f.values()})
    done = subprocess.run([SYSTEM_PYTHON, os.path.join(HERE, 'lo_sections.py')] + paths, capture_output=True,
                          text=True, timeout=1200)
    if done.returncode == 3:
        print('skipped: the peer failed, not our files: ' + done.stderr.strip())
        return None
    if done.returncode != 0:
        sys.exit('LibreOffice failed: ' + done.stderr)
    out = {}
    for line in done.stdout.splitlines():
        path, reading = line.split(' ', 1)
        out[path] = json.loads(reading)
    return out


def main():
    cli = sys.argv[1]
    write = sys.argv[sys.argv.index('--write') + 1] if '--write' in sys.argv else None
    with open(COMMITTED) as f:
        recorded = json.load(f)
    work = tempfile.mkdtemp(prefix='brivel-lo-sections-')
    failures = []
    try:
        files = make(cli, work)
        for name, f in files.items():
            for mode, side in (('accept', 'revised'), ('reject', 'original')):
                ours, want = pages(cli, f[mode]), pages(cli, f[side])
                if ours != want:
                    failures.append('%s, %s: %d pages, the %s file %d' % (name, mode, ours, side, want))
                if name in recorded and ours != recorded[name][side]['pages']:
                    failures.append('%s, %s: %d pages, LibreOffice gave the %s file %d'
                                    % (name, mode, ours, side, recorded[name][side]['pages']))
        readings = lo_readings(files)
        committed = {}
        for name, f in files.items() if readings else []:
            committed[name] = {'original': readings[f['original']]['plain'],
                               'revised': readings[f['revised']]['plain']}
            for mode, side in (('accept', 'revised'), ('reject', 'original')):
                want = readings[f[side]]['plain']
                ours = readings[f[mode]]['plain']
                theirs = readings[f['compared']][mode]
                committed[name][mode] = theirs
                if ours != want:
                    failures.append('%s, %s: LibreOffice reads ours %r, the %s file %r' % (name, mode, ours, side,
                                                                                         want))
                if ours['pages'] != pages(cli, f[mode]):
                    failures.append('%s, %s: LibreOffice lays ours out on %d pages, we on %d'
                                    % (name, mode, ours['pages'], pages(cli, f[mode])))
                if '%s %s' % (name, mode) in LIBREOFFICE_OWN:
                    if theirs == want:
                        print('note: %s, %s: LibreOffice now answers as we do; its own reading is no longer needed'
                              % (name, mode))
                    elif not write and theirs != recorded.get(name, {}).get(mode):
                        failures.append('%s, %s: LibreOffice answers %r, recorded %r'
                                        % (name, mode, theirs, recorded.get(name, {}).get(mode)))
                elif theirs != want:
                    failures.append('%s, %s: LibreOffice answers %r, the %s file reads %r' % (name, mode, theirs,
                                                                                             side, want))
        if write and readings:
            with open(write, 'w') as out:  # noqa: SIM115
                json.dump(committed, out, indent=1, sort_keys=True)
                out.write('\n')
    finally:
        shutil.rmtree(work)
    for failure in failures:
        print('FAIL:', failure)
    if not failures:
        print('%d comparisons with sections keep them' % len(CASES))
    sys.exit(1 if failures else 0)


main()
