#!/usr/bin/env python3
"""Reads the XHTML of `pdftotext -bbox-layout` of a document whose pages
hold two columns (a full-width section may follow them on the same page)
and writes two files:

- NAME.lines: each page's text lines in reading order, after a line
  "=== page N": the first column from top to bottom, then the second, then
  the full-width text below them;
- NAME.columns: one line per page, "N LEFT RIGHT": how many lines stand in
  the first and in the second column.

A line crossing the page's middle is full width, and so is every line from
the top of the first such line down; of the others, a line starting left
of the middle is in the first column. (pdftotext's own flow order pairs
the columns' paragraphs by height, so it is not used.)

    column_lines.py BBOX.html NAME.lines NAME.columns
"""
import html
import re
import sys

source, lines_out, columns_out = sys.argv[1:4]
text = open(source, encoding="utf-8").read()
LINE = re.compile(r'<line xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)"[^>]*>(.*?)</line>', re.S)
WORD = re.compile(r"<word[^>]*>(.*?)</word>", re.S)

with open(lines_out, "w", encoding="utf-8") as lines, open(columns_out, "w", encoding="utf-8") as columns:
    for number, page in enumerate(re.split(r"<page ", text)[1:], start=1):
        middle = float(re.match(r'width="([\d.]+)"', page).group(1)) / 2
        found = []
        for x0, y0, x1, body in LINE.findall(page):
            words = [html.unescape(w) for w in WORD.findall(body)]
            if words:
                found.append((float(x0), float(y0), float(x1), " ".join(words)))
        wide = min((y for x0, y, x1, _ in found if x0 < middle < x1), default=None)
        parts = ([], [], [])
        for x0, y, x1, words in found:
            part = 2 if wide is not None and y >= wide - 0.5 else (0 if x0 < middle else 1)
            parts[part].append((y, words))
        lines.write("=== page %d\n" % number)
        for part in parts:
            for _, words in sorted(part):
                lines.write(words + "\n")
        columns.write("%d %d %d\n" % (number, len(parts[0]), len(parts[1])))
