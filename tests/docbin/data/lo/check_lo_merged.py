#!/usr/bin/env python3
"""A file LibreOffice wrote (make_merged.py) through brivel-cli, against
LibreOffice's own reading of it (the .lo.summary beside it): the runs of the
first paragraph with their character style and the bold and italic they
show once the style is resolved, each table row's cells with their column
span and vertical merge in our JSON, and the default header's paragraphs.

Usage: check_lo_merged.py BRIVEL_CLI FILE SUMMARY [rows]
With "rows", only the table rows are compared (the RTF reader keeps neither
character styles nor headers)."""
import json
import os
import subprocess
import sys
import tempfile


def shown(props, styles, attr):
    """The value a run shows: its own, else its character style's chain."""
    if attr in props:
        return bool(props[attr])
    style = props.get("style")
    seen = set()
    while style and style not in seen:
        seen.add(style)
        found = styles.get(style)
        if found is None:
            break
        if attr in found.get("chr", {}):
            return bool(found["chr"][attr])
        style = found.get("basedOn")
    return False


def runs(para, styles):
    """Segments of equal (style, bold, italic), as LibreOffice's runs are."""
    data = para["text"].encode("utf-8")
    lines = []
    at = 0
    last = None
    for run in para["runs"]:
        props = run.get("props", {})
        key = (props.get("style") or "-", "bold" if shown(props, styles, "bold") else "-",
               "italic" if shown(props, styles, "italic") else "-")
        text = data[at:at + run["len"]].decode("utf-8")
        at += run["len"]
        if last is not None and last[0] == key:
            last[1] += text
        else:
            last = [key, text]
            lines.append(last)
    return ["run %s | %s | %s | %s" % (text, *key) for key, text in lines]


def cell_text(cell):
    return "".join(b.get("text", "") for b in cell["blocks"] if b.get("kind") == "para")


def summary(d):
    styles = {s["id"]: s for s in d["styles"]["styles"]}
    lines = runs(d["body"][0], styles)
    for block in d["body"]:
        if block.get("kind") != "table":
            continue
        for row in block["rows"]:
            cells = []
            for cell in row["cells"]:
                merge = cell["props"]["vmerge"]
                cells.append("%s/%d/%s" % (cell_text(cell), cell["props"]["span"], "-" if merge == "none" else merge))
            lines.append("row " + " ".join(cells))
    header = d["lastSection"]["headers"].get("default")
    if header is not None:
        part = d["parts"][str(header)]
        lines.append("header " + " | ".join(b.get("text", "") for b in part["blocks"]))
    return "\n".join(lines) + "\n"


def main():
    cli, path, expected = sys.argv[1:4]
    rows_only = sys.argv[4:5] == ["rows"]
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "ours.json")
        subprocess.run([cli, "convert", path, out], check=True, stdout=subprocess.DEVNULL)
        ours = summary(json.load(open(out, encoding="utf-8")))
    theirs = open(expected, encoding="utf-8").read()
    if rows_only:
        ours, theirs = ("".join(line for line in text.splitlines(True) if line.startswith("row "))
                        for text in (ours, theirs))
    if ours != theirs:
        print("FAIL: %s reads otherwise than LibreOffice reads it" % os.path.basename(path))
        print("ours:\n" + ours + "LibreOffice:\n" + theirs)
        return 1
    print("ok: %s reads as LibreOffice reads it" % os.path.basename(path))
    return 0


if __name__ == "__main__":
    sys.exit(main())
