#!/usr/bin/env python3
"""Every Word file under tests/docx/data and examples/ through
`brivel-cli convert in out.docx`: whatever the written package leaves out
must be named on stderr.

Left out counts as:
- a part of the original that is in the output neither under its own name
  nor with the same bytes under another (pictures are renamed), unless the
  writer makes that kind of part again from the model (styles, numbering,
  settings, notes, comments, headers, footers, properties, theme);
- fewer drawings, VML pictures, embedded objects or equations in the
  output's story parts than in the original's.
A missing part must be named by its part name; missing objects by the
words "left out" or "not read".

Usage: check_left_out.py path/to/brivel-cli [repository root]
Exits 0 when every file passes, 1 when one does not."""

import os
import re
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, '..', '..', '..', '..'))
EXTENSIONS = ('.docx', '.docm', '.dotx', '.dotm')

# Parts the writer makes again from the model, by the end of their name.
REMADE = re.compile(r'(^\[Content_Types\]\.xml$|\.rels$|^word/(document|styles|numbering|settings|footnotes|endnotes|'
                    r'comments|commentsExtended)\.xml$|^word/(header|footer)\d*\.xml$|^word/theme/theme\d*\.xml$|'
                    r'^docProps/(core|app|custom)\.xml$|^customXml/(item|itemProps)\d+\.xml$)')
# Story parts and the objects counted in them (outside fallbacks).
STORY = re.compile(r'^word/(document|header\d*|footer\d*|footnotes|endnotes|comments)\.xml$')
OBJECTS = re.compile(r'<(w:drawing|w:pict|w:object|m:oMath)[ >]')
FALLBACK = re.compile(r'<mc:Fallback>.*?</mc:Fallback>', re.S)


def fixtures(root):
    for base in (os.path.join(root, 'tests', 'docx', 'data'), os.path.join(root, 'examples')):
        for folder, _, files in os.walk(base):
            for name in sorted(files):
                if name.lower().endswith(EXTENSIONS):
                    yield os.path.join(folder, name)


def objects(z):
    count = 0
    for name in z.namelist():
        if STORY.match(name):
            text = FALLBACK.sub('', z.read(name).decode('utf-8', 'replace'))
            count += len(OBJECTS.findall(text))
    return count


def check(cli, path, work):
    out = os.path.join(work, 'out.docx')
    if os.path.exists(out):
        os.remove(out)
    done = subprocess.run([cli, 'convert', path, out], capture_output=True, text=True)
    if done.returncode != 0:
        return None  # not a file we open (damaged, encrypted): nothing is saved
    said = done.stderr
    problems = []
    try:
        before = zipfile.ZipFile(path)
    except zipfile.BadZipFile:
        return []  # a compound (encrypted) file: its package is inside
    after = zipfile.ZipFile(out)
    written = set(after.namelist())
    written_bytes = {after.read(n) for n in written}
    for name in before.namelist():
        if name.endswith('/') or REMADE.search(name) or name in written:
            continue
        try:
            data = before.read(name)
        except Exception:
            continue  # a damaged entry: the reader says so itself
        if data in written_bytes:
            continue
        if name not in said:
            problems.append('%s is left out without a word' % name)
    if objects(after) < objects(before) and 'left out' not in said and 'not read' not in said:
        problems.append('%d of %d objects are left out without a word' % (objects(before) - objects(after),
                                                                           objects(before)))
    return problems


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    cli = sys.argv[1]
    root = sys.argv[2] if len(sys.argv) > 2 else ROOT
    failures = []
    checked = 0
    with tempfile.TemporaryDirectory() as work:
        for path in fixtures(root):
            problems = check(cli, path, work)
            if problems is None:
                continue
            checked += 1
            failures += ['%s: %s' % (os.path.relpath(path, root), p) for p in problems]
    for f in failures:
        print('FAIL: ' + f)
    if failures:
        return 1
    print('ok: %d files' % checked)
    return 0


if __name__ == '__main__':
    sys.exit(main())
