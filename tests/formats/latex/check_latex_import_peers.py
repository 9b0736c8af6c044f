#!/usr/bin/env python3
"""brivel-cli's LaTeX reader against pandoc.

usage: check_latex_import_peers.py BRIVEL_CLI

data/in/article.tex (written by pandoc) is converted to DOCX by brivel-cli;
pandoc must find in that DOCX the headings, list items, table cells,
links, bold, italic and struck texts and equations it found in the LaTeX
(the committed article.expected.json), and the quoted texts in curly
quotes. The code block is checked through `brivel-cli inspect` (the "Code"
style) and the picture as its "[Picture: …]" placeholder. Exits 77
(skipped) with a message when pandoc is missing.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data", "in")
sys.path.insert(0, DATA)
from import_summary import summarize_import  # noqa: E402


def run(args):
    return subprocess.run(args, capture_output=True, text=True)


def main():
    cli = sys.argv[1]
    if not shutil.which("pandoc"):
        print("SKIP: pandoc is not installed")
        sys.exit(77)
    failures = []
    source = os.path.join(DATA, "article.tex")
    with open(os.path.join(DATA, "article.expected.json")) as f:
        expected = json.load(f)
    with tempfile.TemporaryDirectory() as tmp:
        target = os.path.join(tmp, "article.docx")
        converted = run([cli, "convert", source, target])
        if converted.returncode != 0:
            print(converted.stderr)
            sys.exit(1)
        ast = run(["pandoc", "-f", "docx", "-t", "json", target])
        if ast.returncode != 0:
            print(ast.stderr)
            sys.exit(1)
        found = summarize_import(ast.stdout)
        for key, want in expected.items():
            if key == "quoted":
                continue
            if key == "equations":
                if found[key] != want:
                    failures.append("equations: pandoc found {} in our DOCX, {} in the LaTeX".format(found[key], want))
                continue
            lacking = sorted(set(want) - set(found[key]))
            if lacking:
                failures.append("{}: not in our DOCX: {}".format(key, lacking))
        plain = run(["pandoc", "-f", "docx", "-t", "plain", "--wrap=none", target]).stdout
        for quoted in expected["quoted"]:
            if "\u201c" + quoted + "\u201d" not in plain:
                failures.append("quoted text not in curly quotes: " + quoted)
    inspected = run([cli, "inspect", source])
    if inspected.returncode != 0:
        failures.append("inspect failed: " + inspected.stderr)
    paras = [b for b in json.loads(inspected.stdout or '{"blocks": []}')["blocks"] if b["type"] == "paragraph"]
    code = [p["text"] for p in paras if p["style"] == "Code"]
    if code != ["code line one", "code line two"]:
        failures.append("Code paragraphs: {}".format(code))
    if not any("[Picture: pic.png]" in p["text"] for p in paras):
        failures.append("no picture placeholder")
    for failure in failures:
        print("FAIL: " + failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
