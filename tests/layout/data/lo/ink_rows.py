#!/usr/bin/env python3
"""Prints the ink row bands of a binary PGM (P5, 8-bit) page: one
"top bottom" line per run of rows holding a pixel darker than 160, the
bottom row exclusive. The render comparison reads the same bands."""
import sys

data = open(sys.argv[1], 'rb').read()
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos + 1].isspace():
        pos += 1
    if data[pos:pos + 1] == b'#':
        pos = data.index(b'\n', pos)
        continue
    end = pos
    while not data[end:end + 1].isspace():
        end += 1
    fields.append(data[pos:end])
    pos = end
pos += 1
assert fields[0] == b'P5', 'not a binary grey map'
width, height = int(fields[1]), int(fields[2])
pixels = data[pos:pos + width * height]
top = None
for y in range(height + 1):
    ink = y < height and min(pixels[y * width:(y + 1) * width]) < 160
    if ink and top is None:
        top = y
    elif not ink and top is not None:
        print(top, y)
        top = None
