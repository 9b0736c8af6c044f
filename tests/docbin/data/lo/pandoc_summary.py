#!/usr/bin/python3
"""Summarises pandoc's JSON reading of a Word file (stdin) as lines of what
a reader must keep: headings, list items with their kind and depth, table
cells, links, bold and italic texts and footnote texts, in document order.
Used by check_lo_structure.sh and make_fixtures.py."""
import json
import sys


def text(inlines):
    out = []
    for node in inlines:
        kind = node.get("t")
        c = node.get("c")
        if kind == "Str":
            out.append(c)
        elif kind in ("Space", "SoftBreak", "LineBreak"):
            out.append(" ")
        elif kind in ("Emph", "Strong", "Underline", "Strikeout", "Superscript", "Subscript", "SmallCaps"):
            out.append(text(c))
        elif kind in ("Link", "Span", "Quoted", "Cite"):
            out.append(text(c[1] if kind != "Quoted" else c[1]))
        elif kind == "Code":
            out.append(c[1])
    return " ".join("".join(out).split())


def block_text(blocks):
    parts = []
    for b in blocks:
        if b.get("t") in ("Para", "Plain"):
            parts.append(text(b["c"]))
        elif b.get("t") == "Div":
            parts.append(block_text(b["c"][1]))
    return " ".join(p for p in parts if p)


class Summary:
    def __init__(self):
        self.lines = []

    def inlines(self, inlines):
        for node in inlines:
            kind = node.get("t")
            c = node.get("c")
            if kind == "Strong":
                self.lines.append("bold: " + text(c))
                self.inlines(c)
            elif kind == "Emph":
                self.lines.append("italic: " + text(c))
                self.inlines(c)
            elif kind == "Link":
                self.lines.append("link: %s -> %s" % (text(c[1]), c[2][0]))
                self.inlines(c[1])
            elif kind == "Note":
                self.lines.append("note: " + block_text(c))
                self.blocks(c)
            elif kind in ("Span", "Underline", "Strikeout", "Superscript", "Subscript", "SmallCaps"):
                self.inlines(c[1] if kind == "Span" else c)

    def blocks(self, blocks, depth=0):
        for b in blocks:
            self.block(b, depth)

    def block(self, b, depth):
        kind = b.get("t")
        c = b.get("c")
        if kind == "Header":
            self.lines.append("heading %d: %s" % (c[0], text(c[2])))
            self.inlines(c[2])
        elif kind in ("Para", "Plain"):
            self.inlines(c)
        elif kind in ("BulletList", "OrderedList"):
            items = c if kind == "BulletList" else c[1]
            for item in items:
                first = item[0] if item else None
                label = block_text([first]) if first else ""
                self.lines.append("%s %d: %s" % ("bullet" if kind == "BulletList" else "numbered", depth, label))
                self.blocks(item, depth + 1)
        elif kind == "Table":
            head, bodies, foot = c[3], c[4], c[5]
            rows = list(head[1])
            for body in bodies:
                rows += body[2] + body[3]
            rows += foot[1]
            for row in rows:
                cells = [block_text(cell[4]) for cell in row[1]]
                self.lines.append("row: " + " | ".join(cells))
                for cell in row[1]:
                    self.blocks(cell[4], depth)
        elif kind in ("Div", "BlockQuote"):
            self.blocks(c[1] if kind == "Div" else c, depth)


def main():
    doc = json.load(sys.stdin)
    s = Summary()
    s.blocks(doc["blocks"])
    sys.stdout.write("".join(line + "\n" for line in s.lines))


if __name__ == "__main__":
    main()
