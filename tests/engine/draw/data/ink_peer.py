#!/usr/bin/env python3
"""Where LibreOffice draws the red ink of a saved Word file.

Usage: ink_peer.py FILE.docx WORKDIR

Converts the file to PDF with LibreOffice, renders its first page at 72 dpi
with pdftoppm (so a pixel is a point) and prints, one per line: the box of
red pixels within 20 pt of page y 300 (the line), the box of red pixels
below y 350 (the square), and whether the square's middle (150, 450) is
white. A box is "x0 y0 x1 y1", inclusive, or "none". Needs soffice,
pdftoppm and Pillow; exits with 2 when one is missing.
"""
import os
import shutil
import subprocess
import sys

try:
    from PIL import Image
except ImportError:
    sys.exit(2)


def box(points):
    if not points:
        return "none"
    xs = [x for x, _ in points]
    ys = [y for _, y in points]
    return f"{min(xs)} {min(ys)} {max(xs)} {max(ys)}"


def main():
    docx, work = sys.argv[1], sys.argv[2]
    if not shutil.which("soffice") or not shutil.which("pdftoppm"):
        sys.exit(2)
    profile = "file://" + os.path.join(work, "lo-profile")
    subprocess.run(["soffice", f"-env:UserInstallation={profile}", "--headless", "--convert-to", "pdf",
                    "--outdir", work, docx], check=True, capture_output=True, timeout=300)
    pdf = os.path.join(work, os.path.splitext(os.path.basename(docx))[0] + ".pdf")
    stem = os.path.join(work, "page")
    subprocess.run(["pdftoppm", "-r", "72", "-png", "-singlefile", "-f", "1", "-l", "1", pdf, stem], check=True)
    image = Image.open(stem + ".png").convert("RGB")
    w, h = image.size
    pixels = image.load()
    red = [(x, y) for y in range(h) for x in range(w)
           if pixels[x, y][0] > 200 and pixels[x, y][1] < 80 and pixels[x, y][2] < 80]
    print(box([(x, y) for x, y in red if 280 <= y <= 320]))
    print(box([(x, y) for x, y in red if y > 350]))
    print("white" if pixels[150, 450] == (255, 255, 255) else "filled")


if __name__ == "__main__":
    main()
