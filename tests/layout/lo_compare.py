#!/usr/bin/env python3
"""Compares Brivel's output of the LibreOffice fixtures with LibreOffice's.

Mode "pdf": converts each fixture NAME.docx of tests/layout/data/lo/ to PDF
with brivel-cli, reads its text lines with `pdftotext -layout` (runs of
white space collapsed, empty lines left out, as make_expected.sh made
NAME.lines) and counts the lines of NAME.lines that hold the same words as
a line of ours: they start and end at the same words. pdftotext sets lines
of side-by-side columns that share a baseline on one text line, in either
PDF, so a line of ours is also taken apart at its column gaps (three or
more spaces) and its neighbouring pieces joined. A leading line number is
left out. Prints one line per fixture, "NAME: pdf lines at the same words
c/d", and fails (exit 1) when a fixture is below the threshold (95 % by
default).

    lo_compare.py pdf BRIVEL_CLI [NAME ...] [--min PERCENT]

Needs pdftotext (poppler-utils); the fonts of the fixtures (DejaVu and
Liberation) are taken from their usual folders through BRIVEL_FONT_DIRS.
"""
import os
import re
import subprocess
import sys
import tempfile
from collections import Counter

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


def collapse(line):
    return re.sub(r"\s+", " ", line).strip()


def candidates(raw_text):
    """Our lines, their pieces between column gaps (three or more spaces),
    neighbouring pieces joined, and a left-hand piece joined with the
    right-hand piece of the rows next to it (the other PDF may set the
    columns' baselines a little apart, so its lines pair them otherwise)."""
    found = Counter()
    rows = []
    for raw in raw_text.replace("\f", "\n").splitlines():
        whole = collapse(raw)
        if not whole:
            continue
        found[without_line_number(whole)] += 1
        spans = [(m.start(), without_line_number(collapse(m.group(0))))
                 for m in re.finditer(r"\S+(?: {1,2}\S+)*", raw)]
        pieces = [p for _, p in spans]
        if len(pieces) > 1:
            for p in pieces:
                found[p] += 1
            for a, b in zip(pieces, pieces[1:]):
                found[a + " " + b] += 1
        left = pieces[0] if spans and spans[0][0] < 8 else None
        right = pieces[-1] if spans and (len(spans) > 1 or spans[0][0] >= 20) else None
        rows.append((left, right))
    for r, (left, _) in enumerate(rows):
        for other in (r - 1, r + 1):
            if left and 0 <= other < len(rows) and rows[other][1] and rows[other][1] != left:
                found[left + " " + rows[other][1]] += 1
    return found


def pdf_text(cli, name, work):
    docx = os.path.join(DATA, name + ".docx")
    pdf = os.path.join(work, name + ".pdf")
    env = dict(os.environ, BRIVEL_FONT_DIRS=FONT_DIRS)
    subprocess.run([cli, "convert", docx, pdf], check=True, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return subprocess.run(["pdftotext", "-layout", pdf, "-"], check=True, capture_output=True, text=True).stdout


def compare(ours_raw, theirs):
    found = candidates(ours_raw)
    same = 0
    for line in theirs:
        line = without_line_number(line)
        if found[line] > 0:
            found[line] -= 1
            same += 1
    return same, len(theirs)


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
            same, total = compare(pdf_text(cli, name, work), theirs)
            print(f"{name}: pdf lines at the same words {same}/{total}")
            if total and same * 100 < total * minimum:
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
