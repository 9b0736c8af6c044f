#!/usr/bin/env python3
"""brivel-cli on RTF tables that hold nested tables, with the text meant
for readers without nested tables beside them ({\\nonesttables …}).

usage: check_rtf_fallbacks.py BRIVEL_CLI

For each data/fallbacks/X.rtf, `convert` to the JSON document file (the
paragraph texts of its body, tables inside cells included) and to DOCX (the
paragraph texts of word/document.xml) each hold every paragraph text of
LibreOffice's reading
(X.lo.txt, remade by data/fallbacks/make_nested.py) exactly once, in its
order, and `text` its words; none holds the stand-in text ("fallback").
Needs no peer.
"""
import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data", "fallbacks")
W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
CASES = ("lo_nested", "word_nested")


def cli_run(cli, *args):
    done = subprocess.run([cli, *args], capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit("brivel-cli %s failed: %s" % (" ".join(args), done.stderr))
    return done.stdout


def text_words(cli, rtf, _tmp):
    """`text` sets a row's cells on one line: its words are compared."""
    return cli_run(cli, "text", rtf).split()


def json_paragraphs(cli, rtf, tmp):
    """The paragraphs of the JSON document file in reading order: a table's
    cells hold theirs, and the tables inside them theirs."""
    out = os.path.join(tmp, os.path.basename(rtf) + ".json")
    subprocess.run([cli, "convert", rtf, out], check=True, capture_output=True)
    found = []

    def walk(blocks):
        for block in blocks:
            if block["kind"] == "para":
                found.append(block["text"])
            elif block["kind"] == "table":
                for row in block["rows"]:
                    for cell in row["cells"]:
                        walk(cell["blocks"])

    with open(out, encoding="utf-8") as f:
        walk(json.load(f)["body"])
    return found


def docx_paragraphs(cli, rtf, tmp):
    out = os.path.join(tmp, os.path.basename(rtf) + ".docx")
    subprocess.run([cli, "convert", rtf, out], check=True, capture_output=True)
    body = ET.fromstring(zipfile.ZipFile(out).read("word/document.xml")).find(W + "body")
    return ["".join(t.text or "" for t in p.iter(W + "t")) for p in body.iter(W + "p")]


def main():
    cli = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for name in CASES:
            rtf = os.path.join(DATA, name + ".rtf")
            expected = open(os.path.join(DATA, name + ".lo.txt")).read().split("\n")[:-1]
            for what, read in (("text", text_words), ("json", json_paragraphs), ("docx", docx_paragraphs)):
                found = [t for t in read(cli, rtf, tmp) if t.strip()]
                wanted = " ".join(expected).split() if what == "text" else expected
                if any("fallback" in t for t in found):
                    failures.append("%s %s: the stand-in text is read: %s" % (name, what, found))
                if found != wanted:
                    failures.append("%s %s: paragraphs %s, LibreOffice reads %s" % (name, what, found, expected))
    for f in failures:
        print("FAIL:", f)
    if failures:
        return 1
    print("ok: nested tables read once, as tables, without their stand-in text, in text, JSON and DOCX")
    return 0


if __name__ == "__main__":
    sys.exit(main())
