#!/usr/bin/env python3
"""brivel-cli edits a picture and saves a Word file; Pillow reads the stored
picture back and pngcheck checks the PNG. Skips (77) without Pillow.

Usage: check_cli.py path/to/brivel-cli
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

try:
    from PIL import Image
except ImportError:
    # Debian's python3-pil lives beside /usr/bin/python3, not in a private one.
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    print("skipped: Pillow is not installed (Debian: python3-pil)")
    sys.exit(77)

CLI = sys.argv[1]
failures = []


def check(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")


def edit(folder, picture, command):
    """Runs the command on a document holding `picture` and returns the
    picture stored in the saved Word file."""
    doc = {"body": [{"kind": "para", "text": "\ufffc", "runs": [{"len": 3}],
                     "objects": [{"type": "image", "media": picture, "w": 200, "h": 150}]}]}
    with open(os.path.join(folder, "doc.json"), "w", encoding="utf-8") as f:
        json.dump(doc, f)
    out = os.path.join(folder, "out.docx")
    run = subprocess.run([CLI, "run", "--file", os.path.join(folder, "doc.json"),
                          "--cmd", 'select.objects={"index":0}', "--cmd", command,
                          "--print", "--save", out], capture_output=True, text=True)
    if run.returncode != 0:
        failures.append(f"{command}: brivel-cli failed: {run.stderr}")
        return None
    with zipfile.ZipFile(out) as z:
        media = [n for n in z.namelist() if n.startswith("word/media/")]
        check(f"{command}: pictures in the package", len(media), 1)
        if not media:
            return None
        path = os.path.join(folder, "stored.png")
        with open(path, "wb") as f:
            f.write(z.read(media[0]))
    if shutil.which("pngcheck"):
        png = subprocess.run(["pngcheck", path], capture_output=True, text=True)
        check(f"{command}: pngcheck", png.returncode, 0)
    else:
        print("pngcheck is not installed: the PNG's chunks are not checked")
    return Image.open(path)


with tempfile.TemporaryDirectory(prefix="brivel-pictures-") as folder:
    Image.new("RGB", (400, 300), (200, 30, 40)).save(os.path.join(folder, "red.png"))
    Image.new("RGB", (40, 30), (255, 255, 255)).save(os.path.join(folder, "white.png"))
    Image.new("RGB", (4000, 1000), (10, 120, 240)).save(os.path.join(folder, "wide.png"))

    framed = edit(folder, "red.png", "picture.style={}")
    if framed:
        check("style: size", framed.size, (420, 320))
        rgba = framed.convert("RGBA")
        for at in [(9, 9), (410, 9), (9, 310), (410, 310), (0, 160)]:
            check(f"style: band at {at}", rgba.getpixel(at), (255, 255, 255, 255))
        for at in [(10, 10), (409, 309), (210, 160)]:
            check(f"style: picture at {at}", rgba.getpixel(at), (200, 30, 40, 255))

    sepia = edit(folder, "white.png", 'picture.color={"mode":"sepia"}')
    if sepia:
        check("sepia of white", sepia.convert("RGBA").getpixel((5, 5)), (255, 255, 238, 255))

    small = edit(folder, "wide.png", "picture.compress={}")
    if small:
        check("compress: size", small.size, (1600, 400))
        check("compress: colour", small.convert("RGB").getpixel((800, 200)), (10, 120, 240))

for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
