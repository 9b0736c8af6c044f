"""What pandoc finds in a document, from its JSON AST: the texts of the
headings, list items, table cells, block quotes, links (their targets),
bold, italic, struck and quoted spans, and the number of pictures. Shared
by the fixture maker and the test."""
import json


def _text(inlines):
    out = []
    for node in inlines:
        t = node.get("t")
        c = node.get("c")
        if t == "Str":
            out.append(c)
        elif t in ("Space", "SoftBreak", "LineBreak"):
            out.append(" ")
        elif t == "Code":
            out.append(c[1])
        elif t in ("Emph", "Strong", "Strikeout", "Underline", "SmallCaps", "Superscript", "Subscript"):
            out.append(_text(c))
        elif t in ("Link", "Span", "Quoted", "Image"):
            out.append(_text(c[1]))
    return " ".join("".join(out).split())


def _blocks_text(blocks):
    parts = []
    for b in blocks:
        t = b.get("t")
        if t in ("Plain", "Para", "Header"):
            parts.append(_text(b["c"] if t != "Header" else b["c"][2]))
        elif t == "CodeBlock":
            parts.append(" ".join(b["c"][1].split()))
        elif t in ("BlockQuote", "Div"):
            parts.append(_blocks_text(b["c"] if t == "BlockQuote" else b["c"][1]))
    return " ".join(p for p in parts if p)


def _cells(table):
    # pandoc's table: [attr, caption, colspecs, head, bodies, foot]; each
    # row is [attr, cells], each cell [attr, align, rowspan, colspan, blocks].
    c = table["c"]
    rows = list(c[3][1])
    for body in c[4]:
        rows.extend(body[2])
        rows.extend(body[3])
    rows.extend(c[5][1])
    for row in rows:
        for cell in row[1]:
            yield cell[4]


def summarize(ast_text):
    ast = json.loads(ast_text)
    found = {"headings": [], "items": [], "cells": [], "quotes": [], "links": [], "bold": [], "italic": [],
             "struck": [], "quoted": [], "images": 0}
    spans = {"Strong": "bold", "Emph": "italic", "Strikeout": "struck"}

    def walk(value):
        if isinstance(value, list):
            for v in value:
                walk(v)
            return
        if not isinstance(value, dict):
            return
        t = value.get("t")
        c = value.get("c")
        if t == "Header":
            found["headings"].append(_text(c[2]))
        elif t in ("BulletList", "OrderedList"):
            for item in (c if t == "BulletList" else c[1]):
                found["items"].append(_blocks_text(item))
        elif t == "Table":
            for blocks in _cells(value):
                found["cells"].append(_blocks_text(blocks))
        elif t == "BlockQuote":
            found["quotes"].append(_blocks_text(c))
        elif t in spans:
            found[spans[t]].append(_text(c))
        elif t == "Quoted":
            found["quoted"].append(_text(c[1]))
        elif t == "Link":
            found["links"].append(c[2][0])
        elif t == "Image":
            found["images"] += 1
        walk(c)

    walk(ast["blocks"])
    for key, value in found.items():
        if isinstance(value, list):
            found[key] = sorted(set(v for v in value if v))
    return found
