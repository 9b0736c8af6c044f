#!/usr/bin/env python3
"""Remakes data/list_text/peer_readings.tsv: how LibreOffice shows the list
labels of the Word files of data/list_text (made by make_list_text_docs.py)
and of the ODT and RTF that brivel-cli writes of them.

usage: remake_list_text_readings.py BRIVEL_CLI [--check]

Each reading is LibreOffice's plain text of the file, one item a line with
its label, leading and trailing white space and empty lines left out. The
file has one line per document and reading: the Word file's name, the
reading's name ("libreoffice docx", "libreoffice odt", "libreoffice rtf")
and its lines, separated by tabs. With --check the readings are made again
and compared with the file instead of written (exit 1 on a difference).
Exits 77 when soffice is missing."""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data", "list_text")
OUT = os.path.join(DATA, "peer_readings.tsv")


def libreoffice(path, tmp, profile):
    out = os.path.join(tmp, "lo")
    os.makedirs(out, exist_ok=True)
    subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to", "txt:Text",
                    "--outdir", out, path], capture_output=True, timeout=300, check=True)
    name = os.path.splitext(os.path.basename(path))[0] + ".txt"
    with open(os.path.join(out, name), encoding="utf-8", errors="replace") as f:
        text = f.read()
    os.remove(os.path.join(out, name))
    return [line.strip() for line in text.replace("\ufeff", "").splitlines() if line.strip()]


def main():
    cli = sys.argv[1]
    check = "--check" in sys.argv[2:]
    if not shutil.which("soffice"):
        print("skip: soffice is not installed")
        return 77
    lines = []
    with tempfile.TemporaryDirectory() as tmp:
        profile = os.path.join(tmp, "profile")
        for name in sorted(os.listdir(DATA)):
            if not name.endswith(".docx"):
                continue
            source = os.path.join(DATA, name)
            base = os.path.splitext(name)[0]
            copy = os.path.join(tmp, base + "_docx.docx")
            shutil.copy(source, copy)
            got = {"libreoffice docx": libreoffice(copy, tmp, profile)}
            for ext in ("odt", "rtf"):
                out = os.path.join(tmp, base + "_ours." + ext)
                subprocess.run([cli, "convert", source, out], check=True, capture_output=True)
                got["libreoffice " + ext] = libreoffice(out, tmp, profile)
            for reading in sorted(got):
                lines.append("\t".join([name, reading] + got[reading]))
    text = "\n".join(lines) + "\n"
    if check:
        with open(OUT, encoding="utf-8") as f:
            if f.read() != text:
                print("FAIL: LibreOffice now reads differently from " + OUT + ":\n" + text)
                return 1
        print("ok: LibreOffice reads as recorded")
        return 0
    with open(OUT, "w", encoding="utf-8") as f:
        f.write(text)
    print("wrote " + OUT)
    return 0


if __name__ == "__main__":
    sys.exit(main())
