#!/usr/bin/env python3
"""Remakes the table of characters pdflatex sets in T1 text.

usage: make_t1_table.py [LATEX_CHARS_CPP]

Reads the characters the LaTeX kernel declares for UTF-8 input (the .dfu
files of the encodings it loads), compiles each in a paragraph of its own
under the LaTeX writer's preamble, and prints as C++ ranges those that
compile without an error or a missing glyph. With the path of
src/formats/latex/latex_chars.cpp it says whether that file's table is the
same, and exits 1 when not. Needs pdflatex and kpsewhich (TeX Live).
"""
import os
import re
import subprocess
import sys
import tempfile

DFU = ("utf8enc.dfu", "t1enc.dfu", "ts1enc.dfu", "omsenc.dfu", "ot1enc.dfu")
PREAMBLE = (
    "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n\\usepackage[normalem]{ulem}\n"
    "\\usepackage[table]{xcolor}\n\\usepackage{multirow}\n\\usepackage{amsmath}\n\\usepackage{amssymb}\n"
    "\\usepackage{hyperref}\n\\tracinglostchars=2\n\\begin{document}\n")


def declared():
    codes = set()
    for name in DFU:
        path = subprocess.run(["kpsewhich", name], capture_output=True, text=True).stdout.strip()
        if not path:
            continue
        with open(path, encoding="latin-1") as f:
            for m in re.finditer(r"\\DeclareUnicodeCharacter\{([0-9A-Fa-f]+)\}", f.read()):
                codes.add(int(m.group(1), 16))
    return sorted(c for c in codes if c >= 0xA0)


def settable(codes):
    with tempfile.TemporaryDirectory() as tmp:
        lines = PREAMBLE.split("\n")[:-1]
        first = len(lines) + 1
        with open(os.path.join(tmp, "all.tex"), "w", encoding="utf-8") as f:
            f.write(PREAMBLE)
            for c in codes:
                f.write("a%sb\\par\n" % chr(c))
            f.write("\\end{document}\n")
        subprocess.run(["pdflatex", "-interaction=nonstopmode", "all.tex"], cwd=tmp, capture_output=True)
        with open(os.path.join(tmp, "all.log"), encoding="latin-1") as f:
            log = f.read()
    bad = set()
    for m in re.finditer(r"^l\.(\d+) ", log, re.M):
        index = int(m.group(1)) - first
        if 0 <= index < len(codes):
            bad.add(codes[index])
    if "Missing character" in log:
        sys.exit("a declared character has no glyph: " + log[log.index("Missing character"):][:200])
    return [c for c in codes if c not in bad]


def ranges(codes):
    out = []
    for c in codes:
        if out and out[-1][1] + 1 == c:
            out[-1][1] = c
        else:
            out.append([c, c])
    return out


def main():
    table = ranges(settable(declared()))
    text = ", ".join("{0x%04X, 0x%04X}" % (a, b) for a, b in table)
    print("%d ranges:\n%s" % (len(table), text))
    if len(sys.argv) > 1:
        with open(sys.argv[1], encoding="utf-8") as f:
            source = f.read()
        found = [[int(a, 16), int(b, 16)] for a, b in
                 re.findall(r"\{0x([0-9A-F]{4,5}), 0x([0-9A-F]{4,5})\}", source.split("T1_TEXT")[1].split("}};")[0])]
        if found != table:
            print("the table in %s differs" % sys.argv[1])
            return 1
        print("the table in %s is the same" % sys.argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main())
