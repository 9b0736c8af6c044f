#!/usr/bin/env python3
"""brivel-cli's LaTeX export against its peers.

usage: check_latex_peers.py BRIVEL_CLI

Each DOCX of data/peers (written by pandoc and by LibreOffice) is converted
to .tex; pdflatex compiles it, pdftotext shows every word pandoc finds in
the DOCX, and pandoc finds in the LaTeX the headings, list items, bold,
italic and struck texts, external links and plain table cells it found in
the DOCX (the committed *.expected.json). Links to bookmarks are checked in
the source: each \\hyperlink has its \\hypertarget. Exits 77 (skipped)
with a message when a peer is missing.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
PEERS = os.path.join(HERE, "data", "peers")
sys.path.insert(0, PEERS)
from latex_summary import summarize_ast, words  # noqa: E402
from summary import summarize  # noqa: E402

PACKAGES = ("ulem.sty", "xcolor.sty", "colortbl.sty", "multirow.sty", "hyperref.sty", "amsmath.sty", "amssymb.sty")
T1_LIGATURES = {"\x1b": "ff", "\x1c": "fi", "\x1d": "fl", "\x1e": "ffi", "\x1f": "ffl"}
# What the source must hold, the fixtures having each of these.
CONSTRUCTS = ("\\maketitle", "\\begin{itemize}",
              "\\begin{enumerate}", "\\begin{verbatim}", "\\begin{tabular}", "\\multicolumn{2}", "\\multirow{2}{=}",
              "\\cellcolor[HTML]{FFD966}", "\\textcolor[HTML]{C00000}", "\\uline{", "\\sout{", "\\fontsize{18}",
              "\\href{https://example.org/page}", "\\textit{[Picture: A red square]}", "\\[ ", "$x^")


def skip(message):
    print("SKIP: " + message)
    sys.exit(77)


def run(args, cwd=None):
    return subprocess.run(args, cwd=cwd, capture_output=True, text=True)


def main():
    cli = sys.argv[1]
    for tool in ("pdflatex", "pdftotext", "pandoc", "kpsewhich"):
        if not shutil.which(tool):
            skip(tool + " is not installed")
    for package in PACKAGES:
        if run(["kpsewhich", package]).returncode != 0:
            skip(package + " is not installed (TeX Live)")
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for name in ("pandoc", "libreoffice"):
            target = os.path.join(tmp, name + ".tex")
            converted = run([cli, "convert", os.path.join(PEERS, name + ".docx"), target])
            if converted.returncode != 0:
                failures.append("%s: convert failed: %s" % (name, converted.stderr))
                continue
            if "1 picture (a placeholder stands in)" not in converted.stderr:
                failures.append("%s: convert does not say the picture is left out: %r" % (name, converted.stderr))
            with open(target, encoding="utf-8") as f:
                source = f.read()
            for construct in CONSTRUCTS:
                if construct not in source:
                    failures.append("%s: the LaTeX lacks %s" % (name, construct))
            for pattern in (r"\\section\*\{.*First heading\}\n", r"\\subsection\*\{.*Second heading\}\n"):
                if not re.search(pattern, source):
                    failures.append("%s: the LaTeX has no heading matching %s" % (name, pattern))
            compiled = run(["pdflatex", "-halt-on-error", "-interaction=nonstopmode", name + ".tex"], cwd=tmp)
            if compiled.returncode != 0:
                errors = [line for line in compiled.stdout.splitlines() if line.startswith("!")]
                failures.append("%s: pdflatex stops: %s" % (name, errors[:3]))
                continue
            # Ligatures ("fi") as their letters: Unicode ones, and the T1 codes
            # that pdftotext passes on from bitmap fonts (without cm-super).
            text = unicodedata.normalize("NFKC", run(["pdftotext", os.path.join(tmp, name + ".pdf"), "-"]).stdout)
            for code, letters in T1_LIGATURES.items():
                text = text.replace(code, letters)
            # Words broken at line ends are joined again.
            found_words = set(words(re.sub(r"-\n", "", text)))
            with open(os.path.join(PEERS, name + ".expected.json")) as f:
                expected = json.load(f)
            missing = sorted(set(expected["words"]) - found_words)
            if missing:
                failures.append("%s: pdftotext lacks the words %s" % (name, missing))
            for word in ("latex", "peer", "fixture"):
                if word not in found_words:
                    failures.append("%s: the title word %r is not in the PDF" % (name, word))

            ast = run(["pandoc", "-f", "latex", "-t", "json", target])
            if ast.returncode != 0:
                failures.append("%s: pandoc cannot read the LaTeX: %s" % (name, ast.stderr))
                continue
            read = summarize_ast(ast.stdout)
            read["cells"] = summarize(ast.stdout)["cells"]
            for key in ("headings", "items", "bold", "italic", "struck"):
                lacking = sorted(set(expected[key]) - set(read[key]))
                if lacking:
                    failures.append("%s: pandoc finds no %s %s in the LaTeX (found %s)" % (name, key, lacking, read[key]))
            lacking = sorted(set(expected["plain_cells"]) - set(read["cells"]))
            if lacking:
                failures.append("%s: pandoc finds no cells %s in the LaTeX" % (name, lacking))
            external = set(link for link in expected["links"] if not link.startswith("#"))
            lacking = sorted(external - set(read["links"]))
            if lacking:
                failures.append("%s: pandoc finds no links %s in the LaTeX" % (name, lacking))
            anchors = set(re.findall(r"\\hypertarget\{([^}]*)\}", source))
            jumps = re.findall(r"\\hyperlink\{([^}]*)\}", source)
            if not jumps:
                failures.append("%s: the link to a bookmark is not written" % name)
            for jump in jumps:
                if jump not in anchors:
                    failures.append("%s: \\hyperlink{%s} has no \\hypertarget" % (name, jump))
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
