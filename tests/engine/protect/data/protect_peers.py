#!/usr/bin/env python3
"""Regenerates some_text.docx (pandoc, from some_text.md) and
protect_peers.json: what the peers read from the file brivel-cli saves after
tracking a bold change, adding an editable region around "Some text" and
protecting the document read only with a password, and what a second run
of brivel-cli does with that file.

    /usr/bin/python3 protect_peers.py path/to/brivel-cli

Needs pandoc, xmllint, and LibreOffice (soffice) with python3-uno (run it
with the system's /usr/bin/python3, where the uno module lives). The test
runs the same commands and compares with the values written here."""

import base64
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile
import zipfile
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
import office  # noqa: E402  (starts and ends LibreOffice)

HERE = os.path.dirname(os.path.abspath(__file__))
PASSWORD = "secret"
REGION = '{"anchor":{"off":0,"path":[1],"story":"body"},"focus":{"off":9,"path":[1],"story":"body"}}'

# The commands of the first run, as the test runs them too.
COMMANDS = [
    'review.restrict={"mode":"trackedChanges"}',
    'select.all={}',
    'format.bold={}',
    'review.restrict={"stop":true}',
    'select.range=' + REGION,
    'review.restrict={"exception":"add"}',
    'review.restrict={"mode":"readOnly","password":"%s"}' % PASSWORD,
]


def caret(block, off):
    pos = '{"off":%d,"path":[%d],"story":"body"}' % (off, block)
    return 'select.range={"anchor":%s,"focus":%s}' % (pos, pos)


def hashlib_verifies(settings_xml):
    attrs = dict(re.findall(r'(w:\w+)="([^"]*)"', re.search(r"<w:documentProtection[^>]*", settings_xml).group(0)))
    salt = base64.b64decode(attrs["w:saltValue"])
    h = hashlib.sha512(salt + PASSWORD.encode("utf-16-le")).digest()
    for i in range(int(attrs["w:spinCount"])):
        h = hashlib.sha512(h + i.to_bytes(4, "little")).digest()
    return base64.b64encode(h).decode() == attrs["w:hashValue"]


def xmllint_markup(path, work):
    """What xmllint's XPath finds in the saved parts."""
    with zipfile.ZipFile(path) as z:
        z.extract("word/settings.xml", work)
        z.extract("word/document.xml", work)

    def xpath(part, expr):
        out = subprocess.run(["xmllint", "--xpath", expr, os.path.join(work, "word", part)],
                             capture_output=True, text=True)
        return out.stdout.strip()

    def count(part, name):
        return int(float(xpath(part, f"count(//*[local-name()='{name}'])") or 0))

    protection = {}
    for attr in ("edit", "enforcement", "algorithmName", "spinCount"):
        protection[attr] = xpath("settings.xml", f"string(//*[local-name()='documentProtection']/@*[local-name()='{attr}'])")
    authors = xpath("document.xml", "//*[local-name()='rPrChange']/@*[local-name()='author']")
    old_bold = count("document.xml", "rPrChange") and xpath(
        "document.xml", "count(//*[local-name()='rPrChange']//*[local-name()='b'])")
    return {
        "protection": protection,
        "permStart": count("document.xml", "permStart"),
        "permEnd": count("document.xml", "permEnd"),
        "rPrChange": count("document.xml", "rPrChange"),
        "rPrChangeAuthors": sorted(set(re.findall(r'author="([^"]*)"', authors))),
        "boldInEarlierFormatting": int(float(old_bold or 0)),
    }


def libreoffice_redlines(path, work):
    import uno  # noqa: F401  (office.py needs it)

    with office.Office() as lo:
        doc = lo.load(path)
        out = []
        redlines = doc.Redlines.createEnumeration()
        while redlines.hasMoreElements():
            r = redlines.nextElement()
            out.append({"type": r.RedlineType, "author": r.RedlineAuthor})
        doc.close(True)
        return out


def run(cli, *args):
    done = subprocess.run([cli, "run", *args], capture_output=True, text=True)
    return done.returncode, done.stderr.strip().split("\n")[-1]


def main():
    cli = os.path.abspath(sys.argv[1])
    source = os.path.join(HERE, "some_text.docx")
    subprocess.run(["pandoc", os.path.join(HERE, "some_text.md"), "-o", source], check=True)
    with tempfile.TemporaryDirectory() as work:
        saved = os.path.join(work, "prot.docx")
        args = ["--author", "Reviewer", "--file", source]
        for c in COMMANDS:
            args += ["--cmd", c]
        code, _ = run(cli, *args, "--save", saved)
        assert code == 0
        settings = zipfile.ZipFile(saved).read("word/settings.xml").decode()
        outside = run(cli, "--file", saved, "--cmd", caret(0, 2), "--cmd", 'text.insert={"text":"X"}')
        inside = run(cli, "--file", saved, "--cmd", caret(1, 5), "--cmd", 'text.insert={"text":"X"}',
                     "--save", os.path.join(work, "inside.docx"))
        wrong = run(cli, "--file", saved, "--cmd", 'review.restrict={"stop":true,"password":"wrong"}')
        stopped = os.path.join(work, "stopped.docx")
        right = run(cli, "--file", saved, "--cmd", 'review.restrict={"stop":true,"password":"%s"}' % PASSWORD,
                    "--save", stopped)
        values = {
            "hashlibVerifies": hashlib_verifies(settings),
            "markup": xmllint_markup(saved, work),
            "libreofficeRedlines": libreoffice_redlines(saved, work),
            "outside": {"code": outside[0], "error": outside[1]},
            "inside": {"code": inside[0]},
            "wrongPassword": {"code": wrong[0], "error": wrong[1]},
            "rightPassword": {"code": right[0],
                              "protectionLeft": "documentProtection" in zipfile.ZipFile(stopped).read(
                                  "word/settings.xml").decode()},
        }
    with open(os.path.join(HERE, "protect_peers.json"), "w", encoding="utf-8") as f:
        json.dump(values, f, ensure_ascii=False, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
