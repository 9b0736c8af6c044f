#!/usr/bin/env python3
"""What the user made, saved as Word through `brivel-cli run`, against what
LibreOffice reads from the saved files.

Cases (documents made from nothing by the commands):
- textbox_picture: a text box holding the text "hello" and a picture;
- drop_cap: a paragraph with a drop cap of three lines (drop_cap_odt: the
  same saved as ODT);
- equation_numbers: two numbered display equations.

Always: each run succeeds, our own reader finds in the saved file what was
made (the text box with its text and picture as a box, the drop cap, both
equation numbers still automatic), and the committed peer values show
LibreOffice reading the box with its text and picture and the drop cap of
three lines (LibreOffice is not asked about the equations: without its
formula module it shows none).

With --peers: LibreOffice reads today's saved files again as
peer_values.json records (exit 77 when it is missing).
With --write: remakes peer_values.json (needs LibreOffice); check the new
values by eye before committing them.
Usage: check_save_keeps.py BRIVEL_CLI [--peers | --write]"""
import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
CLI = sys.argv[1]
PEERS = '--peers' in sys.argv[2:]
WRITE = '--write' in sys.argv[2:]
VALUES = os.path.join(HERE, 'peer_values.json')
failures = []
# The cases LibreOffice is asked about; it shows no equations without its
# formula module, so the numbers are checked against our reader only.
PEER_CASES = ('textbox_picture', 'drop_cap', 'drop_cap_odt')

# A 1 x 1 PNG.
PNG = base64.b64decode('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==')


def cases(picture):
    start = 'caret.set={"pos":{"story":"body","path":[0],"off":0}}'
    return [
        ('textbox_picture', ['text.insert={"text":"before"}', 'insert.textBox={"text":"hello"}',
                             'insert.picture=' + json.dumps({'path': picture})]),
        ('drop_cap', ['text.insert={"text":"Drop cap paragraph, long enough to wrap round its letter."}', start,
                      'insert.dropCap={"lines":3}']),
        ('drop_cap_odt', ['text.insert={"text":"Drop cap paragraph, long enough to wrap round its letter."}', start,
                          'insert.dropCap={"lines":3}']),
        ('equation_numbers', ['text.insert={"text":"first"}', 'insert.equation={"linear":"a+b"}',
                              'equation.number={"value":true}', start, 'insert.equation={"linear":"c+d"}',
                              'equation.number={"value":true}']),
    ]


def fail(msg):
    failures.append(msg)
    print('FAIL: ' + msg)


def check(what, got, want):
    if got != want:
        fail('%s: got %r, want %r' % (what, got, want))


def ours(path, tmp):
    """What our own reader finds in the saved file, through its JSON form."""
    out = os.path.join(tmp, os.path.basename(path) + '.json')
    subprocess.run([CLI, 'convert', path, out], capture_output=True)
    with open(out) as f:
        doc = json.load(f)
    text = json.dumps(doc)
    return {
        'drop caps': len(re.findall(r'"dropCap": *3', text)),
        'text boxes holding hello': len(re.findall(r'"kind": *"textBox"', text)) and 'hello' in text,
        'pictures': text.count('"type": "image"') + text.count('"type":"image"'),
        # A number mark still at the end of its row: the number is automatic.
        'automatic numbers': len(re.findall(r'#"[^{}]*}\]\]', text)),
    }


def libreoffice(case, docx, tmp):
    outdir = os.path.join(tmp, 'lo-' + case)
    profile = 'file://' + os.path.join(tmp, 'lo-profile')
    for kind in ('txt:Text (encoded):UTF8', 'fodt'):
        subprocess.run(['soffice', '-env:UserInstallation=' + profile, '--headless', '--convert-to', kind,
                        '--outdir', outdir, docx], capture_output=True, timeout=300)
    stem = os.path.join(outdir, os.path.splitext(os.path.basename(docx))[0])
    if not os.path.exists(stem + '.txt') or not os.path.exists(stem + '.fodt'):
        fail('LibreOffice wrote no text or flat ODT of ' + case)
        return {}
    with open(stem + '.fodt', encoding='utf-8') as f:
        fodt = f.read()
    with open(stem + '.txt', encoding='utf-8-sig') as f:
        text = f.read()
    out = {}
    if case == 'textbox_picture':
        # LibreOffice makes a Word text box a shape holding its text (or a
        # frame with a text box).
        boxes = re.findall(r'<draw:custom-shape.*?</draw:custom-shape>|<draw:text-box.*?</draw:text-box>', fodt, re.S)
        out['text boxes'] = len(boxes)
        out['text boxes holding hello and a picture'] = sum(1 for b in boxes if 'hello' in b and '<draw:image' in b)
    elif case.startswith('drop_cap'):
        out['drop caps'] = re.findall(r'<style:drop-cap[^>]*style:lines="(\d+)"', fodt)
        out['text'] = text.strip()
    return out


def main():
    if (PEERS or WRITE) and not shutil.which('soffice'):
        print('skip: soffice is not installed: the peer readings are not checked')
        return 77
    tmp = tempfile.mkdtemp()
    try:
        picture = os.path.join(tmp, 'pic.png')
        with open(picture, 'wb') as f:
            f.write(PNG)
        saved = {}
        mine = {}
        for case, commands in cases(picture):
            out = os.path.join(tmp, case + ('.odt' if case.endswith('_odt') else '.docx'))
            args = [CLI, 'run']
            for command in commands:
                args += ['--cmd', command]
            run = subprocess.run(args + ['--save', out], capture_output=True, text=True)
            check(case + ' exit code', run.returncode, 0)
            check(case + ' says something is left out', 'left out' in run.stderr, False)
            if not os.path.exists(out):
                fail(case + ': no saved file')
                continue
            saved[case] = out
            mine[case] = ours(out, tmp)
        if len(saved) != 4:
            return 1
        check('ours: the text box holds its text', mine['textbox_picture']['text boxes holding hello'], True)
        check('ours: the picture in the box', mine['textbox_picture']['pictures'], 1)
        check('ours: drop caps', mine['drop_cap']['drop caps'], 1)
        check('ours: drop caps through ODT', mine['drop_cap_odt']['drop caps'], 1)
        check('ours: automatic equation numbers', mine['equation_numbers']['automatic numbers'], 2)
        if WRITE:
            values = {'libreoffice': {case: libreoffice(case, saved[case], tmp) for case in PEER_CASES}}
            with open(VALUES, 'w') as f:
                json.dump(values, f, indent=1, ensure_ascii=False)
                f.write('\n')
            print(json.dumps(values, indent=1, ensure_ascii=False))
        with open(VALUES) as f:
            values = json.load(f)
        lo = values['libreoffice']
        check('LibreOffice text boxes', lo['textbox_picture']['text boxes'], 1)
        check('LibreOffice text box holding its text and picture',
              lo['textbox_picture']['text boxes holding hello and a picture'], 1)
        for case in ('drop_cap', 'drop_cap_odt'):
            check('LibreOffice drop caps ' + case, lo[case]['drop caps'], ['3'])
            check('LibreOffice drop cap paragraph text ' + case, lo[case]['text'].startswith('Drop cap paragraph'), True)
        if PEERS:
            for case in PEER_CASES:
                path = saved[case]
                check('LibreOffice today ' + case, libreoffice(case, path, tmp), lo[case])
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if failures:
        print('%d failure(s)' % len(failures))
        return 1
    print('ok')
    return 0


if __name__ == '__main__':
    sys.exit(main())
