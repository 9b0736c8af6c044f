#!/usr/bin/env python3
"""Writes the large documents that the time-and-memory checks convert.

    bench/hostile_files.py OUT_DIR [kind ...]

kinds:
  pictures    40 PNG pictures of 6,000 x 6,000 pixels (about 5 MB)
  big-picture one PNG picture of 11,585 x 11,585 pixels
  paragraph   one paragraph of 50 MB of words
  footnotes   100,000 footnotes
  alpha       40 PNG pictures of 3,000 x 3,000 pixels with an alpha channel
  nested-list a Markdown list of 10,000 items, each nested one level deeper
              than the one before (about 100 MB, nearly all indentation)

The pictures are of simple content (bands of colour and a gradient) so that
they compress well; the files are written straight as Word packages, so no
other program is needed. Convert them with /usr/bin/time -v to read the
peak memory, e.g.

    /usr/bin/time -v build/apps/brivel-cli/brivel-cli convert OUT/pictures.docx OUT/pictures.pdf
"""
import os
import struct
import sys
import zipfile
import zlib

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
R = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
DRAW_NS = ('xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
           'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
           'xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"')
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def png(width, height, seed, alpha=False):
    """An 8-bit RGB (or RGBA) PNG of horizontal bands with a gradient; each
    band's first row unfiltered and the rest filtered Up, so the data uses
    more than one row filter."""
    channels = 4 if alpha else 3
    band = 512
    comp = zlib.compressobj(6)
    chunks = []
    zero = b"\x02" + bytes(width * channels)
    for top in range(0, height, band):
        k = top // band + seed
        row = bytearray(width * channels)
        for x in range(width):
            i = x * channels
            row[i] = (x * 255 // max(width - 1, 1)) & 0xFF
            row[i + 1] = (k * 37) & 0xFF
            row[i + 2] = (k * 91 + seed * 13) & 0xFF
            if alpha:
                row[i + 3] = (x * 7 + k) & 0xFF
        chunks.append(comp.compress(b"\x00" + bytes(row)))
        rows = min(band, height - top) - 1
        chunks.append(comp.compress(zero * rows))
    chunks.append(comp.flush())
    data = b"".join(chunks)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", data) + chunk(b"IEND", b"")


def inline_picture(rel, n, cx, cy):
    return (f'<w:r><w:drawing><wp:inline><wp:extent cx="{cx}" cy="{cy}"/><wp:docPr id="{n}" name="Picture {n}"/>'
            '<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">'
            f'<pic:pic><pic:nvPicPr><pic:cNvPr id="{n}" name="p{n}.png"/><pic:cNvPicPr/></pic:nvPicPr>'
            f'<pic:blipFill><a:blip r:embed="{rel}"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>'
            f'<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="{cx}" cy="{cy}"/></a:xfrm>'
            '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>'
            '</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>')


def package(path, body, rels=(), media=(), footnotes=None):
    types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Default Extension="png" ContentType="image/png"/>'
             '<Override PartName="/word/document.xml" ContentType="application/'
             'vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>')
    if footnotes is not None:
        types += ('<Override PartName="/word/footnotes.xml" ContentType="application/'
                  'vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml"/>')
    types += '</Types>'
    doc_rels = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">']
    for rid, target in rels:
        doc_rels.append(f'<Relationship Id="{rid}" Type="{REL}/image" Target="{target}"/>')
    if footnotes is not None:
        doc_rels.append(f'<Relationship Id="rIdFn" Type="{REL}/footnotes" Target="footnotes.xml"/>')
    doc_rels.append('</Relationships>')
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", types)
        z.writestr("_rels/.rels",
                   '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   f'<Relationship Id="rId1" Type="{REL}/officeDocument" Target="word/document.xml"/>'
                   '</Relationships>')
        z.writestr("word/_rels/document.xml.rels", "".join(doc_rels))
        z.writestr("word/document.xml",
                   f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document {W} {R} {DRAW_NS}>'
                   f'<w:body>{body}</w:body></w:document>')
        if footnotes is not None:
            z.writestr("word/footnotes.xml", footnotes)
        for name, data in media:
            # PNG data is compressed already.
            z.writestr(zipfile.ZipInfo(name), data, zipfile.ZIP_STORED)


def pictures(out, count, side, alpha=False):
    rels, media, paras = [], [], []
    cx = cy = 5 * 914400 // 2  # 2.5 inches
    for i in range(count):
        rels.append((f"rIdP{i}", f"media/p{i}.png"))
        media.append((f"word/media/p{i}.png", png(side, side, i, alpha)))
        paras.append(f"<w:p>{inline_picture(f'rIdP{i}', i + 1, cx, cy)}</w:p>")
    package(out, "".join(paras), rels, media)


def paragraph(out, size):
    words = ["lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit", "sed", "do",
             "eiusmod", "tempor", "incididunt", "ut", "labore", "et", "dolore", "magna", "aliqua"]
    unit = " ".join(words) + " "
    text = unit * (size // len(unit) + 1)
    text = text[:size]
    package(out, f'<w:p><w:r><w:t xml:space="preserve">{text}</w:t></w:r></w:p>')


def footnotes(out, count):
    body = []
    per_para = 10
    for p in range(0, count, per_para):
        runs = []
        for i in range(p, min(count, p + per_para)):
            runs.append(f'<w:r><w:t xml:space="preserve">Note {i} here. </w:t></w:r>'
                        f'<w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr>'
                        f'<w:footnoteReference w:id="{i + 1}"/></w:r>')
        body.append("<w:p>" + "".join(runs) + "</w:p>")
    notes = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>', f'<w:footnotes {W}>',
             '<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>',
             '<w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r></w:p>'
             '</w:footnote>']
    for i in range(count):
        notes.append(f'<w:footnote w:id="{i + 1}"><w:p><w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr>'
                     f'<w:footnoteRef/></w:r><w:r><w:t xml:space="preserve"> Footnote text {i}.</w:t></w:r></w:p>'
                     '</w:footnote>')
    notes.append("</w:footnotes>")
    package(out, "".join(body), footnotes="".join(notes))


def nested_list(out, count):
    with open(out, "w") as f:
        for i in range(count):
            f.write("  " * i + "- item\n")


KINDS = {
    "pictures": lambda d: pictures(os.path.join(d, "pictures.docx"), 40, 6000),
    "big-picture": lambda d: pictures(os.path.join(d, "big-picture.docx"), 1, 11585),
    "paragraph": lambda d: paragraph(os.path.join(d, "paragraph.docx"), 50 * 1000 * 1000),
    "footnotes": lambda d: footnotes(os.path.join(d, "footnotes.docx"), 100000),
    "alpha": lambda d: pictures(os.path.join(d, "alpha.docx"), 40, 3000, alpha=True),
    "nested-list": lambda d: nested_list(os.path.join(d, "nested-list.md"), 10000),
}


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for kind in sys.argv[2:] or list(KINDS):
        KINDS[kind](out)


if __name__ == "__main__":
    main()
