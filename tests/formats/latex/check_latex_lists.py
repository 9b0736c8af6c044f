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
    return compiles_at_any_length_and_start(cli)


# Lists LaTeX's counters cannot print: 30 items of a second level (letters
# stop at z), and starts past what a counter holds.
BIG = ('<ol start="2147483647"><li>Big</li><li>Bigger</li></ol>'
       '<ol type="a" start="4294967290"><li>Letters</li></ol>'
       '<ol><li>Top<ol type="A" start="27"><li>Deep</li></ol></li></ol>')
EXPECTED = {
    "nested_list_30": ["30."],
    "big": ["2147483647.", "2147483648.", "z" * 30 + ".", "AA."],
}


def compiles_at_any_length_and_start(cli):
    with tempfile.TemporaryDirectory() as tmp:
        sources = {"nested_list_30": os.path.join(HERE, "data", "lists", "nested_list_30.docx"),
                   "big": os.path.join(tmp, "big.html")}
        with open(sources["big"], "w") as f:
            f.write(BIG)
        for name, source in sources.items():
            tex = os.path.join(tmp, name + ".tex")
            subprocess.run([cli, "convert", source, tex], check=True, capture_output=True)
            done = subprocess.run(["pdflatex", "-interaction=nonstopmode", "-halt-on-error", name + ".tex"], cwd=tmp,
                                  capture_output=True, text=True)
            if done.returncode != 0:
                print("FAIL: pdflatex stops on %s:\n%s" % (name, done.stdout[-2000:]))
                return 1
            text = subprocess.run(["pdftotext", "-layout", os.path.join(tmp, name + ".pdf"), "-"],
                                  capture_output=True, text=True, check=True).stdout
            for label in EXPECTED[name]:
                if label not in text:
                    print("FAIL: %s: LaTeX prints no label %s:\n%s" % (name, label, text))
                    return 1
    print("ok: LaTeX lists compile at any length and start")
    return 0


if __name__ == "__main__":
    sys.exit(main())
