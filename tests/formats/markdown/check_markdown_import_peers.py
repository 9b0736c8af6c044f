#!/usr/bin/python3
"""brivel-cli's DOCX of a Markdown file, read by pandoc: pandoc finds in our
DOCX the headings, list paragraphs, table cells, links, bold, italic, struck
and quoted texts and pictures that `pandoc -f gfm` finds in the Markdown.
Code (which pandoc's DOCX reader can't tell from other text) is checked in
`brivel-cli inspect`: the "Code" paragraphs hold the code blocks' lines and
the Courier New runs the code spans. Also: examples/handbook.md opens, its
front matter read as a rule and a setext heading, and a picture named by a
file is reported as not loaded. Skips (77) without pandoc.

Usage: check_markdown_import_peers.py BRIVEL_CLI"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from check_markdown_peers import pandoc_json, summary, text  # noqa: E402

SOURCE = os.path.join(HERE, "data", "import_source.md")
HANDBOOK = os.path.join(HERE, "..", "..", "..", "examples", "handbook.md")


def more(ast):
    """Quoted paragraphs, pictures (alternative text) and code, besides summary()."""
    found = {"quotes": [], "images": [], "code_blocks": [], "code_spans": []}

    def walk(node, quoted):
        if isinstance(node, list):
            for n in node:
                walk(n, quoted)
        elif isinstance(node, dict) and "t" in node:
            t = node["t"]
            if t == "BlockQuote":
                return walk(node["c"], True)
            if quoted and t in ("Para", "Plain"):
                found["quotes"].append(text(node["c"]))
            if t == "Image":
                found["images"].append(text(node["c"][1]))
            if t == "CodeBlock":
                found["code_blocks"].extend(node["c"][1].rstrip("\n").split("\n"))
            if t == "Code":
                found["code_spans"].append(node["c"][1])
            walk(node.get("c"), quoted)

    walk(ast["blocks"], False)
    return found


def inspect(cli, path):
    run = subprocess.run([cli, "inspect", path], capture_output=True, text=True, check=True)
    return json.loads(run.stdout)


def our_code(doc):
    blocks, spans = [], []
    for b in doc["blocks"]:
        if b.get("type") != "paragraph":
            continue
        if b.get("style") == "Code":
            blocks.append(b.get("text", ""))
            continue
        raw = b.get("text", "").encode("utf-8")
        for r in b.get("runs", []):
            if r.get("props", {}).get("font") == "Courier New":
                spans.append(raw[r["start"]:r["end"]].decode("utf-8"))
    return {"code_blocks": blocks, "code_spans": spans}


def named_pictures(cli, tmp):
    """A picture named by a file is not opened, and the user hears so."""
    source = os.path.join(tmp, "named.md")
    with open(source, "w") as f:
        f.write("# T\n\n![logo](logo.png) text\n")
    run = subprocess.run([cli, "convert", source, os.path.join(tmp, "named.docx")], capture_output=True, text=True)
    want = "named.md: 1 picture not loaded: only pictures given inline as data: URIs are read"
    if run.returncode != 0 or want not in run.stderr:
        return [f"a picture named by a file: exit {run.returncode}, stderr {run.stderr!r}"]
    return []


def main():
    cli = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        failures = named_pictures(cli, tmp)
    if not shutil.which("pandoc"):
        for f in failures:
            print("FAIL:", f)
        print("skip: pandoc is missing")
        return 1 if failures else 77
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out.docx")
        run = subprocess.run([cli, "convert", SOURCE, out], capture_output=True, text=True)
        if run.returncode != 0:
            print("convert failed:", run.stderr)
            return 1
        source_ast = pandoc_json(SOURCE, "gfm")
        ours_ast = pandoc_json(out, "docx")
        want = summary(source_ast)
        got = summary(ours_ast)
        # pandoc's DOCX reader sees a code span only by its character style.
        del want["code"], got["code"]
        want.update(more(source_ast))
        got.update(more(ours_ast))
        for k in ("code_blocks", "code_spans"):
            del got[k]
        got.update(our_code(inspect(cli, out)))
        failures += [f"{k}: Markdown {want[k]!r} but our DOCX {got[k]!r}" for k in want if want[k] != got[k]]
        if not want["images"] or not want["quotes"] or not want["code_blocks"]:
            failures.append("the source lost its pictures, quotes or code")

        handbook = inspect(cli, HANDBOOK)["blocks"]
        if handbook[1].get("style") != "Heading2" or not handbook[1].get("text", "").startswith("title: Brivel"):
            failures.append(f"handbook.md: front matter read as {handbook[:2]!r}")
    for f in failures:
        print("FAIL:", f)
    if not failures:
        print("same structure and marks:", {k: len(v) for k, v in want.items()})
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
