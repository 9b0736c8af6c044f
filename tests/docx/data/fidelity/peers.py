#!/usr/bin/env python3
"""What independent programs make of a Word file, as lines of text that the
fidelity check compares: the words LibreOffice places on the first page of
its PDF (pdftotext -bbox: text, left, top), the straight lines it draws there
(page borders: x1 y1 x2 y2, from the uncompressed content stream by qpdf),
and the plain text pandoc reads. Positions are points, rounded to 0.1.

Usage: peers.py FILE.docx   prints the lines for one file
Needs soffice, pdftotext, qpdf and pandoc."""

import os
import re
import subprocess
import sys
import tempfile


def peer_lines(path):
    lines = []
    with tempfile.TemporaryDirectory() as work:
        profile = 'file://' + os.path.join(work, 'lo-profile')
        subprocess.run(['soffice', '--headless', '-env:UserInstallation=' + profile, '--convert-to', 'pdf',
                        '--outdir', work, path], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        pdf = os.path.join(work, os.path.splitext(os.path.basename(path))[0] + '.pdf')
        bbox = subprocess.run(['pdftotext', '-f', '1', '-l', '1', '-bbox', pdf, '-'], check=True,
                              capture_output=True, text=True).stdout
        for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>', bbox):
            lines.append('word %s %.1f %.1f' % (m.group(3), float(m.group(1)), float(m.group(2))))
        qdf = os.path.join(work, 'page.pdf')
        subprocess.run(['qpdf', '--qdf', '--object-streams=disable', '--pages', pdf, '1', '--', pdf, qdf], check=True)
        content = open(qdf, 'rb').read().decode('latin-1')
        for m in re.finditer(r'([\d.]+) ([\d.]+) m\s+([\d.]+) ([\d.]+) l S', content):
            lines.append('line %.1f %.1f %.1f %.1f' % tuple(float(v) for v in m.groups()))
    text = subprocess.run(['pandoc', '-f', 'docx', '-t', 'plain', path], check=True, capture_output=True,
                          text=True).stdout
    for t in text.splitlines():
        if t.strip():
            lines.append('pandoc ' + t.strip())
    return lines


if __name__ == '__main__':
    for line in peer_lines(sys.argv[1]):
        print(line)
