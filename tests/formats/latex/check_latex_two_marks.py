#!/usr/bin/env python3
"""brivel-cli's LaTeX of letters with two marks and of pandoc's equations
with accents, underlines and primes (data/marks/, remade by make_marks.py).

usage: check_latex_two_marks.py BRIVEL_CLI

- acc.docx, acc3.docx and letters.md compile with pdflatex;
- each letter of letters.md is either written and drawn with its marks in
  place (pdflatex measures it: as wide as its base letter, give or take
  the letter's own shape, where a mark set beside it would add its width)
  or left out and named on standard error;
- pandoc's underlines are "\\underline{…}", primes "'" after their base;
- text in equations ("\\text{ẋ and ạ}") stays text, its letters written
  with text accents.
Skips (77) without pdflatex."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data", "marks")
# What a mark set beside its letter adds is the mark's width, 3 to 5 points
# at 10 points; a composed glyph differs from its base by under one.
BESIDE = 1.5


def convert(cli, source, out):
    done = subprocess.run([cli, "convert", source, out], capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit("brivel-cli convert %s failed: %s" % (source, done.stderr))
    return done.stderr


def pdflatex(tex, tmp):
    done = subprocess.run(["pdflatex", "-interaction=nonstopmode", "-halt-on-error", "-output-directory", tmp, tex],
                          capture_output=True, text=True, cwd=tmp)
    log = open(os.path.join(tmp, os.path.splitext(os.path.basename(tex))[0] + ".log"), errors="replace").read()
    return done.returncode, log


def body_paragraphs(tex):
    text = open(tex, encoding="utf-8").read()
    body = text.split("\\begin{document}", 1)[1].split("\\end{document}", 1)[0]
    return [p.strip() for p in body.split("\n\n") if p.strip()]


def named(stderr):
    return {int(code, 16) for code in re.findall(r"U\+([0-9A-F]{4,6})", stderr)}


def main():
    cli = sys.argv[1]
    if not shutil.which("pdflatex"):
        print("skip: pdflatex is not installed")
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for name in ("acc.docx", "acc3.docx", "letters.md"):
            tex = os.path.join(tmp, name.split(".")[0] + ".tex")
            convert(cli, os.path.join(DATA, name), tex)
            rc, log = pdflatex(tex, tmp)
            if rc != 0:
                failures.append("%s: pdflatex failed: %s" % (name, "\n".join(l for l in log.splitlines() if l.startswith("!"))))

        # Equations: underlines, primes and text.
        acc = open(os.path.join(tmp, "acc.tex"), encoding="utf-8").read()
        for wanted in ("\\underline{z}", "\\underline{pq}", "\\dot{x}'=", "$\\text{\\.{x} and \\d{a}}=\\dot{x}$",
                       "$a\\text{ if }b$", "\\text{\\'{\\\"{u}} \\d{\\^{e}}}", "x^{\\text{"):
            if wanted not in acc:
                failures.append("acc: %s not written" % wanted)
        for unwanted in ("_{_{}}", "\\prime", "\\dot{x} and"):
            if unwanted in acc:
                failures.append("acc: %s written" % unwanted)

        # Letters: drawn in place or named. Each paragraph of letters.md is
        # a label and a letter ("L07 ệ"); a letter left out leaves its label.
        letters = {}
        for line in open(os.path.join(DATA, "letters.md"), encoding="utf-8"):
            if line.strip():
                label, letter = line.split()
                letters[label] = letter
        tex = os.path.join(tmp, "letters.tex")
        stderr = convert(cli, os.path.join(DATA, "letters.md"), tex)
        written = {}
        for paragraph in body_paragraphs(tex):
            match = re.match(r"(L\d+)\s*(.*)$", paragraph, re.S)
            if match:
                written[match.group(1)] = match.group(2).strip()
        left = named(stderr)
        checks = []
        for label, letter in letters.items():
            decomposed = unicodedata.normalize("NFD", letter)
            form = written.get(label, "")
            if not form:
                if not any(ord(c) in left for c in letter + decomposed):
                    failures.append("%s (U+%04X) neither written nor named" % (letter, ord(letter[0])))
                continue
            checks.append((letter, decomposed[0], form))
        check = os.path.join(tmp, "widths.tex")
        with open(check, "w", encoding="utf-8") as f:
            f.write("\\documentclass{article}\n\\usepackage[T1]{fontenc}\n\\begin{document}\n")
            for n, (_, base, form) in enumerate(checks):
                f.write("\\setbox0\\hbox{%s}\\setbox2\\hbox{%s}\\typeout{WIDTH %d \\the\\wd0\\space\\the\\wd2}\n"
                        % (base, form, n))
            f.write("x\n\\end{document}\n")
        rc, log = pdflatex(check, tmp)
        if rc != 0:
            failures.append("widths: pdflatex failed")
        widths = {int(n): (float(a), float(b)) for n, a, b in re.findall(r"WIDTH (\d+) ([\d.]+)pt ?([\d.]+)pt", log)}
        for n, (letter, base, form) in enumerate(checks):
            if n not in widths:
                failures.append("%s: not measured" % letter)
                continue
            a, b = widths[n]
            if b - a > BESIDE:
                failures.append("%s written %s: %.2fpt wide, its base %.2fpt: a mark beside it" % (letter, form, b, a))
        print("%d letters drawn in place, %d named as left out" % (len(checks), len(letters) - len(checks)))
    for f in failures:
        print("FAIL:", f)
    if failures:
        return 1
    print("ok: letters with two marks in place or named, underlines and primes, all compile")
    return 0


if __name__ == "__main__":
    sys.exit(main())
