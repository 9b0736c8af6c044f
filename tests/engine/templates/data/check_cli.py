#!/usr/bin/env python3
"""Templates, the accessibility checker and the inspector through `brivel-cli run`.

1. in.docx with house.dotx beside it (LibreOffice's template, see
   make_fixtures.sh): the template attached by a relative path, "House
   Quote" copied from it, the Organizer listing both, saved as Word. The
   saved styles part gives "House Quote" based on Normal, bold, 13 pt, and
   the settings name house.dotx as the attached template.
2. a11y.docx (python-docx): "file.accessibility" lists exactly the rules
   committed, in that order; the contrast title carries the ratio that
   WCAG 2's relative-luminance formula, computed here, gives for 999999 on
   white.
3. commented.docx (pandoc): "file.inspect" removing comments and properties
   and saved as Word leaves no author and no comment.

Always: the saved packages are read from their XML and compared with the
readings committed in cli_values.json (what python-docx and pandoc read).
With --peers: python-docx and pandoc read the files themselves, and
LibreOffice remakes house.dotx, which must serve step 1 as the committed
one does (exit 77 when a peer is missing).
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
R = '{http://schemas.openxmlformats.org/officeDocument/2006/relationships}'
PR = '{http://schemas.openxmlformats.org/package/2006/relationships}'
DC = '{http://purl.org/dc/elements/1.1/}'
CP = '{http://schemas.openxmlformats.org/package/2006/metadata/core-properties}'
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def run_cli(args, cwd):
    done = subprocess.run([CLI, 'run'] + args, cwd=cwd, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit('brivel-cli run failed: ' + done.stderr)
    return done


def printed(done, command):
    """The JSON result --print shows for a command."""
    for line in done.stdout.splitlines():
        if line.startswith(command + ': '):
            return json.loads(line[len(command) + 2:])
    sys.exit('no result for ' + command + ' in: ' + done.stdout[:500])


def xml_part(docx, name):
    with zipfile.ZipFile(docx) as z:
        if name not in z.namelist():
            return None
        return ET.fromstring(z.read(name))


def house_reading(docx):
    """House Quote's base style name, bold and size, and the attached template."""
    styles = xml_part(docx, 'word/styles.xml')
    by_id = {s.get(W + 'styleId'): s for s in styles.iter(W + 'style')}
    quote = next(s for s in by_id.values() if s.find(W + 'name').get(W + 'val') == 'House Quote')
    based = quote.find(W + 'basedOn')
    base_name = by_id[based.get(W + 'val')].find(W + 'name').get(W + 'val') if based is not None else None
    rpr = quote.find(W + 'rPr')
    bold = rpr is not None and rpr.find(W + 'b') is not None and rpr.find(W + 'b').get(W + 'val') in (None, '1', 'true')
    sz = rpr.find(W + 'sz') if rpr is not None else None
    size = int(sz.get(W + 'val')) / 2 if sz is not None else None
    settings = xml_part(docx, 'word/settings.xml')
    rels = xml_part(docx, 'word/_rels/settings.xml.rels')
    attached = None
    node = settings.find(W + 'attachedTemplate')
    if node is not None and rels is not None:
        rid = node.get(R + 'id')
        for rel in rels.iter(PR + 'Relationship'):
            if rel.get('Id') == rid:
                attached = rel.get('Target')
    return {'base': base_name, 'bold': bold, 'size': size, 'attached': attached}


def house_peer(docx):
    code = ('import docx, json, sys\n'
            'from docx.oxml.ns import qn\n'
            'd = docx.Document(sys.argv[1])\n'
            's = d.styles["House Quote"]\n'
            'part = next(r.target_part for r in d.part.rels.values() if r.reltype.endswith("/settings"))\n'
            'node = part.element.find(qn("w:attachedTemplate"))\n'
            'attached = part.rels[node.get(qn("r:id"))].target_ref if node is not None else None\n'
            'print(json.dumps({"base": s.base_style.name if s.base_style else None, "bold": s.font.bold,\n'
            '                  "size": s.font.size.pt if s.font.size else None, "attached": attached}))\n')
    return json.loads(subprocess.run([SYSTEM_PYTHON, '-c', code, docx], capture_output=True, text=True,
                                     check=True).stdout)


def wcag_ratio(a, b):
    def lum(hex_colour):
        def channel(v):
            s = v / 255
            return s / 12.92 if s <= 0.04045 else ((s + 0.055) / 1.055) ** 2.4
        r, g, b = (int(hex_colour[k:k + 2], 16) for k in (0, 2, 4))
        return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)
    hi, lo = sorted((lum(a), lum(b)), reverse=True)
    return (hi + 0.05) / (lo + 0.05)


def inspected_reading(docx):
    core = xml_part(docx, 'docProps/core.xml')
    creator = core.find(DC + 'creator') if core is not None else None
    document = xml_part(docx, 'word/document.xml')
    anchors = sum(1 for _ in document.iter(W + 'commentRangeStart')) + sum(1 for _ in document.iter(W + 'commentReference'))
    comments = xml_part(docx, 'word/comments.xml')
    listed = sum(1 for _ in comments.iter(W + 'comment')) if comments is not None else 0
    return {'author': (creator.text or '') if creator is not None else '', 'comments': anchors + listed}


def inspected_peer(docx):
    code = 'import docx, sys\nprint(docx.Document(sys.argv[1]).core_properties.author or "")\n'
    author = subprocess.run([SYSTEM_PYTHON, '-c', code, docx], capture_output=True, text=True,
                            check=True).stdout.strip()
    markdown = subprocess.run(['pandoc', docx, '-t', 'markdown', '--track-changes=all'], capture_output=True,
                              text=True, check=True).stdout
    return {'author': author, 'comments': markdown.count('comment-start')}


def house_run(work, template):
    os.makedirs(os.path.join(work, 'docs'), exist_ok=True)
    shutil.copy(os.path.join(HERE, 'in.docx'), os.path.join(work, 'docs', 'in.docx'))
    shutil.copy(template, os.path.join(work, 'docs', 'house.dotx'))
    # Run from the folder above: "house.dotx" resolves beside in.docx, not here.
    done = run_cli(['--file', 'docs/in.docx',
                    '--cmd', 'tools.attachTemplate={"path":"house.dotx"}',
                    '--cmd', 'styles.copyFrom={"path":"house.dotx","styles":["House Quote"]}',
                    '--cmd', 'styles.organizer={"path":"house.dotx"}',
                    '--print', '--save', 'out.docx'], work)
    copied = printed(done, 'styles.copyFrom')
    check(copied == {'added': ['House Quote'], 'replaced': [], 'skipped': []}, 'copy report: %s' % copied)
    organizer = printed(done, 'styles.organizer')
    check(organizer['file']['path'] == 'house.dotx', 'organizer path')
    check(any(s['name'] == 'House Quote' for s in organizer['file']['styles']), 'organizer file list')
    check(any(s['name'] == 'House Quote' and not s['builtIn'] for s in organizer['document']),
          'organizer document list')
    return os.path.join(work, 'out.docx')


def main():
    with open(os.path.join(HERE, 'cli_values.json')) as f:
        committed = json.load(f)
    if PEERS:
        missing = [p for p in ('pandoc', 'soffice') if shutil.which(p) is None]
        if missing or subprocess.run([SYSTEM_PYTHON, '-c', 'import docx'], capture_output=True).returncode != 0:
            print('skipped: python-docx, pandoc or soffice is missing (%s)' % ', '.join(missing or ['python-docx']))
            sys.exit(77)
    with tempfile.TemporaryDirectory() as work:
        out = house_run(os.path.join(work, 'house'), os.path.join(HERE, 'house.dotx'))
        check(house_reading(out) == committed['house'], 'house reading: %s' % house_reading(out))
        if PEERS:
            check(house_peer(out) == committed['house'], 'python-docx reading: %s' % house_peer(out))
            # LibreOffice makes the template again from python-docx's document.
            fresh = os.path.join(work, 'fresh')
            os.makedirs(fresh)
            subprocess.run([SYSTEM_PYTHON, os.path.join(HERE, 'make_house.py'), fresh], check=True)
            subprocess.run(['soffice', '--headless', '-env:UserInstallation=file://' + fresh + '/lo-profile',
                            '--convert-to', 'dotx', '--outdir', fresh, os.path.join(fresh, 'house-source.docx')],
                           check=True, capture_output=True)
            again = house_run(os.path.join(work, 'again'), os.path.join(fresh, 'house-source.dotx'))
            check(house_peer(again) == committed['house'], 'remade template: %s' % house_peer(again))

        done = run_cli(['--file', os.path.join(HERE, 'a11y.docx'), '--cmd', 'file.accessibility', '--print'], work)
        issues = printed(done, 'file.accessibility')['issues']
        rules = [i['rule'] for i in issues]
        check(rules == committed['a11y_rules'], 'accessibility rules: %s' % rules)
        contrast = [i['issue'] for i in issues if i['rule'] == 'contrast']
        expected = 'Text is hard to read: contrast %.1f:1, 4.5:1 needed' % wcag_ratio('999999', 'FFFFFF')
        check(contrast == [expected], 'contrast title: %s, WCAG gives %s' % (contrast, expected))
        check(expected == committed['a11y_contrast'], 'committed contrast title')

        inspected = os.path.join(work, 'inspected.docx')
        shutil.copy(os.path.join(HERE, 'commented.docx'), os.path.join(work, 'commented.docx'))
        done = run_cli(['--file', 'commented.docx', '--cmd', 'file.inspect={"remove":["comments","properties"]}',
                        '--print', '--save', 'inspected.docx'], work)
        found = printed(done, 'file.inspect')['found']
        check(found['comments'] == 2 and found['properties'], 'inspection report: %s' % found)
        check(inspected_reading(inspected) == committed['inspected'], 'inspected: %s' % inspected_reading(inspected))
        if PEERS:
            check(inspected_peer(inspected) == committed['inspected'],
                  'python-docx and pandoc: %s' % inspected_peer(inspected))
    if failures:
        print('\n'.join(failures))
        sys.exit(1)
    print('ok')


main()
