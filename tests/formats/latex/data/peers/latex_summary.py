"""What pandoc finds in a document (headings, list items, links, bold,
italic and struck texts, the cells of tables without merged cells) and the
words of its text, shared by the fixture maker and the test."""
import json
import os
import re
import struct
import subprocess
import sys
import zlib

FLOW_PEERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "flow", "data", "peers")
sys.path.insert(0, FLOW_PEERS)
from summary import _blocks_text, summarize  # noqa: E402

KEYS = ("headings", "items", "links", "bold", "italic", "struck")


def png(width, height, rgb):
    raw = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def plain_cells(ast_text):
    """The cell texts of the tables with no cell spanning rows and every cell
    as wide as the others (LibreOffice's grids may split every column in two)."""
    found = []

    def rows_of(c):
        rows = list(c[3][1])
        for body in c[4]:
            rows.extend(body[2])
            rows.extend(body[3])
        rows.extend(c[5][1])
        return rows

    def walk(value):
        if isinstance(value, dict):
            if value.get("t") == "Table":
                cells = [cell for row in rows_of(value["c"]) for cell in row[1]]
                if all(cell[2] == 1 for cell in cells) and len(set(cell[3] for cell in cells)) <= 1:
                    found.extend(_blocks_text(cell[4]) for cell in cells)
                return
            walk(value.get("c"))
        elif isinstance(value, list):
            for v in value:
                walk(v)

    walk(json.loads(ast_text)["blocks"])
    return sorted(set(t for t in found if t))


def words(text):
    """The ASCII words of four letters or more, once each."""
    return sorted(set(w.lower() for w in re.findall(r"[A-Za-z]{4,}", text)))


def without_math(value):
    if isinstance(value, dict):
        return {k: without_math(v) for k, v in value.items()}
    if isinstance(value, list):
        return [without_math(v) for v in value if not (isinstance(v, dict) and v.get("t") == "Math")]
    return value


def summarize_ast(ast_text):
    found = summarize(ast_text)
    out = {key: found[key] for key in KEYS}
    out["plain_cells"] = plain_cells(ast_text)
    return out


def summarize_docx(path):
    ast = subprocess.run(["pandoc", "-f", "docx", "-t", "json", path], check=True, capture_output=True,
                         text=True).stdout
    out = summarize_ast(ast)
    # The words of the text without its equations, whose TeX names are no words.
    plain = subprocess.run(["pandoc", "-f", "json", "-t", "plain"], input=json.dumps(without_math(json.loads(ast))),
                           check=True, capture_output=True, text=True).stdout
    out["words"] = words(plain)
    return out
