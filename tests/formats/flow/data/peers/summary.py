"""What pandoc finds in a document, from its JSON AST: the texts of the
headings, list items, table cells, links, bold, italic and struck spans,
and the number of pictures. Shared by the fixture maker and the test."""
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
        elif t in ("Link", "Span", "Quoted"):
            out.append(_text(c[1] if t != "Quoted" else c[1]))
        elif t == "Image":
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
    return " ".join(p for p in parts if p)


def summarize(ast_text):
    ast = json.loads(ast_text)
    found = {"headings": [], "items": [], "cells": [], "links": [], "bold": [], "italic": [], "struck": [],
             "code": [], "images": 0}

    def inlines(nodes):
        for node in nodes:
            t = node.get("t")
            c = node.get("c")
            if t == "Strong":
                found["bold"].append(_text(c))
            elif t == "Emph":
                found["italic"].append(_text(c))
            elif t == "Strikeout":
                found["struck"].append(_text(c))
            elif t == "Link":
                found["links"].append(c[2][0])
            elif t == "Image":
                found["images"] += 1
            if isinstance(c, list):
                walk(c)

    def walk(value):
        if isinstance(value, dict):
            t = value.get("t")
            c = value.get("c")
            if t == "Header":
                found["headings"].append(_text(c[2]))
            elif t in ("BulletList", "OrderedList"):
                items = c if t == "BulletList" else c[1]
                for item in items:
                    text = _blocks_text(item)
                    if text:
                        found["items"].append(text)
            elif t == "CodeBlock":
                found["code"].append(" ".join(c[1].split()))
            elif t == "Table":
                for cell_blocks in _cells(value):
                    text = _blocks_text(cell_blocks)
                    if text:
                        found["cells"].append(text)
            if t in ("Strong", "Emph", "Strikeout", "Link", "Image"):
                inlines([value])
                return
            walk(c)
        elif isinstance(value, list):
            for v in value:
                walk(v)

    walk(ast["blocks"])
    for key, value in found.items():
        if isinstance(value, list):
            found[key] = sorted(set(v for v in value if v))
    return found


def _cells(table):
    # pandoc's table: [attr, caption, colspecs, head, bodies, foot]; each
    # row is [attr, cells], each cell [attr, align, rowspan, colspan, blocks].
    c = table["c"]
    rows = []
    head = c[3]
    rows.extend(head[1])
    for body in c[4]:
        rows.extend(body[2])
        rows.extend(body[3])
    rows.extend(c[5][1])
    for row in rows:
        for cell in row[1]:
            yield cell[4]
