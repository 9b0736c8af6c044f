#!/usr/bin/env python3
"""Compares Brivel's output of the LibreOffice fixtures with LibreOffice's.

Mode "pdf": converts each fixture NAME.docx of tests/layout/data/lo/ to PDF
with brivel-cli, reads its text lines with `pdftotext -layout` (runs of
white space collapsed, empty lines left out, as make_expected.sh made
NAME.lines) and counts the lines of NAME.lines that end at the same word
in ours: a line ends at the same word when the count of non-space
characters up to its end is a line end of ours too. Prints one line per
fixture, "NAME: pdf lines at the same words c/d", and fails (exit 1) when
a fixture is below the threshold (95 % by default).

    lo_compare.py pdf BRIVEL_CLI [NAME ...] [--min PERCENT]

Needs pdftotext (poppler-utils); the fonts of the fixtures (DejaVu and
Liberation) are taken from their usual folders through BRIVEL_FONT_DIRS.
"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data", "lo")
FONT_DIRS = "/usr/share/fonts/truetype/dejavu:/usr/share/fonts/truetype/liberation"


def lines_of(text):
    out = []
    for line in text.replace("\f", "").splitlines():
        line = re.sub(r"\s+", " ", line).strip()
        if line:
            out.append(line)
    return out


def without_line_number(line):
    # The fixtures' words hold no digits: a leading number is a line number.
    m = re.match(r"^(\d+) (.+)$", line)
    return m.group(2) if m else line


def line_ends(lines):
    ends, count = set(), 0
    for line in lines:
        here = sum(1 for c in line if not c.isspace())
        if here == 0:
            continue
        count += here
        ends.add(count)
    return ends


def pdf_lines(cli, name, work):
    docx = os.path.join(DATA, name + ".docx")
    pdf = os.path.join(work, name + ".pdf")
    env = dict(os.environ, BRIVEL_FONT_DIRS=FONT_DIRS)
    subprocess.run([cli, "convert", docx, pdf], check=True, env=env, stdout=subprocess.DEVNULL)
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], check=True, capture_output=True, text=True).stdout
    return lines_of(text)


def compare(ours, theirs):
    want = line_ends([without_line_number(l) for l in theirs])
    got = line_ends([without_line_number(l) for l in ours])
    return len(want & got), len(want)


def main(argv):
    if len(argv) < 3 or argv[1] != "pdf":
        print(__doc__.strip(), file=sys.stderr)
        return 2
    cli = argv[2]
    if subprocess.run(["sh", "-c", "command -v pdftotext"], capture_output=True).returncode != 0:
        print("skipped: pdftotext (poppler-utils) is missing")
        return 77
    rest = argv[3:]
    minimum = 95.0
    if "--min" in rest:
        i = rest.index("--min")
        minimum = float(rest[i + 1])
        del rest[i : i + 2]
    names = rest or sorted(f[:-5] for f in os.listdir(DATA) if f.endswith(".docx"))
    failed = False
    with tempfile.TemporaryDirectory() as work:
        for name in names:
            theirs = lines_of(open(os.path.join(DATA, name + ".lines"), encoding="utf-8").read())
            same, total = compare(pdf_lines(cli, name, work), theirs)
            print(f"{name}: pdf lines at the same words {same}/{total}")
            if total and same * 100 < total * minimum:
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
