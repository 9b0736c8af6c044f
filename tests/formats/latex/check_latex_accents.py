#!/usr/bin/env python3
"""Accents in equations and accented letters in text, through LaTeX.

usage: check_latex_accents.py BRIVEL_CLI

The DOCX files of data/accents (pandoc's, and one with the accents pandoc
does not write) are converted to .tex: each accent must be written as the
LaTeX command that sets it over its base (the table below), nothing may be
named as left out, and pdflatex must compile the file; pdftotext of the PDF
then shows each math accent joined to its base (poppler joins a mark only to
the glyph it overlaps). Exits 77 (skipped) with a message when
pdflatex is missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
ACCENTS = os.path.join(HERE, "data", "accents")

# What each file's .tex must hold: one entry per accent, over its base.
CASES = {
    "equation_accents_pandoc.docx": [
        "$\\hat{a}$",
        "$\\dot{x}$",
        "$\\vec{v}$",
        "$\\bar{y}+\\tilde{n}+\\ddot{z}$",
        "\\vec{F}=m\\dot{\\vec{v}}+\\hat{\\imath}",
        "{\\hat{a}}^2",
        "Unicode text: \u00e2 \\.{x} caf\u00e9.",
    ],
    "equation_accents.docx": [
        "$\\hat{a}+\\dot{x}=\\vec{v}$",
        "$\\bar{y}$",
        "$\\overline{ab}$",
        "$\\check{c}$",
        "$\\breve{u}$",
        "$\\acute{e}$",
        "$\\grave{o}$",
        "$\\dddot{q}$",
        "$\\hat{xy}$",
        "$\\vec{AB}$",
    ],
}


# What pdftotext of the compiled PDF must hold: poppler joins an accent to
# the letter it sits over (so "\\hat{a}" reads "â"); compared in NFC.
SHOWN = {
    "equation_accents_pandoc.docx": ["\u00e2", "\u1e8b", "\u20d7v", "\u0233", "\u00f1", "z\u0308", "\u0131\u0302",
                                     "caf\u00e9"],
    "equation_accents.docx": ["\u00e2", "\u1e8b", "\u20d7v", "\u0233", "\u010d", "\u016d", "\u00e9", "\u00f2"],
}


def skip(message):
    print("SKIP: " + message)
    sys.exit(77)


def run(args, cwd=None):
    return subprocess.run(args, cwd=cwd, capture_output=True, text=True, errors="replace")


def main():
    cli = sys.argv[1]
    for tool in ("pdflatex", "kpsewhich"):
        if not shutil.which(tool):
            skip(tool + " is not installed")
    for package in ("amsmath.sty", "amssymb.sty", "hyperref.sty"):
        if run(["kpsewhich", package]).returncode != 0:
            skip(package + " is not installed (TeX Live)")
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for name, expected in CASES.items():
            stem = os.path.splitext(name)[0]
            target = os.path.join(tmp, stem + ".tex")
            converted = run([cli, "convert", os.path.join(ACCENTS, name), target])
            if converted.returncode != 0:
                failures.append("%s: convert failed: %s" % (name, converted.stderr))
                continue
            if "cannot set" in converted.stderr:
                failures.append("%s: convert leaves characters out: %s" % (name, converted.stderr.strip()))
            with open(target, encoding="utf-8") as f:
                source = f.read()
            for piece in expected:
                if piece not in source:
                    failures.append("%s: the .tex lacks %s" % (name, piece))
            compiled = run(["pdflatex", "-halt-on-error", "-interaction=nonstopmode", stem + ".tex"], cwd=tmp)
            if compiled.returncode != 0:
                errors = [line for line in compiled.stdout.splitlines() if line.startswith("!")]
                failures.append("%s: pdflatex stops: %s" % (name, errors[:3]))
                continue
            if shutil.which("pdftotext"):
                text = unicodedata.normalize("NFC", run(["pdftotext", os.path.join(tmp, stem + ".pdf"), "-"]).stdout)
                for shown in SHOWN[name]:
                    if shown not in text:
                        failures.append("%s: pdftotext shows no %r (U+%s) in %r" %
                                        (name, shown, " U+".join("%04X" % ord(c) for c in shown), text))
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
