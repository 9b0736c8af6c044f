#!/usr/bin/env python3
"""A picture and a floating ellipse (doc.json with blue.png beside it)
through one `brivel-cli run`: the Selection Pane, alternative text on the
picture, the "offsetTop" shadow and a green fill on the ellipse, saved as
Word.

Always: the pane lists "Picture 1" and "Ellipse 2", the effects answer
counts one shape, the ellipse's extents are [2, 5, 2, 0], nothing is said
left out, and the saved package carries the description, shadow and fill
markup that the peers were given when peer_values.json was made; the
committed peer values show the description as pandoc's `![A blue box]`,
and LibreOffice's shadow 3 pt up with the fill #00ff00.

With --peers: pandoc and LibreOffice read today's saved file as
peer_values.json records (exit 77 when one is missing).
With --write: remakes doc.json, blue.png and peer_values.json (needs both
peers); check the new values by eye before committing them.
Usage: check_styled_objects.py BRIVEL_CLI [--peers | --write]"""
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CLI = sys.argv[1]
PEERS = '--peers' in sys.argv[2:]
WRITE = '--write' in sys.argv[2:]
VALUES = os.path.join(HERE, 'peer_values.json')
failures = []

COMMANDS = [
    'arrange.selectionPane',
    'select.objects={"index":0}',
    'picture.altText={"text":"A blue box"}',
    'select.objects={"index":1}',
    'shape.effects={"shadow":"offsetTop"}',
    'shape.fill={"color":"#00ff00"}',
]

ODF = {
    'draw': 'urn:oasis:names:tc:opendocument:xmlns:drawing:1.0',
    'style': 'urn:oasis:names:tc:opendocument:xmlns:style:1.0',
    'svg': 'urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0',
}


def fail(msg):
    failures.append(msg)
    print('FAIL: ' + msg)


def check(what, got, want):
    if got != want:
        fail('%s: got %r, want %r' % (what, got, want))


def png(w, h, rgb):
    raw = b''.join(b'\x00' + bytes(rgb) * w for _ in range(h))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

    header = struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')


def make_fixture():
    text = 'A picture \ufffc and a shape \ufffc.'
    doc = {'body': [{
        'kind': 'para', 'text': text, 'runs': [{'len': len(text.encode('utf-8'))}],
        'objects': [
            {'type': 'image', 'media': 'blue.png', 'w': 72, 'h': 72},
            {'type': 'shape', 'kind': 'ellipse', 'w': 144, 'h': 72, 'fill': [0, 0, 255],
             'float': {'wrap': 'square', 'hRel': 'column', 'vRel': 'paragraph', 'x': 200, 'y': 0}},
        ]}]}
    with open(os.path.join(HERE, 'doc.json'), 'w') as f:
        json.dump(doc, f, indent=1)
        f.write('\n')
    with open(os.path.join(HERE, 'blue.png'), 'wb') as f:
        f.write(png(8, 8, (0, 0, 255)))


def ours(docx):
    """The markup of the saved package that the peers read."""
    with zipfile.ZipFile(docx) as z:
        xml = z.read('word/document.xml').decode('utf-8')
    return {
        'docPr': re.findall(r'<wp:docPr [^>]*>', xml),
        'effects': re.findall(r'<a:effectLst>.*?</a:effectLst>', xml, flags=re.S),
        'fills': re.findall(r'<wps:spPr>.*?(<a:solidFill>.*?</a:solidFill>)', xml, flags=re.S),
    }


def pandoc_pictures(docx):
    md = subprocess.run(['pandoc', '-t', 'markdown', docx], capture_output=True, text=True).stdout
    return re.findall(r'!\[[^\]]*\]', ' '.join(md.split()))


def libreoffice_values(docx, tmp):
    """The picture's description and the ellipse's graphic style in
    LibreOffice's flat ODT of the file."""
    outdir = os.path.join(tmp, 'lo')
    profile = 'file://' + os.path.join(tmp, 'lo-profile')
    subprocess.run(['soffice', '-env:UserInstallation=' + profile, '--headless', '--convert-to', 'fodt',
                    '--outdir', outdir, docx], capture_output=True, timeout=300)
    fodt = os.path.join(outdir, os.path.splitext(os.path.basename(docx))[0] + '.fodt')
    if not os.path.exists(fodt):
        fail('LibreOffice wrote no flat ODT')
        return {}
    root = ET.parse(fodt).getroot()
    styles = {s.get('{%s}name' % ODF['style']): s for s in root.iter('{%s}style' % ODF['style'])}
    out = {}
    for frame in root.iter('{%s}frame' % ODF['draw']):
        desc = frame.find('svg:desc', ODF)
        out['picture ' + frame.get('{%s}name' % ODF['draw'], '')] = desc.text if desc is not None else None
    for shape in root.iter('{%s}custom-shape' % ODF['draw']):
        style = styles.get(shape.get('{%s}style-name' % ODF['draw']))
        props = style.find('style:graphic-properties', ODF) if style is not None else None
        values = {}
        for key in ('fill', 'fill-color', 'shadow', 'shadow-offset-x', 'shadow-offset-y'):
            values[key] = props.get('{%s}%s' % (ODF['draw'], key)) if props is not None else None
        out['shape ' + shape.get('{%s}name' % ODF['draw'], '')] = values
    return out


def inches_to_pt(text):
    return round(float(text.removesuffix('in')) * 72, 1)


def main():
    if WRITE:
        make_fixture()
    for peer in (('pandoc', 'soffice') if PEERS or WRITE else ()):
        if not shutil.which(peer):
            print('skip: %s is not installed: the peer readings are not checked' % peer)
            return 77
    tmp = tempfile.mkdtemp()
    try:
        # The document is copied with its picture, as a user's folder would be.
        for name in ('doc.json', 'blue.png'):
            shutil.copy(os.path.join(HERE, name), tmp)
        saved = os.path.join(tmp, 'out.docx')
        args = [CLI, 'run', '--file', os.path.join(tmp, 'doc.json')]
        for command in COMMANDS:
            args += ['--cmd', command]
        run = subprocess.run(args + ['--print', '--save', saved], capture_output=True, text=True)
        check('exit code', run.returncode, 0)
        check('stderr', run.stderr, 'wrote %s\n' % saved)
        lines = run.stdout.splitlines()
        check('answers', [line.split(':', 1)[0] for line in lines], [c.split('=', 1)[0] for c in COMMANDS])
        if len(lines) == len(COMMANDS):
            answers = [json.loads(line.split(': ', 1)[1]) for line in lines]
            check('pane names', [e['name'] for e in answers[0]], ['Picture 1', 'Ellipse 2'])
            check('picture description', answers[2]['object']['alt'], 'A blue box')
            check('shapes changed', answers[4]['shapes'], 1)
            check('ellipse extents', answers[5]['object']['float']['effect'], [2.0, 5.0, 2.0, 0.0])
            check('ellipse fill', answers[5]['object']['fill'], [0, 255, 0])
        if not os.path.exists(saved):
            fail('no saved file')
            return 1
        markup = ours(saved)
        if WRITE:
            values = {'ours': markup, 'pandoc': pandoc_pictures(saved), 'libreoffice': libreoffice_values(saved, tmp)}
            with open(VALUES, 'w') as f:
                json.dump(values, f, indent=1, ensure_ascii=False)
                f.write('\n')
            print(json.dumps(values, indent=1, ensure_ascii=False))
        with open(VALUES) as f:
            values = json.load(f)
        # What the peers were given is what we write today.
        check('saved markup', markup, values['ours'])
        # What they read from it.
        check('pandoc pictures', values['pandoc'], ['![A blue box]'])
        lo = values['libreoffice']
        check('LibreOffice picture description', lo.get('picture Picture 1'), 'A blue box')
        shape = lo.get('shape Shape 2', {})
        check('LibreOffice fill', (shape.get('fill'), shape.get('fill-color')), ('solid', '#00ff00'))
        check('LibreOffice shadow', shape.get('shadow'), 'visible')
        check('LibreOffice shadow offset (pt)',
              (inches_to_pt(shape.get('shadow-offset-x', 'nan')), inches_to_pt(shape.get('shadow-offset-y', 'nan'))),
              (0.0, -3.0))
        if PEERS:
            check('pandoc today', pandoc_pictures(saved), values['pandoc'])
            check('LibreOffice today', libreoffice_values(saved, tmp), values['libreoffice'])
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if failures:
        print('%d failure(s)' % len(failures))
        return 1
    print('ok')
    return 0


sys.exit(main())
