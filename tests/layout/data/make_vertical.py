#!/usr/bin/env python3
"""Writes vertical.json: two sections of vertical text on 600 x 800 pages,
for `brivel-cli render`:

- page 1 (section "down"): prose whose lines run from top to bottom and
  follow each other from the right margin leftwards, and a 100 x 50 filled
  rectangle floating in the turned frame, drawn upright on the real page;
- page 2 (section "up"): prose whose lines run from bottom to top and follow
  each other from the left margin rightwards.

Usage: make_vertical.py [OUT]  (default: next to this script)
"""

import json
import pathlib
import sys

OBJECT = "\ufffc"
PROSE = "Vertical text runs along the page and its lines follow one another across it. " * 2


def para(text, objects=(), section=None):
    p = {"kind": "para", "text": text, "runs": [{"len": len(text.encode("utf-8"))}]}
    if objects:
        p["objects"] = list(objects)
    if section:
        p["section"] = section
    return p


def page(direction):
    return {"pageW": 600, "pageH": 800, "textDirection": direction}


# In the turned frame (800 wide, 600 high) centred at (300, 200): on the real
# page centred at (400, 300), still 100 x 50.
rectangle = {"type": "shape", "kind": "rectangle", "w": 100, "h": 50, "fill": [200, 30, 30],
             "float": {"wrap": "inFrontOfText", "hRel": "page", "vRel": "page", "x": 250, "y": 175}}
body = [
    para(OBJECT + PROSE, [rectangle]),
    para(PROSE, section=page("down")),
    para(PROSE),
]

out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).with_name("vertical.json")
out.write_text(json.dumps({"body": body, "lastSection": page("up")}, ensure_ascii=False, indent=1) + "\n",
               encoding="utf-8")
