#!/usr/bin/env python3
"""Remakes data/level_text: Word files of random numbering definitions (the
seeds the unit test names, written by the test binary with
BRIVEL_LEVEL_TEXT_DUMP) and readings.tsv, LibreOffice's labels of their
list items (one line per item: the file, the item's text, its label as
LibreOffice prints it, bullets left out).

usage: remake_level_text_readings.py TEST_BINARY BRIVEL_CLI [--check]

With --check nothing is written: LibreOffice reads the committed Word
files again and must give the recorded labels, and it reads brivel-cli's
ODT and RTF of each file and must give the labels it gives the Word file
(in RTF but for the document's last paragraph, whose list level
LibreOffice's RTF import drops). Exits 77 when soffice is missing."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data", "level_text")
OUT = os.path.join(DATA, "readings.tsv")
# Our random documents name their items i0, i1, ...: a line of the text
# export is a label (maybe empty) and then the item's text.
ITEM = re.compile(r"^\s*(.*?)\s*\b(i\d+)\s*$")
BULLETS = set("\u2022\u25e6\u25aa\u25cf\u25cb\u25a0")


def labels(text):
    """The labels of the items but bullets, and the last paragraph's item."""
    found = {}
    last = None
    for line in text.replace("\ufeff", "").splitlines():
        match = ITEM.match(line)
        if not match:
            continue
        last = match.group(2)
        label = match.group(1).strip()
        if label in BULLETS:
            continue
        found[match.group(2)] = label
    return found, last


def libreoffice(path, tmp, profile):
    out = os.path.join(tmp, "lo")
    os.makedirs(out, exist_ok=True)
    subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to", "txt:Text",
                    "--outdir", out, path], capture_output=True, timeout=300, check=True)
    name = os.path.splitext(os.path.basename(path))[0] + ".txt"
    with open(os.path.join(out, name), encoding="utf-8", errors="replace") as f:
        text = f.read()
    os.remove(os.path.join(out, name))
    return labels(text)


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    binary, cli = sys.argv[1], sys.argv[2]
    check = "--check" in sys.argv[3:]
    if not shutil.which("soffice"):
        print("soffice is missing: LibreOffice's readings are not made")
        return 77
    with tempfile.TemporaryDirectory() as tmp:
        profile = os.path.join(tmp, "profile")
        if not check:
            os.makedirs(DATA, exist_ok=True)
            env = dict(os.environ, BRIVEL_LEVEL_TEXT_DUMP=DATA)
            subprocess.run([binary, "--gtest_filter=LevelText.PeerDocumentsCanBeWritten"], env=env, check=True,
                           capture_output=True)
        files = sorted(f for f in os.listdir(DATA) if f.endswith(".docx"))
        rows = []
        for name in files:
            for item, label in sorted(libreoffice(os.path.join(DATA, name), tmp, profile)[0].items(),
                                      key=lambda p: int(p[0][1:])):
                rows.append(f"{name}\t{item}\t{label}")
        if not check:
            with open(OUT, "w", encoding="utf-8") as f:
                f.write("\n".join(rows) + "\n")
            print(f"wrote {OUT}: {len(rows)} items of {len(files)} files")
            return 0
        with open(OUT, encoding="utf-8") as f:
            recorded = f.read().splitlines()
        failed = 0
        if recorded != rows:
            print("LibreOffice's readings of the Word files differ from readings.tsv")
            for a, b in zip(recorded, rows):
                if a != b:
                    print("  recorded", a, "\n  now     ", b)
            failed += 1
        for name in files:
            source = os.path.join(DATA, name)
            want, last = libreoffice(source, tmp, profile)
            for ext in ("odt", "rtf"):
                ours = os.path.join(tmp, os.path.splitext(name)[0] + "." + ext)
                subprocess.run([cli, "convert", source, ours], capture_output=True, check=True, timeout=120)
                got = libreoffice(ours, tmp, profile)[0]
                wrong = [(k, v, got.get(k)) for k, v in want.items()
                         if got.get(k) != v and not (ext == "rtf" and k == last)]
                if wrong:
                    print(f"{name} as {ext}: {len(wrong)} labels differ, e.g. {wrong[:4]}")
                    failed += 1
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
