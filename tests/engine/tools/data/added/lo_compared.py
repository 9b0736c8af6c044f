#!/usr/bin/env python3
"""LibreOffice's readings of the files here and of our comparisons of them.

Each pair of files (a paragraph then a table added, a table then a
paragraph, several of each, a table at the very end) is compared both ways
round with `brivel-cli run` and saved as Word; LibreOffice (through UNO,
../tables/lo_blocks.py) reads every file, and every saved comparison with
its own Accept All and Reject All, empty paragraphs kept. Prints
{"files": {name: blocks}, "compared": {"original>revised": {"accept":
blocks, "reject": blocks}}}, the form of lo_blocks.json.
Usage: /usr/bin/python3 lo_compared.py BRIVEL_CLI"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
NAMES = ['a', 'intro', 'para_table', 'table_para', 'several', 'table_end']
PAIRS = [('a', 'para_table'), ('a', 'table_para'), ('a', 'several'), ('intro', 'table_end')]


def cases():
    out = []
    for original, revised in PAIRS:
        out += [(original, revised), (revised, original)]
    return out


def read(cli, work):
    saved = {}
    for original, revised in cases():
        out = os.path.join(work, '%s-%s.docx' % (original, revised))
        done = subprocess.run([cli, 'run', '--file', os.path.join(HERE, original + '.docx'), '--cmd',
                               'review.compare=' + json.dumps({'path': os.path.join(HERE, revised + '.docx')}),
                               '--save', out], capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit('brivel-cli run failed: ' + done.stderr)
        saved[out] = '%s>%s' % (original, revised)
    files = {os.path.join(HERE, name + '.docx'): name for name in NAMES}
    done = subprocess.run(['/usr/bin/python3', os.path.join(HERE, '..', 'tables', 'lo_blocks.py'), '--keep-empty']
                          + list(files) + list(saved), capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit('LibreOffice failed: ' + done.stderr)
    result = {'files': {}, 'compared': {}}
    for line in done.stdout.splitlines():
        path, reading = line.split(' ', 1)
        reading = json.loads(reading)
        if path in files:
            result['files'][files[path]] = reading['accept']
        else:
            result['compared'][saved[path]] = reading
    return result


if __name__ == '__main__':
    work = tempfile.mkdtemp(prefix='brivel-added-')
    try:
        print(json.dumps(read(sys.argv[1], work), indent=1, sort_keys=True))
    finally:
        shutil.rmtree(work)
