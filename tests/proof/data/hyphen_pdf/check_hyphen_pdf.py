#!/usr/bin/env python3
"""Automatic hyphenation in PDF output, read back with pdftotext.

  check_hyphen_pdf.py BRIVEL_CLI

narrow.docx (a narrow justified column, automatic hyphenation on) must
come out with lines that end in a hyphen, each at a break that pyphen
allows for the joined word (pyphen.txt, made by make_fixtures.sh);
narrow_off.docx, the same without the setting, must have none. The text
holds no hyphens of its own. Exit code 77 (a skip) without pdftotext.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def pdf_lines(cli, name, work):
    pdf = os.path.join(work, name + ".pdf")
    subprocess.run([cli, "convert", os.path.join(HERE, name + ".docx"), pdf], check=True, capture_output=True)
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], check=True, capture_output=True, text=True).stdout
    return [line.strip() for line in text.splitlines() if line.strip()]


def main():
    cli = sys.argv[1]
    if not shutil.which("pdftotext"):
        print("skipped: pdftotext (poppler-utils) is missing")
        sys.exit(77)
    allowed = {}
    with open(os.path.join(HERE, "pyphen.txt"), encoding="utf-8") as f:
        for line in f:
            parts = line.strip().split("-")
            points, at = set(), 0
            for part in parts[:-1]:
                at += len(part)
                points.add(at)
            allowed["".join(parts)] = points
    failed = False
    with tempfile.TemporaryDirectory() as work:
        on = pdf_lines(cli, "narrow", work)
        off = pdf_lines(cli, "narrow_off", work)
    ends = [i for i, line in enumerate(on) if line.endswith("-")]
    print(f"with automatic hyphenation: {len(ends)} of {len(on)} lines end in a hyphen")
    if not ends:
        print("FAIL: no line ends in a hyphen")
        failed = True
    for i in ends:
        head = re.search(r"([A-Za-z]+)-$", on[i])
        tail = re.match(r"([A-Za-z]+)", on[i + 1]) if i + 1 < len(on) else None
        if not head or not tail:
            print(f"FAIL: line {i + 1} ends in a hyphen that splits no word: {on[i]!r}")
            failed = True
            continue
        word = (head.group(1) + tail.group(1)).lower()
        ok = len(head.group(1)) in allowed.get(word, ())
        print(f"  {head.group(1)}-{tail.group(1)}: {'allowed' if ok else 'NOT allowed'} by pyphen")
        failed = failed or not ok
    off_ends = [line for line in off if line.endswith("-")]
    print(f"without the setting: {len(off_ends)} of {len(off)} lines end in a hyphen")
    if off_ends:
        failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
