#!/usr/bin/env python3
"""brivel-cli on a hand-written LaTeX article (data/in/hand.tex): `inspect`
and the JSON conversion show what the reader made of the dialect's own
constructs (title block, abstract, \\part and \\chapter levels, theorems,
citations, footnotes, accents, descriptions, nested lists, \\multicolumn,
\\multirow, \\cellcolor, bibliography, an unsafe \\href).

usage: check_latex_hand.py BRIVEL_CLI
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "data", "in", "hand.tex")


def main():
    cli = sys.argv[1]
    failures = []

    def expect(ok, message):
        if not ok:
            failures.append(message)

    inspected = subprocess.run([cli, "inspect", SOURCE], capture_output=True, text=True)
    if inspected.returncode != 0:
        print(inspected.stderr)
        sys.exit(1)
    blocks = json.loads(inspected.stdout)["blocks"]
    paras = [b for b in blocks if b["type"] == "paragraph"]
    by_text = {p["text"]: p for p in paras}

    def bold_at_start(p, text):
        return any(r["start"] == 0 and r["end"] == len(text) and r["props"].get("bold") for r in p.get("runs", []))

    expect(paras[0]["style"] == "Title" and paras[0]["text"] == "A Hand-Written Article", "no title paragraph")
    expect(by_text.get("Ada Writer", {}).get("props", {}).get("align") == "center", "author not centred")
    abstract = by_text.get("Abstract")
    expect(abstract and abstract["props"].get("align") == "center" and bold_at_start(abstract, "Abstract"),
           "no centred bold Abstract")
    for text, style in (("Beginnings", "Heading1"), ("Basics", "Heading2"), ("Words", "Heading3"),
                        ("References", "Heading3")):
        expect(by_text.get(text, {}).get("style") == style, "{} is not {}".format(text, style))
    theorem = next((p for p in paras if p["text"].startswith("Theorem. ")), None)
    expect(theorem and bold_at_start(theorem, "Theorem. "), "no bold Theorem. heading")
    words = next((p for p in paras if p["text"].startswith("L'")), None)
    expect(words is not None, "no paragraph of words")
    if words:
        for part in ("[knuth, lamport]", "word (note)", "\u00e9cole", "\u2014", "Se\u00f1or \u010capek",
                     "unsafe link"):
            expect(part in words["text"], "missing " + repr(part))
        links = [r["props"]["link"] for r in words.get("runs", []) if "link" in r["props"]]
        expect(links == ["https://example.org"], "links are {}".format(links))
    levels = [(p["text"], p["list"]["level"]) for p in paras if "list" in p]
    expect(levels == [("Term Its meaning.", 0), ("Outer", 0), ("Inner", 1)], "list paragraphs {}".format(levels))
    expect(all("Nothing here" not in p["text"] for p in paras), "text after the document's end was read")

    with tempfile.TemporaryDirectory() as tmp:
        target = os.path.join(tmp, "hand.json")
        converted = subprocess.run([cli, "convert", SOURCE, target], capture_output=True, text=True)
        expect(converted.returncode == 0, "convert failed: " + converted.stderr)
        if converted.returncode == 0:
            with open(target) as f:
                tables = [b for b in json.load(f)["body"] if b["kind"] != "para"]
            expect(len(tables) == 1, "{} tables".format(len(tables)))
            if tables:
                cells = [[(c["props"]["span"], c["props"]["vmerge"], c["props"]["shading"]) for c in r["cells"]]
                         for r in tables[0]["rows"]]
                expect(cells == [[(2, "none", None), (1, "restart", None)],
                                 [(1, "none", [255, 217, 102]), (1, "none", None), (1, "continue", None)]],
                       "table cells {}".format(cells))
    for failure in failures:
        print("FAIL: " + failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
