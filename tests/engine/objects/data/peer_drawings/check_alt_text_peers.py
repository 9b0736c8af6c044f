#!/usr/bin/env python3
"""Sets and clears the title and description of the pictures pandoc,
LibreOffice and python-docx made (this folder), through `brivel-cli run`, and
asks python-docx and LibreOffice what the saved files say.
Usage: check_alt_text_peers.py BRIVEL_CLI. Exits 77 (skipped) without
python-docx; without soffice the python-docx half still runs and, when it
passes, the check exits 77 as well, so a missing peer never reads as a pass."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

try:
    import docx  # python-docx
except ImportError:
    # Debian's python-docx belongs to the system's interpreter.
    if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    print("skipped: needs python-docx (python3-docx)")
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
# (file, Selection Pane index, the name the file gives the picture)
PICTURES = [("pandoc.docx", 0, "Picture"), ("lo.docx", 0, "LoPicture"), ("lo.docx", 1, "LoFloating"),
            ("pydocx.docx", 0, "Picture 1")]
SET = ('{"text":"New alt description","title":"New title"}', "New alt description", "New title")
CLEAR = ('{"text":"","title":""}', "", "")


def run(cli, src, index, params, out):
    subprocess.run([cli, "run", "--file", src, "--cmd", 'select.objects={"index":%d}' % index, "--cmd",
                    "picture.altText=" + params, "--save", out], check=True, capture_output=True)


def python_docx_says(path, name):
    body = docx.Document(path).element.body
    for doc_pr in body.xpath(".//wp:docPr"):
        if doc_pr.get("name") == name:
            return doc_pr.get("descr") or "", doc_pr.get("title") or ""
    raise AssertionError("%s: no drawing named %s" % (path, name))


def libreoffice_says(path, name, work):
    profile = "file://" + os.path.join(work, "lo-profile")
    subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", "fodt", "--outdir",
                    work, path], check=True, capture_output=True, timeout=300)
    text = open(os.path.join(work, os.path.splitext(os.path.basename(path))[0] + ".fodt"), encoding="utf-8").read()
    frame = re.search(r'<draw:frame[^>]*draw:name="%s"[^>]*>(.*?)</draw:frame>' % re.escape(name), text, re.S)
    if not frame:
        raise AssertionError("%s: LibreOffice shows no frame named %s" % (path, name))
    title = re.search(r"<svg:title>(.*?)</svg:title>", frame.group(1), re.S)
    desc = re.search(r"<svg:desc>(.*?)</svg:desc>", frame.group(1), re.S)
    return (desc.group(1) if desc else ""), (title.group(1) if title else "")


def main():
    cli = sys.argv[1]
    soffice = shutil.which("soffice") is not None
    if not soffice:
        print("LibreOffice part skipped: needs soffice")
    failures = []
    work = tempfile.mkdtemp(prefix="brivel-alt-peers-")
    try:
        for k, (name, index, drawing) in enumerate(PICTURES):
            src = os.path.join(HERE, name)
            for step, (params, descr, title) in enumerate([SET, CLEAR]):
                out = os.path.join(work, "%d-%d.docx" % (k, step))
                run(cli, src, index, params, out)
                zipfile.ZipFile(out).testzip()
                said = python_docx_says(out, drawing)
                if said != (descr, title):
                    failures.append("%s %s: python-docx reads %r, not %r" % (name, params, said, (descr, title)))
                if soffice:
                    said = libreoffice_says(out, drawing, work)
                    if said != (descr, title):
                        failures.append("%s %s: LibreOffice reads %r, not %r" % (name, params, said, (descr, title)))
                src = out
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print(f)
    if failures:
        return 1
    if not soffice:
        print("skipped: the LibreOffice half needs soffice")
        return 77
    return 0


if __name__ == "__main__":
    sys.exit(main())
