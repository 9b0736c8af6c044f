#!/usr/bin/env python3
"""Regenerates the peer fixtures of the HTML export test: a small PNG, a
DOCX written by pandoc from source.md and one written by LibreOffice from
that DOCX (LibreOffice reads it and writes its own package), and beside each what pandoc finds in it (*.expected.json, see
summary.py). Needs pandoc and LibreOffice."""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from summary import summarize  # noqa: E402


def png(width, height, rgb):
    raw = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    with open(os.path.join(HERE, "pic.png"), "wb") as f:
        f.write(png(32, 32, (200, 30, 30)))
    subprocess.run(["pandoc", "source.md", "-o", "pandoc.docx"], cwd=HERE, check=True)
    with tempfile.TemporaryDirectory() as tmp:
        profile = "file://" + os.path.join(tmp, "profile")
        out = os.path.join(tmp, "out")
        subprocess.run(["soffice", "--headless", "-env:UserInstallation=" + profile, "--convert-to",
                        "docx:MS Word 2007 XML", "--outdir", out, os.path.join(HERE, "pandoc.docx")],
                       check=True, capture_output=True)
        shutil.copy(os.path.join(out, "pandoc.docx"), os.path.join(HERE, "libreoffice.docx"))
    for name in ("pandoc", "libreoffice"):
        ast = subprocess.run(["pandoc", "-f", "docx", "-t", "json", name + ".docx"], cwd=HERE, check=True,
                             capture_output=True, text=True).stdout
        with open(os.path.join(HERE, name + ".expected.json"), "w") as f:
            json.dump(summarize(ast), f, indent=1, sort_keys=True)
            f.write("\n")


if __name__ == "__main__":
    main()
