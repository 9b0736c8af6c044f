#!/usr/bin/env python3
"""Remakes data/styles: styles.docx, paragraphs of Word's Caption style, of
a user's style ("Pull Quote": bold, italic, 14 pt, dark red, centred) and of
Normal, made with brivel-cli; and readings.tsv, how LibreOffice shows them in
the Word file and in the ODT and RTF brivel-cli writes of it.

usage: remake_style_readings.py BRIVEL_CLI [--check]

LibreOffice converts each file to DOCX and python-docx reads that: per
paragraph, the style's name and what the text shows (italic, bold, size in
points, colour), each from the first run's own format or else from the
style and its parents (Normal and the document defaults left out, "-" when
nothing sets it), and the alignment ("left" when none is given). One line a
paragraph: the reading ("docx", "odt", "rtf"), the text and those fields,
separated by tabs. With --check the committed Word file is read again and the
readings compared with the file (exit 1 on a difference). Exits 77 when soffice
or python-docx is missing."""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data", "styles")
DOCX = os.path.join(DATA, "styles.docx")
OUT = os.path.join(DATA, "readings.tsv")
SYSTEM_PYTHON = "/usr/bin/python3"

COMMANDS = [
    'text.insert={"text":"Figure 1 caption"}',
    'para.style={"style":"Caption"}',
    "text.newParagraph",
    'styles.create={"name":"Pull Quote"}',
    'styles.modify={"style":"PullQuote","chr":{"bold":true,"italic":true,"size":14,"color":{"Rgb":[192,0,0]}},'
    '"para":{"align":"center"}}',
    'para.style={"style":"Pull Quote"}',
    'text.insert={"text":"A pulled line"}',
    "text.newParagraph",
    'para.style={"style":"Normal"}',
    'text.insert={"text":"Plain text"}',
]


def make_docx(cli):
    os.makedirs(DATA, exist_ok=True)
    args = [cli, "run", "--template", "blank"]
    for command in COMMANDS:
        args += ["--cmd", command]
    subprocess.run(args + ["--save", DOCX], check=True, capture_output=True, timeout=120)


def shown(paragraph, field):
    """The first run's own value, else the style chain's (Normal left out)."""
    runs = paragraph.runs
    if runs:
        value = field(runs[0].font)
        if value is not None:
            return value
    style = paragraph.style
    while style is not None and style.name != "Normal":
        value = field(style.font)
        if value is not None:
            return value
        style = style.base_style
    return None


def alignment(paragraph):
    value = paragraph.paragraph_format.alignment
    style = paragraph.style
    while value is None and style is not None and style.name != "Normal":
        value = style.paragraph_format.alignment
        style = style.base_style
    if value is None:
        return "left"
    name = str(value).split(" ")[0].lower()
    return {"justify": "justify", "center": "center", "right": "right"}.get(name, "left")


def colour(font):
    if font.color is None or font.color.type is None or font.color.rgb is None:
        return None
    return str(font.color.rgb)


def reading(docx_module, path):
    rows = []
    for p in docx_module.Document(path).paragraphs:
        if not p.text.strip():
            continue
        size = shown(p, lambda f: f.size.pt if f.size is not None else None)
        fields = [
            p.text,
            p.style.name if p.style is not None else "-",
            "italic" if shown(p, lambda f: f.italic) else "upright",
            "bold" if shown(p, lambda f: f.bold) else "regular",
            "-" if size is None else f"{size:g}",
            shown(p, colour) or "-",
            alignment(p),
        ]
        rows.append(fields)
    return rows


def libreoffice(path, tmp, profile):
    out = os.path.join(tmp, "lo")
    os.makedirs(out, exist_ok=True)
    subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to", "docx",
                    "--outdir", out, path], capture_output=True, timeout=300, check=True)
    return os.path.join(out, os.path.splitext(os.path.basename(path))[0] + ".docx")


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    cli = sys.argv[1]
    check = "--check" in sys.argv[2:]
    if not shutil.which("soffice"):
        print("skip: soffice is not installed")
        return 77
    try:
        import docx
    except ImportError:
        # Debian's own Python carries python3-docx.
        if os.path.exists(SYSTEM_PYTHON) and os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON):
            os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON] + sys.argv)
        print("skip: python-docx is not installed")
        return 77
    if not check:
        make_docx(cli)
    lines = []
    with tempfile.TemporaryDirectory() as tmp:
        profile = os.path.join(tmp, "profile")
        # Each file under a name of its own: LibreOffice's DOCX takes it.
        word = os.path.join(tmp, "word_docx.docx")
        shutil.copy(DOCX, word)
        files = {"docx": word}
        for ext in ("odt", "rtf"):
            ours = os.path.join(tmp, "ours_" + ext + "." + ext)
            subprocess.run([cli, "convert", DOCX, ours], check=True, capture_output=True, timeout=120)
            files[ext] = ours
        for name, path in files.items():
            for fields in reading(docx, libreoffice(path, tmp, profile)):
                lines.append("\t".join([name] + fields))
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
    print("wrote " + OUT + " and " + DOCX)
    return 0


if __name__ == "__main__":
    sys.exit(main())
