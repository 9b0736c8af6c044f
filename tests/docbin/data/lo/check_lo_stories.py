#!/usr/bin/env python3
"""LibreOffice's DOC of text boxes, footnotes, endnotes and comments
(stories.doc, made by make_stories.py) through `brivel-cli convert` to our
JSON: each text box, footnote and endnote holds the paragraphs LibreOffice
itself reads in it (stories.lo.summary), no more and no fewer, a table
after a box's paragraph included. Comments are not read from DOC: the read
says so, and no comment text reaches any story.

usage: check_lo_stories.py BRIVEL_CLI"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
KINDS = {"textBox": "box", "footnote": "footnote", "endnote": "endnote", "comment": "comment"}


def texts(blocks):
    out = []
    for block in blocks:
        if block.get("kind") == "table":
            out.append("[table]")
        else:
            out.append(block.get("text", "").replace("\ufffc", "").strip())
    return out


def main():
    cli = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "stories.json")
        done = subprocess.run([cli, "convert", os.path.join(HERE, "stories.doc"), out], capture_output=True, text=True)
        if done.returncode != 0:
            print("FAIL: convert:", done.stderr)
            return 1
        doc = json.load(open(out))
    parts = doc.get("parts", {})
    parts = parts.values() if isinstance(parts, dict) else parts
    found = []
    for part in parts:
        kind = KINDS.get(part.get("kind"))
        if not kind:
            continue
        paragraphs = texts(part.get("blocks", []))
        marker = paragraphs[0].split(" ")[0] if paragraphs else "?"
        found.append("%s %s: %s" % (marker, kind, " | ".join(paragraphs)))
    expected = open(os.path.join(HERE, "stories.lo.summary")).read().splitlines()
    wanted = sorted(line for line in expected if " comment: " not in line)
    failures = []
    if sorted(found) != wanted:
        got = set(found)
        for line in wanted:
            if line not in got:
                failures.append("LibreOffice reads  %s" % line)
        for line in sorted(found):
            if line not in wanted:
                failures.append("brivel-cli reads   %s" % line)
    comments = sum(1 for line in expected if " comment: " in line)
    if "%d comments" % comments not in done.stderr:
        failures.append("the %d comments are not reported as not read: %r" % (comments, done.stderr))
    if "note-" in json.dumps(doc):
        failures.append("comment text reached a story")
    for f in failures:
        print("FAIL:", f)
    if failures:
        return 1
    print("ok: LibreOffice's text boxes, footnotes and endnotes hold the paragraphs LibreOffice reads")
    return 0


if __name__ == "__main__":
    sys.exit(main())
