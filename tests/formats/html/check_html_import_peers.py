#!/usr/bin/env python3
"""brivel-cli's HTML reader against pandoc, and HTML pasted on the command
line against python-docx.

usage: check_html_import_peers.py BRIVEL_CLI import|paste

import: each page of data/peers/site (written by pandoc and by LibreOffice,
each naming a picture beside it) is converted to DOCX from a copy of the
folder; pandoc finds in our DOCX what it found in the page (the committed
*.expected.json). The pandoc page also names "../outside.png", which exists
beside the folder but must not load (its alternative text stays), and a
"javascript:" link, whose text must stay without the link.
paste: `run` pastes HTML with a bold word and a link and saves a DOCX;
python-docx finds the bold run, and the package holds one hyperlink to
example.org.
Exits 77 (skipped) with a message when a peer is missing.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
PEERS = os.path.join(HERE, "data", "peers")
sys.path.insert(0, PEERS)
from summary import summarize  # noqa: E402


def skip(message):
    print("SKIP: " + message)
    sys.exit(77)


def run_cli(cli, args):
    run = subprocess.run([cli] + args, capture_output=True, text=True)
    if run.returncode != 0:
        raise SystemExit("brivel-cli %s failed: %s" % (" ".join(args), run.stderr))
    return run


def media_of(docx):
    with zipfile.ZipFile(docx) as z:
        return [n for n in z.namelist() if n.startswith("word/media/")]


def check_import(cli):
    if not shutil.which("pandoc"):
        skip("pandoc is not installed")
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        site = os.path.join(tmp, "site")
        shutil.copytree(os.path.join(PEERS, "site"), site)
        # A real picture outside the page's folder: reachable by "../", and
        # still never loaded.
        shutil.copy(os.path.join(site, "pic.png"), os.path.join(tmp, "outside.png"))
        for name in ("pandoc", "libreoffice"):
            target = os.path.join(tmp, name + ".docx")
            run = run_cli(cli, ["convert", os.path.join(site, name + ".html"), target])
            ast = subprocess.run(["pandoc", "-f", "docx", "-t", "json", target], capture_output=True, text=True,
                                 check=True).stdout
            found = summarize(ast)
            with open(os.path.join(PEERS, name + ".expected.json")) as f:
                expected = json.load(f)
            if name == "pandoc":
                # What the reader must not take over from the page.
                expected["links"].remove("javascript:alert(1)")
                expected["images"] -= 1
                if "1 picture not loaded" not in run.stderr:
                    failures.append("pandoc: no warning of the picture left out: %r" % run.stderr)
                plain = subprocess.run(["pandoc", "-f", "docx", "-t", "plain", target], capture_output=True,
                                       text=True, check=True).stdout
                for text in ("outside picture", "script link"):
                    if text not in plain:
                        failures.append("pandoc: %r is not in the document" % text)
                if any(link.startswith("javascript") for link in found["links"]):
                    failures.append("pandoc: a javascript: link was kept")
            for key, wanted in expected.items():
                if key == "images":
                    if found["images"] != wanted or len(media_of(target)) != wanted:
                        failures.append("%s: pandoc finds %d pictures in our DOCX (%d stored), %d in the page"
                                        % (name, found["images"], len(media_of(target)), wanted))
                    continue
                missing = sorted(set(wanted) - set(found[key]))
                if missing:
                    failures.append("%s: %s missing from our DOCX: %s (found %s)" % (name, key, missing, found[key]))
    return failures


def python_docx():
    try:
        import docx  # noqa: F401
    except ImportError:
        system = "/usr/bin/python3"
        if os.path.exists(system) and os.path.realpath(sys.executable) != os.path.realpath(system) \
                and not os.environ.get("BRIVEL_PEERS_REEXEC"):
            os.environ["BRIVEL_PEERS_REEXEC"] = "1"
            os.execv(system, [system] + sys.argv)
        skip("python3-docx is not installed")
    import docx
    return docx


def check_paste(cli):
    docx = python_docx()
    failures = []
    html = '<p>a <b>bold</b> <a href="https://example.org">link</a></p>'
    with tempfile.TemporaryDirectory() as tmp:
        target = os.path.join(tmp, "p.docx")
        run_cli(cli, ["run", "--cmd", "edit.pasteSpecial=" + json.dumps({"as": "html", "html": html}),
                      "--save", target])
        document = docx.Document(target)
        runs = [(r.text, bool(r.bold)) for p in document.paragraphs for r in p.runs]
        if ("bold", True) not in runs:
            failures.append("paste: no bold run 'bold' in %r" % runs)
        text = "".join(p.text for p in document.paragraphs)
        if "a bold" not in text:
            failures.append("paste: the text is %r" % text)
        rels = document.part.rels.values()
        links = [r.target_ref for r in rels if r.reltype.endswith("/hyperlink")]
        if links != ["https://example.org"] and links != ["https://example.org/"]:
            failures.append("paste: hyperlinks %r" % links)
        with zipfile.ZipFile(target) as z:
            body = z.read("word/document.xml").decode()
        if len(re.findall(r"<w:hyperlink\b", body)) != 1:
            failures.append("paste: %d hyperlink elements" % len(re.findall(r"<w:hyperlink\b", body)))
    return failures


def main():
    cli, mode = sys.argv[1], sys.argv[2]
    failures = check_import(cli) if mode == "import" else check_paste(cli)
    for failure in failures:
        print("FAIL: " + failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
