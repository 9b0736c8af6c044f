#!/usr/bin/env python3
"""The fidelity fixtures through `brivel-cli convert in.docx out.docx`: what
each kept is in the written XML, and, with --peers, independent programs see
the output as they see the original: LibreOffice places the words and the
page borders' lines of the output's first page within 1 point of where it
places the original's on this machine (peers.txt, made by regen_peers.sh,
records them with fonts-dejavu and fonts-liberation installed), and pandoc
reads the emoji.

Usage: check.py path/to/brivel-cli [--peers]
Exits 0 when every check holds, 1 when one fails, and 77 (skipped) with a
message when --peers is given and a peer program is missing."""

import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOLERANCE = 1.0

# Per fixture: strings the written main part must hold, and the text
# `brivel-cli text` must give for the written file (None: not checked).
EXPECTED = {
    'emoji': (['>\U0001F600</w:t>'], 'Smile \U0001F600'),
    'page-borders': (['<w:pgBorders w:zOrder="back" w:display="allPages" w:offsetFrom="page">'], None),
    'cell-margins': (['<w:tcMar><w:top w:w="360" w:type="dxa"/></w:tcMar>',
                      '<w:tblCellMar><w:left w:w="1440" w:type="dxa"/><w:right w:w="1440" w:type="dxa"/>'
                      '</w:tblCellMar>'], None),
    'grid-before': (['<w:trPr><w:gridBefore w:val="2"/><w:wBefore w:w="5760" w:type="dxa"/></w:trPr>',
                     '<w:trPr><w:gridAfter w:val="2"/><w:wAfter w:w="5760" w:type="dxa"/></w:trPr>'], None),
    # The table past the depth limit, one paragraph with its cells apart.
    'deep-table': (['<w:t xml:space="preserve">L25</w:t><w:tab/><w:t xml:space="preserve">L26 deep</w:t>'], None),
    # The link's result keeps its own formatting inside the field.
    'link': (['<w:fldChar w:fldCharType="separate"/></w:r><w:r><w:rPr><w:b/><w:color w:val="0563C1"/>'
              '<w:u w:val="single"/></w:rPr><w:t xml:space="preserve">the site</w:t>'], 'See the site now.'),
    # A table of contents stays in its content control, heading included;
    # the paragraph after it stays outside.
    'toc-unfilled': (['<w:body><w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val="Table of Contents"/>'
                      '<w:docPartUnique/></w:docPartObj></w:sdtPr><w:sdtContent><w:p><w:pPr><w:pStyle '
                      'w:val="TOCHeading"/>',
                      '<w:fldChar w:fldCharType="end"/></w:r></w:p></w:sdtContent></w:sdt><w:p><w:r><w:t '
                      'xml:space="preserve">Body</w:t>'], None),
    'toc-filled': (['<w:body><w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val="Table of Contents"/>'
                    '<w:docPartUnique/></w:docPartObj></w:sdtPr><w:sdtContent><w:p><w:pPr><w:pStyle '
                    'w:val="TOCHeading"/>',
                    '<w:t xml:space="preserve">Two</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>'
                    '</w:sdtContent></w:sdt><w:p><w:r><w:t xml:space="preserve">Body</w:t>'], None),
}
# What pandoc must read in the output.
PANDOC_HOLDS = {'emoji': 'Smile \U0001F600'}
# Fixtures whose output pandoc must read as Markdown exactly as it reads the
# original: the link text with the same formatting markers.
PANDOC_SAME_MARKDOWN = ['link']


def convert(cli, name, work):
    out = os.path.join(work, name + '.docx')
    done = subprocess.run([cli, 'convert', os.path.join(HERE, name + '.docx'), out], capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError('%s: convert failed: %s' % (name, done.stderr))
    return out


def check_xml(cli, work):
    failures = []
    for name, (holds, text) in EXPECTED.items():
        out = convert(cli, name, work)
        xml = zipfile.ZipFile(out).read('word/document.xml').decode('utf-8')
        for h in holds:
            if h not in xml:
                failures.append('%s: the written XML lacks %s' % (name, h))
        got = subprocess.run([cli, 'text', out], capture_output=True, text=True, check=True).stdout
        if text is not None and got.rstrip('\n') != text:
            failures.append('%s: text %r, expected %r' % (name, got, text))
    return failures


def committed_peers():
    peers = {}
    with open(os.path.join(HERE, 'peers.txt'), encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            name, rest = line.split(' ', 1)
            peers.setdefault(name, []).append(rest)
    return peers


def close(a, b):
    """Two peer lines agree: the same kind and words, numbers within 1 pt."""
    fa, fb = a.split(' '), b.split(' ')
    if len(fa) != len(fb) or fa[0] != fb[0]:
        return False
    numbers = 2 if fa[0] == 'word' else 4
    if fa[:len(fa) - numbers] != fb[:len(fb) - numbers]:
        return False
    return all(abs(float(x) - float(y)) <= TOLERANCE
               for x, y in zip(fa[len(fa) - numbers:], fb[len(fb) - numbers:]))


def check_peers(cli, work):
    sys.path.insert(0, HERE)
    import peers
    failures = []
    committed = committed_peers()
    for name in committed:
        out = convert(cli, name, work)
        got = peers.peer_lines(out)
        placed = [line for line in got if line.split(' ')[0] in ('word', 'line')]
        # LibreOffice places words by the fonts this machine has, so the
        # original is placed here too; peers.txt records one machine's view.
        original = peers.peer_lines(os.path.join(HERE, name + '.docx'))
        want = [line for line in original if line.split(' ')[0] in ('word', 'line')]
        if len(placed) != len(want) or not all(close(a, b) for a, b in zip(placed, want)):
            failures.append('%s: LibreOffice places the output differently:\n  got  %s\n  want %s'
                            % (name, placed, want))
        if name in PANDOC_HOLDS:
            text = ' '.join(line[len('pandoc '):] for line in got if line.startswith('pandoc '))
            if PANDOC_HOLDS[name] not in text:
                failures.append('%s: pandoc reads %r, expected %r' % (name, text, PANDOC_HOLDS[name]))
    for name in PANDOC_SAME_MARKDOWN:
        out = convert(cli, name, work)
        markdown = [subprocess.run(['pandoc', '-f', 'docx', '-t', 'markdown', path], check=True, capture_output=True,
                                   text=True).stdout for path in (os.path.join(HERE, name + '.docx'), out)]
        if markdown[0] != markdown[1]:
            failures.append('%s: pandoc reads the output as %r, the original as %r' % (name, markdown[1], markdown[0]))
    return failures


def main():
    cli = sys.argv[1]
    with_peers = '--peers' in sys.argv[2:]
    if with_peers:
        missing = [p for p in ('soffice', 'pdftotext', 'qpdf', 'pandoc') if shutil.which(p) is None]
        if missing:
            print('skipped: peer programs not installed: ' + ', '.join(missing))
            return 77
    with tempfile.TemporaryDirectory() as work:
        failures = check_peers(cli, work) if with_peers else check_xml(cli, work)
    for f in failures:
        print('FAIL ' + f)
    if not failures:
        print('all fidelity fixtures kept' + (' (peers agree)' if with_peers else ''))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
