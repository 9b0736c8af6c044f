#!/usr/bin/env python3
"""Writes pictures.json and the pictures it names, beside this script: a page
with a JPEG photo (square wrap), a PNG with transparency (a green disk,
wrapped tightly), the same PNG cropped, and bytes that are no picture (drawn
as a grey box). Opening the JSON file from its path loads the pictures from
this folder.

The PNG is written here (zlib); the JPEG is made by poppler's pdftoppm from
a small hand-written PDF, so no image library is needed.

Usage: make_pictures.py
"""

import json
import pathlib
import struct
import subprocess
import tempfile
import zlib

HERE = pathlib.Path(__file__).parent
OBJECT = "\ufffc"
PROSE = ("Words flow beside the pictures of this page: close to the round logo, which wraps tightly, and at a "
         "distance from the photo, which wraps by its rectangle. ") * 5


def png(width, height, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def disk(x, y):
    inside = (x - 31.5) ** 2 + (y - 31.5) ** 2 <= 30 ** 2
    return (0x20, 0xA0, 0x40, 255) if inside else (0, 0, 0, 0)


def jpeg():
    # A 160 × 120 pt page, top half red, bottom half blue, rendered at 72 dpi.
    content = b"1 0 0 rg 0 60 160 60 re f 0 0 1 rg 0 0 160 60 re f"
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 160 120] /Contents 4 0 R >>",
               b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"]
    pdf = b"%PDF-1.4\n"
    offsets = []
    for i, body in enumerate(objects, 1):
        offsets.append(len(pdf))
        pdf += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(pdf)
    pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    pdf += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    pdf += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with tempfile.TemporaryDirectory() as tmp:
        src = pathlib.Path(tmp) / "photo.pdf"
        src.write_bytes(pdf)
        subprocess.run(["pdftoppm", "-jpeg", "-r", "72", "-singlefile", str(src), str(pathlib.Path(tmp) / "photo")],
                       check=True)
        return (pathlib.Path(tmp) / "photo.jpg").read_bytes()


def para(text, objects=()):
    return {"kind": "para", "text": text, "runs": [{"len": len(text.encode("utf-8"))}], "objects": list(objects)}


def image(media, w, h, x, y, wrap, crop=None):
    return {"type": "image", "media": media, "w": w, "h": h,
            "float": {"wrap": wrap, "hRel": "page", "vRel": "page", "x": x, "y": y, "dist": 6},
            "crop": crop or [0, 0, 0, 0]}


body = [
    para(OBJECT + OBJECT + PROSE, [image("photo.jpg", 160, 120, 72, 72, "square"),
                                   image("logo.png", 120, 120, 400, 200, "tight")]),
    para(OBJECT + OBJECT + PROSE, [image("logo.png", 60, 120, 72, 500, "square", [0.5, 0, 0, 0]),
                                   image("junk.png", 100, 50, 400, 560, "square")]),
]

(HERE / "logo.png").write_bytes(png(64, 64, disk))
(HERE / "photo.jpg").write_bytes(jpeg())
(HERE / "junk.png").write_bytes(b"these bytes are no picture\n")
(HERE / "pictures.json").write_text(json.dumps({"body": body}, ensure_ascii=False, indent=1) + "\n",
                                    encoding="utf-8")
