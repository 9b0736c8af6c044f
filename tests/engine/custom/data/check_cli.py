#!/usr/bin/env python3
"""Versions, Quick Parts, repeat and templates through `brivel-cli run` on
the handbook (examples/handbook.docx).

1. A version saved, the text replaced by "document.setText" and version 0
   restored: the saved document reads as the handbook does; with
   "edit.undo" after the restore it reads as the replacement.
2. The heading "Getting started" (its whole paragraph) saved as a Quick
   Part, inserted in a new paragraph at the end and inserted again by
   "edit.repeat": the heading's text is read three times.
3. "file.saveTemplate" with 't' writes 't.dotx', whose [Content_Types].xml
   declares the template main part and whose text reads as the handbook's.

Always: the saved packages are read from their XML (paragraph texts) and
compared with the readings that pandoc and LibreOffice gave, committed in
cli_values.json; texts are compared by their letters and digits only, since
the peers draw tables, list bullets and white space each in their own way.
With --peers: pandoc and LibreOffice read the files themselves (exit 77 when
one is missing). With --regenerate: the peers' readings are written to
cli_values.json.
Usage: check_cli.py BRIVEL_CLI HANDBOOK_DOCX [--peers | --regenerate]"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
CLI = os.path.abspath(sys.argv[1])
HANDBOOK = os.path.abspath(sys.argv[2])
PEERS = '--peers' in sys.argv[3:] or '--regenerate' in sys.argv[3:]
REGENERATE = '--regenerate' in sys.argv[3:]
VALUES = os.path.join(HERE, 'cli_values.json')
W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'
TEMPLATE_MAIN = 'application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml'
REPLACEMENT = 'Replaced by one line.'
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def run_cli(args, cwd):
    done = subprocess.run([CLI, 'run'] + args, cwd=cwd, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit('brivel-cli run failed: ' + done.stderr)
    return done


def cmd(command_id, params=None):
    return ['--cmd', command_id + '=' + json.dumps(params or {})]


def letters(text):
    return ''.join(c for c in text if c.isalnum())


def package_text(docx):
    """The body's paragraph texts, joined by line feeds."""
    with zipfile.ZipFile(docx) as z:
        root = ET.fromstring(z.read('word/document.xml'))
    out = []
    for p in root.iter(W + 'p'):
        out.append(''.join(t.text or '' for t in p.iter(W + 't')))
    return '\n'.join(out)


def pandoc_reading(docx):
    done = subprocess.run(['pandoc', '-s', '-f', 'docx', '-t', 'plain', '--wrap=none', docx], capture_output=True,
                          text=True)
    if done.returncode != 0:
        sys.exit('pandoc failed: ' + done.stderr)
    return done.stdout


def libreoffice_reading(path, work):
    """The text LibreOffice converts the file to, from a fresh profile."""
    profile = tempfile.mkdtemp(prefix='lo-', dir=work)
    out = os.path.join(work, 'lo-out')
    done = subprocess.run(['soffice', '--headless', '-env:UserInstallation=file://' + profile, '--convert-to',
                           'txt:Text (encoded):UTF8', '--outdir', out, path], capture_output=True, text=True,
                          timeout=240)
    target = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + '.txt')
    if done.returncode != 0 or not os.path.exists(target):
        sys.exit('LibreOffice failed: ' + done.stdout + done.stderr)
    with open(target, encoding='utf-8-sig') as f:
        return f.read()


def main():
    if PEERS and (not shutil.which('pandoc') or not shutil.which('soffice')):
        print('skipped: pandoc or LibreOffice (soffice) is missing')
        sys.exit(77)
    values = {}
    if not REGENERATE:
        with open(VALUES) as f:
            values = json.load(f)
    readings = {}
    work = tempfile.mkdtemp(prefix='brivel-custom-')
    try:
        # 1. a version restored, then the restore undone
        restored = os.path.join(work, 'restored.docx')
        undone = os.path.join(work, 'undone.docx')
        steps = (cmd('file.versions', {'save': 'handbook'}) + cmd('document.setText', {'text': REPLACEMENT}) +
                 cmd('file.versions', {'restore': 0}))
        run_cli(['--file', HANDBOOK] + steps + ['--save', restored], work)
        run_cli(['--file', HANDBOOK] + steps + cmd('edit.undo') + ['--save', undone], work)
        if PEERS:
            readings['handbook'] = letters(pandoc_reading(HANDBOOK))
            check(letters(pandoc_reading(restored)) == readings['handbook'],
                  'pandoc reads the restored handbook as %r' % pandoc_reading(restored))
            check(letters(pandoc_reading(undone)) == letters(REPLACEMENT),
                  'pandoc reads the undone restore as %r' % pandoc_reading(undone))
        if not REGENERATE:
            check(letters(package_text(restored)) == values['handbook'], 'restored: %r' % package_text(restored))
            check(letters(package_text(undone)) == letters(REPLACEMENT), 'undone: %r' % package_text(undone))

        # 2. a Quick Part inserted at the end and repeated
        parts = os.path.join(work, 'parts.docx')
        run_cli(['--file', HANDBOOK] + cmd('select.text', {'text': 'Getting started'}) + cmd('select.paragraph') +
                cmd('insert.quickParts', {'save': 'start'}) + cmd('caret.docEnd') + cmd('text.newParagraph') +
                cmd('insert.quickParts', {'insert': 'start'}) + cmd('edit.repeat') + ['--save', parts], work)
        if PEERS:
            readings['heading_count'] = pandoc_reading(parts).count('Getting started')
            check(readings['heading_count'] == 3, 'pandoc reads the heading %d times' % readings['heading_count'])
        if not REGENERATE:
            count = package_text(parts).count('Getting started')
            check(count == values['heading_count'], 'the heading is in the package %d times' % count)

        # 3. a template saved, declared as one and read by LibreOffice
        run_cli(['--file', HANDBOOK] + cmd('file.saveTemplate', {'path': 't'}), work)
        template = os.path.join(work, 't.dotx')
        check(os.path.exists(template), 't.dotx was not written')
        if os.path.exists(template):
            with zipfile.ZipFile(template) as z:
                types = ET.fromstring(z.read('[Content_Types].xml'))
            declared = {o.get('PartName'): o.get('ContentType') for o in types
                        if o.tag.endswith('Override')}
            check(declared.get('/word/document.xml') == TEMPLATE_MAIN,
                  'the main part is declared as %r' % declared.get('/word/document.xml'))
            if PEERS:
                readings['template'] = letters(libreoffice_reading(template, work))
                check(readings['template'] == letters(libreoffice_reading(HANDBOOK, work)),
                      'LibreOffice reads the template differently from the handbook')
            if not REGENERATE:
                check(letters(package_text(template)) == values['template'], 'template: %r' % package_text(template))
    finally:
        shutil.rmtree(work)
    if REGENERATE and not failures:
        with open(VALUES, 'w') as f:
            json.dump(readings, f, indent=1, ensure_ascii=False)
            f.write('\n')
    for f in failures:
        print('FAIL:', f)
    sys.exit(1 if failures else 0)


main()
