#!/usr/bin/env python3
"""Writes lo_styles.docx from lo_styles.fodt with LibreOffice (a gradient
ellipse, and a see-through rectangle with a dashed outline of LibreOffice's
own dash), and lo_styles.values.json: the fill and outline markup that
LibreOffice wrote, which the drawing test expects back after a save.
Needs soffice. Run it from anywhere: python3 make_lo_fixture.py"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    soffice = shutil.which('soffice')
    if not soffice:
        sys.exit('soffice is missing')
    tmp = tempfile.mkdtemp()
    try:
        subprocess.run([soffice, '--headless', '-env:UserInstallation=file://' + os.path.join(tmp, 'profile'),
                        '--convert-to', 'docx', '--outdir', tmp, os.path.join(HERE, 'lo_styles.fodt')],
                       check=True, capture_output=True, timeout=300)
        shutil.copyfile(os.path.join(tmp, 'lo_styles.docx'), os.path.join(HERE, 'lo_styles.docx'))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    with zipfile.ZipFile(os.path.join(HERE, 'lo_styles.docx')) as z:
        doc = z.read('word/document.xml').decode('utf-8')
    values = {
        'gradient': re.findall(r'<a:gradFill.*?</a:gradFill>', doc, flags=re.S),
        'seeThrough': re.findall(r'<a:solidFill><a:srgbClr val="[0-9a-fA-F]{6}"><a:alpha [^>]*/></a:srgbClr>'
                                 r'</a:solidFill>', doc),
        'dashedLine': re.findall(r'<a:ln [^>]*>(?:(?!</a:ln>).)*<a:custDash>.*?</a:ln>', doc, flags=re.S),
        'names': re.findall(r'<wp:docPr id="\d+" name="([^"]*)"', doc),
    }
    with open(os.path.join(HERE, 'lo_styles.values.json'), 'w', encoding='utf-8') as f:
        json.dump(values, f, indent=1)
        f.write('\n')


if __name__ == '__main__':
    main()
