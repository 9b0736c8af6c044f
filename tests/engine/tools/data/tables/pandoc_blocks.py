#!/usr/bin/env python3
"""The blocks pandoc reads from a Word file, as the comparison tests hold
them: a paragraph is its text (empty paragraphs left out), a table its rows,
a row its cells, a cell its blocks.
Usage: pandoc_blocks.py FILE.docx [accept|reject|all]  (prints JSON)"""
import json
import subprocess
import sys


def inline_text(inlines):
    out = []
    for i in inlines:
        t, c = i['t'], i.get('c')
        if t == 'Str':
            out.append(c)
        elif t in ('Space', 'SoftBreak'):
            out.append(' ')
        elif t == 'LineBreak':
            out.append('\n')
        elif t in ('Emph', 'Strong', 'Strikeout', 'Superscript', 'Subscript', 'SmallCaps', 'Underline'):
            out.append(inline_text(c))
        elif t in ('Span', 'Quoted', 'Link', 'Cite'):
            out.append(inline_text(c[1] if t != 'Cite' else c[1]))
    return ''.join(out)


def rows_of(table):
    _attr, _caption, _specs, head, bodies, foot = table
    rows = list(head[1])
    for body in bodies:
        rows += body[2] + body[3]
    rows += foot[1]
    return [[blocks(cell[4]) for cell in row[1]] for row in rows]


def blocks(items):
    out = []
    for b in items:
        t, c = b['t'], b.get('c')
        if t in ('Para', 'Plain'):
            text = inline_text(c)
            if text:
                out.append(text)
        elif t == 'Table':
            out.append(rows_of(c))
        elif t == 'Div':
            out += blocks(c[1])
    return out


def read(path, mode='accept'):
    done = subprocess.run(['pandoc', '--track-changes=' + mode, '-t', 'json', path],
                          capture_output=True, text=True, check=True)
    return blocks(json.loads(done.stdout)['blocks'])


if __name__ == '__main__':
    print(json.dumps(read(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else 'accept')))
