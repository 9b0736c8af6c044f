#!/usr/bin/env python3
"""Writes floats.json: a page of prose with floating and inline pictures,
a turned group and a drawing canvas, for placing objects by hand
(`brivel-cli run --file floats.json --cmd document.layout --print`).

The pictures name media that the document does not store: layout places
them by their sizes alone.

Usage: make_floats.py [OUT]  (default: next to this script)
"""

import json
import pathlib
import sys

OBJECT = "\ufffc"
PROSE = ("Text flows around the floating pictures of this page, beside a square wrap, below and above a "
         "top-and-bottom wrap, and over a picture set behind the text. ") * 6


def para(text, objects=()):
    return {"kind": "para", "text": text, "runs": [{"len": len(text.encode("utf-8"))}], "objects": list(objects)}


def image(w, h, media="picture.png", **placement):
    obj = {"type": "image", "media": media, "w": w, "h": h}
    if placement:
        obj["float"] = placement
    return obj


def child(x, y, obj):
    return {"x": x, "y": y, "obj": obj}


body = [
    # Centred on the page, text on both sides of it.
    para(OBJECT + PROSE, [image(100, 80, wrap="square", hRel="page", hAlign="center", vRel="paragraph", y=0,
                                dist=9)]),
    # Behind the text, at the right margin.
    para(OBJECT + PROSE, [image(120, 120, wrap="behindText", hRel="margin", hAlign="end", vRel="paragraph")]),
    # Text above and below, never beside.
    para(OBJECT + PROSE, [image(200, 60, wrap="topAndBottom", hRel="column", vRel="paragraph", x=40, y=12)]),
    # An inline picture wider than the column: scaled to it.
    para("An inline picture wider than the column: " + OBJECT, [image(600, 300)]),
    # A group turned a quarter, and a drawing canvas.
    para(OBJECT + OBJECT + PROSE, [
        {"type": "group", "w": 200, "h": 100, "ch_w": 200, "ch_h": 100,
         "float": {"wrap": "square", "hRel": "margin", "vRel": "paragraph", "rot": 90},
         "children": [child(0, 0, image(100, 100)), child(100, 0, image(100, 100))]},
        {"type": "group", "w": 150, "h": 100, "ch_w": 150, "ch_h": 100,
         "float": {"wrap": "square", "hRel": "margin", "hAlign": "end", "vRel": "paragraph"},
         "canvas": {"fill": [238, 238, 238], "stroke": [0, 0, 0], "strokeWidth": 1},
         "children": [child(25, 25, image(50, 50))]},
    ]),
]

out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).with_name("floats.json")
out.write_text(json.dumps({"body": body}, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")
