#!/usr/bin/python3
"""brivel-cli's Markdown of a pandoc-written DOCX, read back by pandoc as
gfm: pandoc finds in our Markdown the headings, list items, table cells,
links, bold, italic, struck and code texts and the pictures (by their
alternative text) it finds in the DOCX. Skips
(77) without pandoc.

Usage: check_markdown_peers.py BRIVEL_CLI"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "data", "export_source.docx")


def text(inlines):
    out = []
    for i in inlines:
        t = i["t"]
        if t == "Str":
            out.append(i["c"])
        elif t in ("Space", "SoftBreak", "LineBreak"):
            out.append(" ")
        elif t == "Code":
            out.append(i["c"][1])
        elif t in ("Emph", "Strong", "Strikeout", "Underline", "SmallCaps", "Superscript", "Subscript"):
            out.append(text(i["c"]))
        elif t in ("Link", "Image", "Span", "Quoted", "Cite"):
            out.append(text(i["c"][1] if t != "Quoted" else i["c"][1]))
    return "".join(out).strip()


def summary(ast):
    found = {"headings": [], "items": [], "cells": [], "links": [], "strong": [], "emph": [], "struck": [], "code": [],
             "images": []}

    def walk(node):
        if isinstance(node, list):
            for n in node:
                walk(n)
        elif isinstance(node, dict) and "t" in node:
            t = node["t"]
            if t == "Header":
                found["headings"].append((node["c"][0], text(node["c"][2])))
            elif t in ("BulletList", "OrderedList"):
                items = node["c"] if t == "BulletList" else node["c"][1]
                for item in items:
                    for b in item:
                        if b["t"] in ("Plain", "Para"):
                            found["items"].append(text(b["c"]))
            elif t == "CodeBlock":
                found["code"].append(node["c"][1].strip())
            elif t == "Table":
                def cells(n):
                    if isinstance(n, list):
                        for x in n:
                            cells(x)
                    elif isinstance(n, dict) and n.get("t") in ("Plain", "Para"):
                        found["cells"].append(text(n["c"]))
                    elif isinstance(n, dict):
                        cells(n.get("c"))
                cells(node["c"])
            if t == "Image":
                found["images"].append(text(node["c"][1]))
            if t in ("Str", "Space", "SoftBreak", "LineBreak"):
                return
            if t in ("Link", "Strong", "Emph", "Strikeout", "Code"):
                return inline_once(node)
            walk(node.get("c"))

    def inline_once(node):
        t = node["t"]
        if t == "Link":
            found["links"].append((text(node["c"][1]), node["c"][2][0]))
            walk(node["c"][1])
        elif t == "Code":
            found["code"].append(node["c"][1])
        else:
            found[{"Strong": "strong", "Emph": "emph", "Strikeout": "struck"}[t]].append(text(node["c"]))
            walk(node["c"])

    walk(ast["blocks"])
    return found


def pandoc_json(path, fmt):
    run = subprocess.run(["pandoc", "-f", fmt, "-t", "json", path], capture_output=True, text=True, check=True)
    return json.loads(run.stdout)


def main():
    if not shutil.which("pandoc"):
        print("skip: pandoc is missing")
        return 77
    cli = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out.md")
        run = subprocess.run([cli, "convert", FIXTURE, out], capture_output=True, text=True)
        if run.returncode != 0:
            print("convert failed:", run.stderr)
            return 1
        want = summary(pandoc_json(FIXTURE, "docx"))
        got = summary(pandoc_json(out, "gfm"))
    failures = [f"{k}: DOCX {want[k]!r} but our Markdown {got[k]!r}" for k in want if want[k] != got[k]]
    for f in failures:
        print("FAIL:", f)
    if not failures:
        print("same headings, items, cells, links, marks, code and pictures:", {k: len(v) for k, v in want.items()})
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
