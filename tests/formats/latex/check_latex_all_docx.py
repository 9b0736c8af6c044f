#!/usr/bin/env python3
"""Every DOCX fixture of the tests, exported to LaTeX, compiles.

usage: check_latex_all_docx.py BRIVEL_CLI TESTS_DIR [JOBS]

Each .docx under TESTS_DIR (but an encrypted one, which brivel-cli cannot
open without its password) is converted to .tex by brivel-cli and compiled
with pdflatex, JOBS at a time (default 4). The characters that convert
names on standard error as left out ("… characters that LaTeX cannot set
(U+…)") must be characters of the document that the .tex does not hold,
and every letter that pandoc reads in the document's text must be in what
pandoc reads back from the .tex, or be named. Exits 77 (skipped) with a
message when pdflatex or a package is missing; without pandoc the letters
are not compared.
"""
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata
import zipfile

PACKAGES = ("ulem.sty", "xcolor.sty", "colortbl.sty", "multirow.sty", "hyperref.sty", "amsmath.sty", "amssymb.sty")
NAMED = re.compile(r"(text|equation) characters? that LaTeX (?:math )?cannot set \(([^)]*)\)")


def skip(message):
    print("SKIP: " + message)
    sys.exit(77)


def run(args, cwd=None, timeout=300):
    return subprocess.run(args, cwd=cwd, capture_output=True, text=True, errors="replace", timeout=timeout)


def is_encrypted(path):
    # An encrypted package is an OLE compound file, not a ZIP.
    with open(path, "rb") as f:
        return f.read(8) == b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"


def inlines_text(node, out):
    """The text of a pandoc JSON AST, without notes and math."""
    if isinstance(node, list):
        for item in node:
            inlines_text(item, out)
    elif isinstance(node, dict):
        kind = node.get("t")
        if kind in ("Note", "Math", "RawInline", "RawBlock"):
            return
        if kind == "Str":
            out.append(node["c"])
            return
        if "c" in node:
            inlines_text(node["c"], out)


def letters(text):
    return {c for c in unicodedata.normalize("NFC", text) if unicodedata.category(c).startswith("L")}


def without_symbols(path, tmp):
    """A copy of the DOCX without its symbol-font characters (w:sym, and
    the private-use characters U+F000 to U+F0FF that stand for a symbol
    font's codes), which the writer names as left out while pandoc reads
    them as the letters they show."""
    copy = os.path.join(tmp, "reference.docx")
    with zipfile.ZipFile(path) as source, zipfile.ZipFile(copy, "w") as target:
        for item in source.infolist():
            data = source.read(item.filename)
            if item.filename.startswith("word/") and item.filename.endswith(".xml"):
                data = re.sub(rb"<w:sym\b[^>]*/>", b"", data)
                data = re.sub("[\uf000-\uf0ff]", "", data.decode("utf-8", "replace")).encode("utf-8")
            target.writestr(item, data)
    return copy


def pandoc_letters(path, source_format):
    read = run(["pandoc", "-f", source_format, "-t", "json", path])
    if read.returncode != 0:
        return None
    out = []
    inlines_text(json.loads(read.stdout)["blocks"], out)
    return letters(" ".join(out))


def plain_letters(path):
    read = run(["pandoc", "-s", "-f", "latex", "-t", "plain", "--wrap=none", path])
    return letters(read.stdout) if read.returncode == 0 else None


def check(cli, tests, path, with_pandoc):
    name = os.path.relpath(path, tests)
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        target = os.path.join(tmp, "out.tex")
        converted = run([cli, "convert", path, target])
        if converted.returncode != 0 or not os.path.exists(target):
            return ["%s: convert failed (%d): %s" % (name, converted.returncode, converted.stderr.strip()[:300])]
        with open(target, encoding="utf-8") as f:
            source = f.read()
        named = set()
        named_text = set()
        for kind, group in NAMED.findall(converted.stderr):
            for code in group.split(", "):
                named.add(chr(int(code[2:], 16)))
                if kind == "text":
                    named_text.add(chr(int(code[2:], 16)))
        with zipfile.ZipFile(path) as z:
            xml = "".join(z.read(n).decode("utf-8", "replace") for n in z.namelist() if n.endswith(".xml"))
        for c in sorted(named):
            if c in source:
                failures.append("%s: U+%04X is named as left out but is in the .tex" % (name, ord(c)))
        # Text characters named must be the document's own (equations are
        # converted from their linear text, which has marks of its own).
        for c in sorted(named_text):
            held = (c in xml or "&#%d;" % ord(c) in xml or "&#x%x;" % ord(c) in xml.lower() or
                    'w:char="%04x"' % ord(c) in xml.lower())
            if not held:
                failures.append("%s: U+%04X is named as left out but is not in the document" % (name, ord(c)))
        compiled = run(["pdflatex", "-halt-on-error", "-interaction=nonstopmode", "out.tex"], cwd=tmp)
        if compiled.returncode != 0 or not os.path.exists(os.path.join(tmp, "out.pdf")):
            errors = [line for line in compiled.stdout.splitlines() if line.startswith("!")]
            failures.append("%s: pdflatex stops: %s" % (name, errors[:3]))
        if with_pandoc:
            expected = pandoc_letters(without_symbols(path, tmp), "docx")
            # What pandoc reads in the .tex (accent commands and math as
            # letters), and, for tables pandoc cannot read, what pdftotext
            # finds in the PDF.
            found = plain_letters(target)
            pdf = os.path.join(tmp, "out.pdf")
            if found is not None and shutil.which("pdftotext") and os.path.exists(pdf):
                found |= letters(run(["pdftotext", pdf, "-"]).stdout)
            if expected is not None and found is not None:
                lost = sorted(expected - found - named)
                if lost:
                    failures.append("%s: letters neither in the .tex nor named: %s" %
                                    (name, ", ".join("U+%04X" % ord(c) for c in lost)))
    return failures


def main():
    cli, tests = sys.argv[1], sys.argv[2]
    jobs = int(sys.argv[3]) if len(sys.argv) > 3 else 4
    for tool in ("pdflatex", "kpsewhich"):
        if not shutil.which(tool):
            skip(tool + " is not installed")
    for package in PACKAGES:
        if run(["kpsewhich", package]).returncode != 0:
            skip(package + " is not installed (TeX Live)")
    with_pandoc = shutil.which("pandoc") is not None
    if not with_pandoc:
        print("pandoc is not installed: the letters are not compared")
    paths = []
    for root, _, files in os.walk(tests):
        paths += [os.path.join(root, f) for f in files if f.lower().endswith(".docx")]
    paths.sort()
    encrypted = [p for p in paths if is_encrypted(p)]
    paths = [p for p in paths if p not in encrypted]
    if not paths:
        print("FAIL: no DOCX fixtures under " + tests)
        return 1
    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for result in pool.map(lambda p: check(cli, tests, p, with_pandoc), paths):
            failures += result
    print("%d DOCX files exported and compiled (%d encrypted left alone)" % (len(paths), len(encrypted)))
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
