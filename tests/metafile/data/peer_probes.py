#!/usr/bin/env python3
"""Probe colours of metafile pictures as LibreOffice Writer draws them.

    peer_probes.py [OUT_JSON]     (default: peer_probes.json beside this file)

Each fixture table of FIXTURES is assembled (hex2bin.py), wrapped into a
Word file of its own as a 144 x 144 pt picture placed at (72, 72) pt on
the page, converted to PDF by LibreOffice (headless) and rasterised by
pdftoppm at SCALE pixels per point. A grid of GRID x GRID probe points over
the picture box is read; a probe is kept only where the peer's colour is
even over a window around it, so edges and thin lines (where anti-aliasing
differs between painters) are left out. The test
(tests/render/test_metafile_peer.cpp) draws the same fixtures with our
raster painter and compares its colours at the kept probes.

LibreOffice is given each file with its header's size and record count
filled in (our tables may leave them 0; our reader does not use them).
Fixtures that LibreOffice draws otherwise by design are in LEFT_OUT with
the reason, which the output keeps.

Needs soffice (writer is enough) and pdftoppm. Prints, per fixture, how
many probes were kept and how many of them are not white.
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from hex2bin import assemble  # noqa: E402

FIXTURES = [
    "shapes.emf", "shapes_framed.wmf", "dib_red.emf", "dib_16bit.emf", "bitfields52.emf", "v5_124.emf",
    "path_bracket.emf", "rop2_nop.emf", "whiteness.emf", "auto_viewport.wmf", "placeable_inch0.wmf",
    "no_window.wmf",
]
# Fixtures whose pictures LibreOffice draws otherwise, by design of its own
# reader: kept out of the comparison, with the reason in the output.
LEFT_OUT = {
    "shapes.wmf": "LibreOffice fits a placeable file without a window to its drawing, not to its box "
                  "(shapes_framed.wmf is the same picture with the window set)",
    "cosmetic_pen.emf": "LibreOffice strokes a cosmetic pen at its width and draws a pen of the null brush style",
    "stock_brush.wmf": "LibreOffice does not select stock objects (0x80000000 and up) in a WMF",
    "dibbitblt_rop.wmf": "LibreOffice counts a record that draws nothing (SRCCOPY without a bitmap) in the "
                         "bounds of a WMF without a window",
    "slot_reuse.wmf": "LibreOffice counts pen widths in the bounds of a WMF without a window",
    "alphablend.emf": "LibreOffice blends EMR_ALPHABLEND pixels with AC_SRC_ALPHA as straight alpha, not "
                      "premultiplied (64 at alpha 128 gives 159 over white, ours 191)",
    "roundrect8.wmf": "LibreOffice draws a META_ROUNDRECT one parameter short; ours drops the record, so the "
                      "picture draws nothing and shows the unreadable-picture box",
    "size10.emf": "LibreOffice draws nothing of an EMF with a record whose size is not a multiple of 4; ours "
                  "keeps the records before it",
    "nsize80.emf": "LibreOffice reads the records from the header's nSize (80) and draws nothing; ours starts "
                   "them at 88",
}
BOX_X, BOX_Y, BOX_SIZE = 72, 72, 144      # the picture on the page, in points
SCALE = 2                                 # pixels per point (144 dpi)
GRID = 12                                 # probes per side
WINDOW = 3                                # half-width (pixels) of the evenness window
EVEN = 24                                 # largest channel difference inside the window
EMU = 12700                               # per point

CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Default Extension="emf" ContentType="image/x-emf"/>
<Default Extension="wmf" ContentType="image/x-wmf"/>
<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>
</Types>"""
ROOT_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>
</Relationships>"""
DOC_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rIdPic" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/{name}"/>
</Relationships>"""
DOCUMENT = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"
 xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"
 xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"
 xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"
 xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture">
<w:body>
<w:p><w:r><w:drawing>
<wp:anchor distT="0" distB="0" distL="0" distR="0" simplePos="0" relativeHeight="1" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1">
<wp:simplePos x="0" y="0"/>
<wp:positionH relativeFrom="page"><wp:posOffset>{x}</wp:posOffset></wp:positionH>
<wp:positionV relativeFrom="page"><wp:posOffset>{y}</wp:posOffset></wp:positionV>
<wp:extent cx="{size}" cy="{size}"/>
<wp:effectExtent l="0" t="0" r="0" b="0"/>
<wp:wrapNone/>
<wp:docPr id="1" name="Picture 1"/>
<wp:cNvGraphicFramePr/>
<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">
<pic:pic><pic:nvPicPr><pic:cNvPr id="1" name="{name}"/><pic:cNvPicPr/></pic:nvPicPr>
<pic:blipFill><a:blip r:embed="rIdPic"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>
<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="{size}" cy="{size}"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr>
</pic:pic></a:graphicData></a:graphic>
</wp:anchor></w:drawing></w:r></w:p>
<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr>
</w:body>
</w:document>"""


def complete_emf_header(data):
    """The EMF with its header's file size and record count filled in.

    Our tables leave both 0, since our reader walks the records by their
    sizes; LibreOffice refuses a header whose record count is 0."""
    if len(data) < 88 or data[40:44] != b" EMF":
        return data
    count, off = 0, 0
    while off + 8 <= len(data):
        size = struct.unpack_from("<I", data, off + 4)[0]
        count += 1
        if size < 8 or size % 4:
            break
        off += size
    out = bytearray(data)
    struct.pack_into("<II", out, 48, len(data), count)
    return bytes(out)


def complete_wmf_header(data):
    """The WMF with its header's size and largest record filled in (our
    tables may leave them 0); LibreOffice reads them."""
    start = 22 if data[:4] == b"\xd7\xcd\xc6\x9a" else 0
    if len(data) < start + 18:
        return data
    largest, off = 0, start + 18
    while off + 6 <= len(data):
        words = struct.unpack_from("<I", data, off)[0]
        if words < 3:
            break
        largest = max(largest, words)
        off += 2 * words
    out = bytearray(data)
    struct.pack_into("<I", out, start + 6, (len(data) - start) // 2)
    struct.pack_into("<I", out, start + 12, largest)
    return bytes(out)


def complete_header(name, data):
    return complete_emf_header(data) if name.endswith(".emf") else complete_wmf_header(data)


def write_docx(path, name, data):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", ROOT_RELS)
        z.writestr("word/_rels/document.xml.rels", DOC_RELS.format(name=name))
        z.writestr("word/document.xml",
                   DOCUMENT.format(name=name, x=BOX_X * EMU, y=BOX_Y * EMU, size=BOX_SIZE * EMU))
        z.writestr("word/media/" + name, data)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    assert fields[0] == b"P6", path
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[pos + 1:]


def probes(ppm):
    w, h, px = read_ppm(ppm)

    def at(x, y):
        i = (y * w + x) * 3
        return px[i], px[i + 1], px[i + 2]

    kept = []
    for j in range(GRID):
        for i in range(GRID):
            u, v = (i + 0.5) / GRID, (j + 0.5) / GRID
            x = int((BOX_X + u * BOX_SIZE) * SCALE)
            y = int((BOX_Y + v * BOX_SIZE) * SCALE)
            c = at(x, y)
            even = all(
                max(abs(a - b) for a, b in zip(c, at(x + dx, y + dy))) <= EVEN
                for dx in range(-WINDOW, WINDOW + 1) for dy in range(-WINDOW, WINDOW + 1))
            if even:
                kept.append({"u": round(u, 4), "v": round(v, 4), "rgb": list(c)})
    return kept


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "peer_probes.json")
    for tool in ("soffice", "pdftoppm"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing")
    work = tempfile.mkdtemp(prefix="metafile-peer-")
    docs = []
    for name in FIXTURES:
        doc = os.path.join(work, name.replace(".", "_") + ".docx")
        write_docx(doc, name, complete_header(name, assemble(name + ".hex")))
        docs.append(doc)
    profile = f"file:///tmp/lo-metafile-peer-{os.getpid()}"
    subprocess.run(["soffice", f"-env:UserInstallation={profile}", "--headless", "--convert-to", "pdf",
                    "--outdir", work] + docs, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    result = {"box": [BOX_X, BOX_Y, BOX_SIZE], "scale": SCALE, "left_out": LEFT_OUT, "fixtures": {}}
    for name, doc in zip(FIXTURES, docs):
        pdf = doc[:-len(".docx")] + ".pdf"
        if not os.path.exists(pdf):
            print(f"{name}: LibreOffice wrote no PDF")
            continue
        stem = doc[:-len(".docx")]
        subprocess.run(["pdftoppm", "-r", str(72 * SCALE), "-f", "1", "-l", "1", pdf, stem], check=True)
        ppm = next(os.path.join(work, f) for f in sorted(os.listdir(work))
                   if f.startswith(os.path.basename(stem) + "-") and f.endswith(".ppm"))
        kept = probes(ppm)
        drawn = [p for p in kept if p["rgb"] != [255, 255, 255]]
        print(f"{name}: {len(kept)} even probes, {len(drawn)} of them not white")
        result["fixtures"][name] = kept
    if os.environ.get("KEEP"):
        print("pictures kept in", work)
    else:
        shutil.rmtree(work, ignore_errors=True)
    write_json(out_path, result)


def write_json(path, result):
    """One probe a line, so a change of the peer shows as a readable diff."""
    with open(path, "w", encoding="utf-8") as f:
        f.write("{\n")
        for key in ("box", "scale", "left_out"):
            f.write(f" {json.dumps(key)}: {json.dumps(result[key], ensure_ascii=False)},\n")
        f.write(' "fixtures": {\n')
        names = list(result["fixtures"])
        for n, name in enumerate(names):
            f.write(f"  {json.dumps(name)}: [\n")
            probes = result["fixtures"][name]
            for i, p in enumerate(probes):
                f.write("   " + json.dumps(p) + ("," if i + 1 < len(probes) else "") + "\n")
            f.write("  ]" + ("," if n + 1 < len(names) else "") + "\n")
        f.write(" }\n}\n")


if __name__ == "__main__":
    main()
