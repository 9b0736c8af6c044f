#!/usr/bin/python3
"""brivel-cli's ODT reading and writing against LibreOffice, pandoc and
xmllint.

usage: check.py BRIVEL_CLI

Reading: lo.odt (written by LibreOffice) and pd.odt (written by pandoc),
both made from the same DOCX, are converted to DOCX by brivel-cli; pandoc
must find in our DOCX the headings, list items, table cells, links, bold,
italic and struck texts and pictures it found in that DOCX
(docx.expected.json, committed by make_peers.py).
Writing: that DOCX converted to ODT by brivel-cli has "mimetype" first,
stored, with its 39 bytes; xmllint accepts every XML part; pandoc reads its
headings; LibreOffice converts it to DOCX, in which pandoc finds what it
found in the DOCX, and to PDF, whose text holds its words.
Exits 77 (skipped) with a message when pandoc is missing; the LibreOffice
and xmllint steps are skipped, with a message, when those are missing.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
FLOW_PEERS = os.path.join(HERE, "..", "..", "..", "flow", "data", "peers")
sys.path.insert(0, FLOW_PEERS)
from summary import summarize  # noqa: E402

KEYS = ("headings", "items", "cells", "links", "bold", "italic", "struck", "images")

# What our DOCX of a fixture shows beyond its source, and why. A paragraph
# style's character formats that decide no paragraph kind become the
# paragraph's own formatting in the flow, so pandoc sees them as direct
# formatting: LibreOffice's figure caption is italic by its "Caption"
# style, pandoc's table header cells bold by its "Table Heading" style.
FROM_PARAGRAPH_STYLES = {
    "lo": {"italic": ["A red square"]},
    "pd": {"bold": ["Name", "Value"]},
}


def skip(message):
    print("SKIP: " + message)
    sys.exit(77)


def convert(cli, source, target):
    run = subprocess.run([cli, "convert", source, target], capture_output=True, text=True)
    if run.returncode != 0:
        raise SystemExit("convert %s failed: %s" % (source, run.stderr))


def pandoc_summary(path, reader):
    ast = subprocess.run(["pandoc", "-f", reader, "-t", "json", path], check=True, capture_output=True,
                         text=True).stdout
    return summarize(ast)


def compare(found, expected, what, extra=None):
    failures = []
    for key in KEYS:
        wanted = expected.get(key)
        if extra and key in extra:
            wanted = sorted(set(wanted) | set(extra[key]))
        if found.get(key) != wanted:
            failures.append("%s: pandoc finds %s %r, expected %r" % (what, key, found.get(key), wanted))
    return failures


def check_package(path):
    failures = []
    with zipfile.ZipFile(path) as package:
        infos = package.infolist()
        first = infos[0]
        if first.filename != "mimetype" or first.compress_type != zipfile.ZIP_STORED or first.file_size != 39:
            failures.append("%s: the first entry is %s (method %d, %d bytes)" % (
                path, first.filename, first.compress_type, first.file_size))
        if package.read("mimetype") != b"application/vnd.oasis.opendocument.text":
            failures.append("%s: the mimetype reads %r" % (path, package.read("mimetype")))
        if shutil.which("xmllint") is None:
            print("note: xmllint is missing; the XML parts were not checked")
            return failures
        with tempfile.TemporaryDirectory() as tmp:
            for info in infos:
                if not info.filename.endswith(".xml"):
                    continue
                part = os.path.join(tmp, info.filename.replace("/", "_"))
                with open(part, "wb") as f:
                    f.write(package.read(info))
                run = subprocess.run(["xmllint", "--noout", part], capture_output=True, text=True)
                if run.returncode != 0:
                    failures.append("%s: xmllint refuses %s: %s" % (path, info.filename, run.stderr.strip()))
    return failures


def libreoffice(source, target_format, tmp):
    soffice = shutil.which("soffice")
    if soffice is None:
        return None
    out = os.path.join(tmp, "lo-" + target_format)
    subprocess.run([soffice, "--headless", "-env:UserInstallation=file://" + os.path.join(tmp, "profile"),
                    "--convert-to", target_format, "--outdir", out, source], check=True, capture_output=True,
                   timeout=240)
    base = os.path.splitext(os.path.basename(source))[0]
    return os.path.join(out, base + "." + target_format.split(":")[0])


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    cli = sys.argv[1]
    if shutil.which("pandoc") is None:
        skip("pandoc is missing")
    with open(os.path.join(HERE, "docx.expected.json")) as f:
        expected = json.load(f)
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for name in ("lo", "pd"):
            ours = os.path.join(tmp, name + "-ours.docx")
            convert(cli, os.path.join(HERE, name + ".odt"), ours)
            failures += compare(pandoc_summary(ours, "docx"), expected, name + ".odt read by brivel-cli",
                                FROM_PARAGRAPH_STYLES.get(name))

        written = os.path.join(tmp, "out.odt")
        convert(cli, os.path.join(FLOW_PEERS, "pandoc.docx"), written)
        failures += check_package(written)
        headings = pandoc_summary(written, "odt")["headings"]
        if headings != expected["headings"]:
            failures.append("pandoc -f odt finds the headings %r, expected %r" % (headings, expected["headings"]))

        docx = libreoffice(written, "docx:MS Word 2007 XML", tmp)
        if docx is None:
            print("note: LibreOffice is missing; our ODT was not opened by it")
        else:
            failures += compare(pandoc_summary(docx, "docx"), expected, "LibreOffice's DOCX of our ODT")
            pdf = libreoffice(written, "pdf", tmp)
            if shutil.which("pdftotext") is None:
                print("note: pdftotext is missing; LibreOffice's PDF of our ODT was not read")
            else:
                text = subprocess.run(["pdftotext", pdf, "-"], check=True, capture_output=True, text=True).stdout
                words = " ".join(text.split())
                for phrase in ("First heading", "bold words", "outer item one", "alpha", "code line one"):
                    if phrase not in words:
                        failures.append("LibreOffice's PDF of our ODT lacks %r" % phrase)
    for failure in failures:
        print("FAIL: " + failure)
    if failures:
        sys.exit(1)
    print("ok: pandoc finds in our DOCX of LibreOffice's and pandoc's ODT what it found in their DOCX; "
          "our ODT passes xmllint, pandoc and LibreOffice")


if __name__ == "__main__":
    main()
