#!/usr/bin/python3
"""Writes refused.ttf: a small face that shapes and draws but that the
subsetter refuses, for the export's retry that draws such a face's text as
outlines.

    make_refused_font.py            (needs hb-subset and fontTools)

The face is Source Sans 3 Regular cut to ASCII letters and the space, named
"Refused Sans" (Windows names only, so a test can rename it in place), with
its `post` table's version set to 4.0: no reader needs `post` to shape or
draw, but the subsetter's check of the table fails and it gives up on the
whole font.
"""
import os
import struct
import subprocess
import tempfile

from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "..", "..", "..", "data", "fonts", "SourceSans3-Regular.ttf")


def main():
    with tempfile.TemporaryDirectory() as work:
        cut = os.path.join(work, "cut.ttf")
        subprocess.run(["hb-subset", SOURCE, "--unicodes=20,41-5A,61-7A", "--no-hinting",
                        "--drop-tables+=GSUB,GPOS,GDEF,gasp", "-o", cut], check=True)
        font = TTFont(cut)
        names = {1: "Refused Sans", 2: "Regular", 4: "Refused Sans Regular", 6: "RefusedSans-Regular"}
        table = font["name"]
        table.names = [r for r in table.names if r.platformID == 3 and r.nameID in (0, 3, 5)]
        for name_id, text in names.items():
            table.setName(text, name_id, 3, 1, 0x409)
        named = os.path.join(work, "named.ttf")
        font.save(named)
        data = bytearray(open(named, "rb").read())
    tables = struct.unpack_from(">H", data, 4)[0]
    for i in range(tables):
        tag, _, offset, _ = struct.unpack_from(">4sIII", data, 12 + 16 * i)
        if tag == b"post":
            struct.pack_into(">I", data, offset, 0x00040000)
    with open(os.path.join(HERE, "refused.ttf"), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
