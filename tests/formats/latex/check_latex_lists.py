#!/usr/bin/env python3
"""The numbers of brivel-cli's LaTeX lists against those of its PDF, for
data/lists/list_numbers.docx (remade by make_lists.py): a list going on
after a paragraph, one whose level starts at 5, one started at 3 by its
override, a nested one going on after a paragraph.

usage: check_latex_lists.py BRIVEL_CLI

pdflatex compiles the LaTeX; pdftotext reads each item's number from both
PDFs ("4. Bop"; LaTeX's nested items "(b) Inner two"). Skips (77) without
pdflatex or pdftotext."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "data", "lists", "list_numbers.docx")
ITEM = re.compile(r"^\s*(?:(\d+)\.|\(([a-z])\))\s+(\S.*?)\s*$")


def numbers(pdf):
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True, check=True).stdout
    found = []
    for line in text.splitlines():
        match = ITEM.match(line)
        if match:
            number = int(match.group(1)) if match.group(1) else ord(match.group(2)) - ord("a") + 1
            found.append((match.group(3), number))
    return found


def main():
    cli = sys.argv[1]
    for peer in ("pdflatex", "pdftotext"):
        if not shutil.which(peer):
            print("skip: %s is not installed" % peer)
            return 77
    with tempfile.TemporaryDirectory() as tmp:
        tex = os.path.join(tmp, "lists.tex")
        ours = os.path.join(tmp, "ours.pdf")
        for out in (tex, ours):
            subprocess.run([cli, "convert", SOURCE, out], check=True, capture_output=True)
        done = subprocess.run(["pdflatex", "-interaction=nonstopmode", "-halt-on-error", "lists.tex"], cwd=tmp,
                              capture_output=True, text=True)
        if done.returncode != 0:
            print("FAIL: pdflatex failed:\n" + done.stdout[-2000:])
            return 1
        latex = numbers(os.path.join(tmp, "lists.pdf"))
        pdf = numbers(ours)
    if not pdf or latex != pdf:
        print("FAIL: LaTeX numbers the items %s, our PDF %s" % (latex, pdf))
        return 1
    print("ok: LaTeX numbers %d items as our PDF does" % len(pdf))
    return 0


if __name__ == "__main__":
    sys.exit(main())
