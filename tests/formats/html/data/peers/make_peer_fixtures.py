#!/usr/bin/env python3
"""Regenerates the peer fixtures of the HTML import test, in site/:

- pic.png: a small red PNG, the picture beside the pages;
- pandoc.html: `pandoc -s` of source.md (it names pic.png beside it, a
  picture "../outside.png" outside its folder and a "javascript:" link);
- libreoffice.html and its picture file: LibreOffice's HTML export of the
  DOCX pandoc writes from source.md;
- beside each page, *.expected.json: what pandoc finds in the page
  (`pandoc -f html -t json`, see summary.py).

Needs pandoc and LibreOffice (libreoffice-writer-nogui)."""
import glob
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SITE = os.path.join(HERE, "site")
sys.path.insert(0, HERE)
from summary import summarize  # noqa: E402


def png(width, height, rgb):
    raw = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    shutil.rmtree(SITE, ignore_errors=True)
    os.makedirs(SITE)
    with open(os.path.join(SITE, "pic.png"), "wb") as f:
        f.write(png(32, 32, (200, 30, 30)))
    shutil.copy(os.path.join(HERE, "source.md"), os.path.join(SITE, "source.md"))
    subprocess.run(["pandoc", "-s", "source.md", "-o", "pandoc.html"], cwd=SITE, check=True)
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["pandoc", "source.md", "-o", os.path.join(tmp, "libreoffice.docx")], cwd=SITE, check=True)
        profile = "file://" + os.path.join(tmp, "profile")
        out = os.path.join(tmp, "out")
        subprocess.run(["soffice", "--headless", "-env:UserInstallation=" + profile, "--convert-to", "html",
                        "--outdir", out, os.path.join(tmp, "libreoffice.docx")], check=True, capture_output=True)
        for path in glob.glob(os.path.join(out, "*")):
            shutil.copy(path, SITE)
    os.remove(os.path.join(SITE, "source.md"))
    for name in ("pandoc", "libreoffice"):
        ast = subprocess.run(["pandoc", "-f", "html", "-t", "json", name + ".html"], cwd=SITE, check=True,
                             capture_output=True, text=True).stdout
        with open(os.path.join(HERE, name + ".expected.json"), "w") as f:
            json.dump(summarize(ast), f, indent=1, sort_keys=True)
            f.write("\n")


if __name__ == "__main__":
    main()
