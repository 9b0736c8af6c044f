#!/usr/bin/env python3
"""brivel-cli's HTML export against its peers, and plain text on the
command line.

usage: check_html_peers.py BRIVEL_CLI html|text

html: each DOCX of data/peers (written by pandoc and by LibreOffice) is
converted to HTML; html5lib parses the page strictly, every picture's data
URI decodes to the format it names, and pandoc finds in the page what it
found in the DOCX (the committed *.expected.json).
text: `text` of the iconv-made files gives what iconv decodes, and a DOCX
converted to .txt has CRLF line ends, no final line end, labelled list
items and tab-joined table rows.
Exits 77 (skipped) with a message when a peer is missing.
"""
import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PEERS = os.path.join(HERE, "data", "peers")
sys.path.insert(0, PEERS)
from summary import summarize  # noqa: E402

SIGNATURES = {
    "image/png": [b"\x89PNG\r\n\x1a\n"],
    "image/jpeg": [b"\xff\xd8\xff"],
    "image/gif": [b"GIF87a", b"GIF89a"],
    "image/bmp": [b"BM"],
}


def skip(message):
    print("SKIP: " + message)
    sys.exit(77)


def html5lib_parser():
    try:
        import html5lib  # noqa: F401
    except ImportError:
        # The system's Python holds the Debian package when another Python
        # runs the tests.
        system = "/usr/bin/python3"
        if os.path.exists(system) and os.path.realpath(sys.executable) != os.path.realpath(system) \
                and not os.environ.get("BRIVEL_PEERS_REEXEC"):
            os.environ["BRIVEL_PEERS_REEXEC"] = "1"
            os.execv(system, [system] + sys.argv)
        skip("python3-html5lib is not installed")
    import html5lib
    return html5lib.HTMLParser(strict=True)


def convert(cli, source, target):
    run = subprocess.run([cli, "convert", source, target], capture_output=True, text=True)
    if run.returncode != 0:
        raise SystemExit("convert %s failed: %s" % (source, run.stderr))
    return run


def check_pictures(page, name):
    failures = []
    for match in re.finditer(r'<img src="data:([^;"]+);base64,([^"]*)"', page):
        media, payload = match.group(1), match.group(2)
        data = base64.b64decode(payload, validate=True)
        if media == "image/webp":
            ok = data[:4] == b"RIFF" and data[8:12] == b"WEBP"
        else:
            ok = any(data.startswith(s) for s in SIGNATURES.get(media, [b""]))
        if not ok:
            failures.append("%s: a data URI named %s holds other bytes" % (name, media))
    return failures


def check_html(cli):
    parser = html5lib_parser()
    if not shutil.which("pandoc"):
        skip("pandoc is not installed")
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for name in ("pandoc", "libreoffice"):
            source = os.path.join(PEERS, name + ".docx")
            target = os.path.join(tmp, name + ".html")
            convert(cli, source, target)
            with open(target, "rb") as f:
                raw = f.read()
            try:
                parser.parse(raw)
            except Exception as error:  # html5lib raises ParseError with the position
                failures.append("%s: html5lib (strict): %s" % (name, error))
            page = raw.decode("utf-8")
            failures += check_pictures(page, name)
            ast = subprocess.run(["pandoc", "-f", "html", "-t", "json", target], capture_output=True, text=True,
                                 check=True).stdout
            found = summarize(ast)
            with open(os.path.join(PEERS, name + ".expected.json")) as f:
                expected = json.load(f)
            for key, wanted in expected.items():
                if key == "images":
                    if found["images"] != wanted:
                        failures.append("%s: pandoc finds %d pictures in the page, %d in the DOCX"
                                        % (name, found["images"], wanted))
                    continue
                if key == "code":
                    continue  # a code block's lines: checked below as one text
                missing = sorted(set(wanted) - set(found[key]))
                if missing:
                    failures.append("%s: %s missing from the page: %s (found %s)" % (name, key, missing, found[key]))
            if "code line one\ncode line two" not in page:
                failures.append("%s: the code block's lines are not kept in one element" % name)
    return failures


def check_text(cli):
    if not shutil.which("iconv"):
        skip("iconv is not installed")
    failures = []
    enc = os.path.join(HERE, "data", "enc")
    for name in ("utf16le", "utf16be", "utf16le_bom", "utf16be_bom", "cp1252", "invalid_utf8", "utf8_bom"):
        path = os.path.join(enc, name + ".txt")
        run = subprocess.run([cli, "text", path], capture_output=True)
        if run.returncode != 0:
            failures.append("text %s: %s" % (name, run.stderr.decode(errors="replace")))
            continue
        source = {"cp1252": "WINDOWS-1252", "invalid_utf8": "WINDOWS-1252"}.get(name)
        with open(path, "rb") as f:
            data = f.read()
        if name.startswith("utf16"):
            if name.endswith("_bom"):
                data = data[2:]
            source = "UTF-16BE" if "be" in name else "UTF-16LE"
        elif name == "utf8_bom":
            data, source = data[3:], "UTF-8"
        decoded = subprocess.run(["iconv", "-f", source, "-t", "UTF-8"], input=data, capture_output=True,
                                 check=True).stdout.decode()
        # `text` prints one line per paragraph: CR LF and CR end lines alike.
        want = decoded.replace("\r\n", "\n").replace("\r", "\n").rstrip("\n")
        got = run.stdout.decode().rstrip("\n")
        if got != want:
            failures.append("text %s: %r, iconv: %r" % (name, got, want))
    with tempfile.TemporaryDirectory() as tmp:
        target = os.path.join(tmp, "out.txt")
        convert(cli, os.path.join(PEERS, "pandoc.docx"), target)
        with open(target, "rb") as f:
            data = f.read()
        if data.endswith(b"\n"):
            failures.append("txt: a final line end")
        if re.search(rb"(?<!\r)\n", data):
            failures.append("txt: a line end without CR")
        lines = data.decode().split("\r\n")
        for wanted in ("\u2022\touter item one", "\t\u25e6\tinner item", "1.\tfirst step", "2.\tsecond step",
                       "Name\tValue", "alpha\tone"):
            if wanted not in lines:
                failures.append("txt: no line %r in %r" % (wanted, lines))
    return failures


def main():
    cli, mode = sys.argv[1], sys.argv[2]
    failures = check_html(cli) if mode == "html" else check_text(cli)
    for failure in failures:
        print("FAIL: " + failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
