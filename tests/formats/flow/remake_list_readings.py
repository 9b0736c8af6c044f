#!/usr/bin/env python3
"""Remakes data/lists/peer_readings.tsv: how LibreOffice and pandoc number
the lists of brivel-cli's text formats, for the list documents of
data/lists (each DOCX; LibreOffice's reading of the DOCX itself is the
document's numbering as a peer shows it).

usage: remake_list_readings.py BRIVEL_CLI [--check]

For each DOCX: brivel-cli writes .odt, .rtf, .html and .md; LibreOffice
converts the DOCX and our .odt, .rtf and .html to text; pandoc reads our
.md and .html (commonmark and html to plain text). Each reading is the list
of "label text" lines of the list items, the label as the peer prints it
(bullets as "*"); the file has one line per document and reading: the
DOCX's name, the reading's name and its items, separated by tabs. With --check the readings are made again and compared
with the file instead of written (exit 1 on a difference). Exits 77 when
soffice or pandoc is missing."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data", "lists")
OUT = os.path.join(DATA, "peer_readings.tsv")
BULLETS = "\u2022\u25e6\u25aa\u2013-*\u25cf\u25cb\u25a0"
# A numbered label: digits, letters or roman numerals, then "." or ")".
NUMBERED = re.compile(r"^\s*(\(?[0-9A-Za-z]+[.)])\s+(\S.*?)\s*$")
BULLETED = re.compile(r"^\s*([" + re.escape(BULLETS) + r"])\s+(\S.*?)\s*$")


def items(text):
    found = []
    for line in text.replace("\ufeff", "").splitlines():
        match = NUMBERED.match(line)
        if match:
            found.append(match.group(1) + " " + match.group(2))
            continue
        match = BULLETED.match(line)
        if match:
            found.append("* " + match.group(2))
    return found


def libreoffice(path, tmp, profile):
    out = os.path.join(tmp, "lo")
    os.makedirs(out, exist_ok=True)
    subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to", "txt:Text",
                    "--outdir", out, path], capture_output=True, timeout=180, check=True)
    name = os.path.splitext(os.path.basename(path))[0] + ".txt"
    with open(os.path.join(out, name), encoding="utf-8", errors="replace") as f:
        text = f.read()
    os.remove(os.path.join(out, name))
    return items(text)


def pandoc(path, source):
    done = subprocess.run(["pandoc", "-f", source, "-t", "plain", "--wrap=none", path], capture_output=True,
                          text=True, check=True)
    return items(done.stdout)


def main():
    cli = sys.argv[1]
    check = "--check" in sys.argv[2:]
    for peer in ("soffice", "pandoc"):
        if not shutil.which(peer):
            print("skip: %s is not installed" % peer)
            return 77
    readings = {}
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
            for ext in ("odt", "rtf", "html", "md"):
                out = os.path.join(tmp, base + "_ours." + ext)
                subprocess.run([cli, "convert", source, out], check=True, capture_output=True)
                if ext != "md":
                    got["libreoffice " + ext] = libreoffice(out, tmp, profile)
                if ext in ("md", "html"):
                    got["pandoc " + ext] = pandoc(out, "commonmark" if ext == "md" else "html")
            readings[name] = got
    lines = []
    for name in sorted(readings):
        for reading in sorted(readings[name]):
            lines.append("\t".join([name, reading] + readings[name][reading]))
    text = "\n".join(lines) + "\n"
    if check:
        with open(OUT, encoding="utf-8") as f:
            if f.read() != text:
                print("FAIL: the peers now read differently from " + OUT + ":\n" + text)
                return 1
        print("ok: the peers read as recorded")
        return 0
    with open(OUT, "w", encoding="utf-8") as f:
        f.write(text)
    print("wrote " + OUT)
    return 0


if __name__ == "__main__":
    sys.exit(main())
