#!/usr/bin/env python3
"""Writes textboxes.json: a page of text boxes placed by hand, for
`brivel-cli render` and `brivel-cli run --file textboxes.json --cmd
document.layout --print`:

- boxes 1 and 2, linked, of equal size (150 x 67.2, an inner height of 60):
  the chain's story of six numbered 20 pt lines shows three lines in each;
  the body paragraph after the boxes goes on with number 7;
- box 3, vert (100 x 200): its text turned to run downwards against the
  box's right inner edge;
- box 4, vert270 (100 x 200): running upwards against its left inner edge;
- box 5, stacked (40 x 200): the letters of "ABC" one below the other;
- box 6, anchored at its centre (150 x 107.2, an inner height of 100): two
  20 pt lines moved down by 30.

Usage: make_textboxes.py [OUT]  (default: next to this script)
"""

import json
import pathlib
import sys

OBJECT = "\ufffc"
EXACT_20 = {"rule": "exactly", "value": 20}


def para(text, objects=(), numbered=False):
    p = {"kind": "para", "text": text, "runs": [{"len": len(text.encode("utf-8"))}],
         "props": {"lineSpacing": EXACT_20, "spaceBefore": 0, "spaceAfter": 0}}
    if numbered:
        p["props"]["numbering"] = {"num": 1, "level": 0}
    if objects:
        p["objects"] = list(objects)
    return p


def box(story, x, y, w, h):
    return {"type": "shape", "kind": "textBox", "w": w, "h": h, "stroke": [0, 0, 0], "stroke_width": 0.75,
            "float": {"wrap": "inFrontOfText", "hRel": "page", "vRel": "page", "x": x, "y": y}, "story": story}


def story(blocks, vert="horz", anchor="top", nxt=None):
    return {"kind": "textBox", "blocks": blocks, "body": {"vert": vert, "anchor": anchor, "next": nxt}}


words = ["one", "two", "three", "four", "five", "six"]
parts = {
    "1": story([para("Item " + w, numbered=True) for w in words], nxt=2),
    "2": story([para("")]),
    "3": story([para("Downwards text")], vert="vert"),
    "4": story([para("Upwards text")], vert="vert270"),
    "5": story([para("ABC")], vert="stacked"),
    "6": story([para("Centred"), para("in its box")], anchor="center"),
}
boxes = [box(1, 72, 200, 150, 67.2), box(2, 300, 200, 150, 67.2), box(3, 72, 320, 100, 200),
         box(4, 200, 320, 100, 200), box(5, 330, 320, 40, 200), box(6, 400, 320, 150, 107.2)]
body = [
    para(OBJECT * len(boxes) + "Text boxes of every kind, placed on the page.", boxes, numbered=True),
    para("After the chain", numbered=True),
]
level = {"start": 1, "format": "decimal", "text": "%1.", "align": "left", "indent": 36, "hanging": 18,
         "suffix": "tab", "chr": {}, "restart": True, "legal": False, "style": None}
numbering = {"abstracts": [{"id": 1, "name": None, "levels": [level]}],
             "nums": [{"id": 1, "abstractId": 1, "startOverrides": []}]}

out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).with_name("textboxes.json")
out.write_text(json.dumps({"body": body, "parts": parts, "numbering": numbering}, ensure_ascii=False, indent=1)
               + "\n", encoding="utf-8")
