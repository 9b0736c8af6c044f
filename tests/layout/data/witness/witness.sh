#!/usr/bin/env bash
# LibreOffice's reading of the fixtures of make_fixtures.py, written beside
# them so that the tests need no peer:
# - NAME.words: every word of LibreOffice's PDF, one "page x0 y0 x1 y1 word"
#   line (pages from 1, points from the page's top left; pdftotext -bbox);
# - pattern_shading.probes: the colour LibreOffice paints at probe points
#   inside each shaded place, "x y r g b" (the mean of 5 × 5 pixels at
#   4 pixels a point around the point);
# - vml_hr.ink: the ink boxes between the paragraphs, one "x0 y0 x1 y1" line
#   a rule, in points (rows and columns darker than 235 grey, 4 pixels a
#   point);
# - table_no_grid.rules: the x of every vertical rule of the table's first
#   row, in points (columns darker than 160 grey down the whole row);
# - metafile_unplayed.ink: the picture's ink between the paragraphs above
#   and below it, by colour: "green N" (pixels of the rectangle), "gradient
#   N" (red or blue pixels of the gradient) and "outline N" (black pixels
#   of the triangle), 4 pixels a point;
# - group_roundrect.corners: the filled inside of each rounded rectangle
#   of the group's top row, "x0 y0 x1 y1" in points, then the colour just
#   inside its top left corner and at the middle of its left side.
# Needs soffice, poppler-utils and python3.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
profile="file:///tmp/lo-witness-$$"
trap 'rm -rf "$work" "/tmp/lo-witness-$$"' EXIT
for docx in "$here"/*.docx; do
  name=$(basename "$docx" .docx)
  soffice -env:UserInstallation="$profile" --headless --convert-to pdf --outdir "$work" "$docx" >/dev/null 2>&1
  pdftotext -bbox "$work/$name.pdf" "$work/$name.html"
  /usr/bin/python3 - "$work/$name.html" > "$here/$name.words" <<'PY'
import html, re, sys
page = 0
for line in open(sys.argv[1], encoding="utf-8"):
    if "<page " in line:
        page += 1
    m = re.search(r'xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', line)
    if m:
        print(page, *("%.1f" % float(v) for v in m.groups()[:4]), html.unescape(m.group(5)))
PY
done

pdftoppm -r 288 -f 1 -l 1 "$work/pattern_shading.pdf" "$work/shading"
/usr/bin/python3 - "$work"/shading*.ppm > "$here/pattern_shading.probes" <<'PY'
import sys
def ppm(path):
    """A binary PPM's width, height and pixel rows as (r, g, b) lists."""
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace(): at += 1
        end = at
        while not data[end:end + 1].isspace(): end += 1
        fields.append(data[at:end]); at = end
    at += 1
    w, h = int(fields[1]), int(fields[2])
    return w, h, lambda x, y: tuple(data[at + (y * w + x) * 3: at + (y * w + x) * 3 + 3])
w, h, pixel = ppm(sys.argv[1])
# Inside the three cells of the first table, the header and body rows of
# the styled table, and the shaded paragraph, below their text.
for x, y in ((145, 100), (265, 100), (385, 100), (175, 160), (355, 160), (175, 196), (400, 240)):
    px = [pixel(x * 4 + dx, y * 4 + dy) for dx in range(-2, 3) for dy in range(-2, 3)]
    print(x, y, *(round(sum(p[c] for p in px) / len(px)) for c in range(3)))
PY

pdftoppm -r 288 -f 1 -l 1 "$work/vml_hr.pdf" "$work/hr"
/usr/bin/python3 - "$work"/hr*.ppm "$here/vml_hr.words" > "$here/vml_hr.ink" <<'PY'
import sys
def ppm(path):
    """A binary PPM's width, height and pixel rows as (r, g, b) lists."""
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace(): at += 1
        end = at
        while not data[end:end + 1].isspace(): end += 1
        fields.append(data[at:end]); at = end
    at += 1
    w, h = int(fields[1]), int(fields[2])
    return w, h, lambda x, y: tuple(data[at + (y * w + x) * 3: at + (y * w + x) * 3 + 3])
w, h, pixel = ppm(sys.argv[1])
grey = lambda x, y: sum(pixel(x, y)) / 3
words = [l.split() for l in open(sys.argv[2])]
# Between the bottom of one paragraph's words and the top of the next.
lines = sorted({(float(w[2]), float(w[4])) for w in words})
for (t0, b0), (t1, b1) in zip(lines, lines[1:]):
    rows = [y for y in range(int(b0 * 4) + 2, int(t1 * 4) - 1)
            if any(grey(x, y) < 235 for x in range(0, w, 2))]
    if not rows:
        continue
    cols = [x for x in range(w) if any(grey(x, y) < 235 for y in rows)]
    print("%.1f %.1f %.1f %.1f" % (cols[0] / 4, rows[0] / 4, (cols[-1] + 1) / 4, (rows[-1] + 1) / 4))
PY

pdftoppm -r 288 -f 1 -l 1 "$work/table_no_grid.pdf" "$work/grid"
/usr/bin/python3 - "$work"/grid*.ppm "$here/table_no_grid.words" > "$here/table_no_grid.rules" <<'PY'
import sys
def ppm(path):
    """A binary PPM's width, height and pixel rows as (r, g, b) lists."""
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace(): at += 1
        end = at
        while not data[end:end + 1].isspace(): end += 1
        fields.append(data[at:end]); at = end
    at += 1
    w, h = int(fields[1]), int(fields[2])
    return w, h, lambda x, y: tuple(data[at + (y * w + x) * 3: at + (y * w + x) * 3 + 3])
w, h, pixel = ppm(sys.argv[1])
grey = lambda x, y: sum(pixel(x, y)) / 3
first = [l.split() for l in open(sys.argv[2])][0]
top, bottom = int(float(first[2]) * 4), int(float(first[4]) * 4)
xs = [x for x in range(w) if all(grey(x, y) < 160 for y in range(top, bottom))]
runs = []
for x in xs:
    if runs and x == runs[-1][1] + 1: runs[-1][1] = x
    else: runs.append([x, x])
print(" ".join("%.1f" % ((a + b + 1) / 8) for a, b in runs))
PY

pdftoppm -r 288 -f 1 -l 1 "$work/metafile_unplayed.pdf" "$work/metafile"
/usr/bin/python3 - "$work"/metafile*.ppm "$here/metafile_unplayed.words" > "$here/metafile_unplayed.ink" <<'PY'
import sys
def ppm(path):
    """A binary PPM's width, height and pixel rows as (r, g, b) lists."""
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace(): at += 1
        end = at
        while not data[end:end + 1].isspace(): end += 1
        fields.append(data[at:end]); at = end
    at += 1
    w, h = int(fields[1]), int(fields[2])
    return w, h, lambda x, y: tuple(data[at + (y * w + x) * 3: at + (y * w + x) * 3 + 3])
w, h, pixel = ppm(sys.argv[1])
words = [l.split() for l in open(sys.argv[2])]
top = max(float(x[4]) for x in words if x[5] == "picture:")
bottom = min(float(x[2]) for x in words if x[5] == "Below")
green = gradient = outline = 0
for y in range(int(top * 4) + 1, int(bottom * 4)):
    for x in range(0, w, 2):
        r, g, b = pixel(x, y)
        if g > 150 and r < 100 and b < 100: green += 1
        elif (r > 150 and g < 100) or (b > 150 and g < 100): gradient += 1
        elif r < 80 and g < 80 and b < 80: outline += 1
print("green", green)
print("gradient", gradient)
print("outline", outline)
PY

pdftoppm -r 288 -f 1 -l 1 "$work/group_roundrect.pdf" "$work/round"
/usr/bin/python3 - "$work"/round*.ppm > "$here/group_roundrect.corners" <<'PY'
import collections, sys
def ppm(path):
    """A binary PPM's width, height and pixel rows as (r, g, b) lists."""
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace(): at += 1
        end = at
        while not data[end:end + 1].isspace(): end += 1
        fields.append(data[at:end]); at = end
    at += 1
    w, h = int(fields[1]), int(fields[2])
    return w, h, lambda x, y: tuple(data[at + (y * w + x) * 3: at + (y * w + x) * 3 + 3])
w, h, pixel = ppm(sys.argv[1])
fill = (0xb4, 0xc7, 0xe7)
filled = lambda x, y: all(abs(a - b) <= 12 for a, b in zip(pixel(x, y), fill))
def mean(x, y):
    px = [pixel(int(x * 4) + dx, int(y * 4) + dy) for dx in range(-2, 3) for dy in range(-2, 3)]
    return [round(sum(p[c] for p in px) / len(px)) for c in range(3)]
# The rounded rectangles' filled insides (every 4th pixel, joined), the
# row of four at the top of the group: "x0 y0 x1 y1" in points, then the
# colour just inside the top left corner and at the middle of the left side.
seen, boxes = set(), []
for y in range(0, h // 2, 4):
    for x in range(0, w, 4):
        if (x, y) in seen or not filled(x, y): continue
        todo, box = collections.deque([(x, y)]), [x, y, x, y]
        seen.add((x, y))
        while todo:
            cx, cy = todo.popleft()
            box = [min(box[0], cx), min(box[1], cy), max(box[2], cx), max(box[3], cy)]
            for nx, ny in ((cx + 4, cy), (cx - 4, cy), (cx, cy + 4), (cx, cy - 4)):
                if 0 <= nx < w and 0 <= ny < h and (nx, ny) not in seen and filled(nx, ny):
                    seen.add((nx, ny)); todo.append((nx, ny))
        boxes.append([v / 4 for v in box])
top = min(b[1] for b in boxes)
for x0, y0, x1, y1 in sorted(b for b in boxes if b[1] - top < 2):
    print(x0, y0, x1, y1, *mean(x0 + 0.5, y0 + 0.5), *mean(x0 + 3, (y0 + y1) / 2))
PY
