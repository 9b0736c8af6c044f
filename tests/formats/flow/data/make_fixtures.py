#!/usr/bin/env python3
"""Regenerates the small fixtures of the flow tests.

- outline_body.docx: a Word package written by hand (zipfile) whose second
  paragraph is marked as body text with an outline level of 9, and whose
  third is a real level-2 outline paragraph.
- enc/*.txt: one short text in the encodings that plain-text files come in,
  made by iconv from enc/source.utf8; enc/*.expected holds what iconv reads
  back from each as UTF-8 (Windows-1252 and the invalid UTF-8 file by hand).
"""
import os
import subprocess
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))

CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>
</Types>"""

RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>
</Relationships>"""

DOCUMENT = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">
<w:body>
<w:p><w:r><w:t>Plain</w:t></w:r></w:p>
<w:p><w:pPr><w:outlineLvl w:val="9"/></w:pPr><w:r><w:t>Body text</w:t></w:r></w:p>
<w:p><w:pPr><w:outlineLvl w:val="1"/></w:pPr><w:r><w:t>Outline two</w:t></w:r></w:p>
</w:body>
</w:document>"""


def write_docx():
    path = os.path.join(HERE, "outline_body.docx")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in (("[Content_Types].xml", CONTENT_TYPES), ("_rels/.rels", RELS),
                           ("word/document.xml", DOCUMENT)):
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, text)


def iconv(data, to, frm="UTF-8"):
    return subprocess.run(["iconv", "-f", frm, "-t", to], input=data, check=True, capture_output=True).stdout


def write_encodings():
    folder = os.path.join(HERE, "enc")
    with open(os.path.join(folder, "source.utf8"), "rb") as f:
        source = f.read()
    made = {
        "utf16le.txt": iconv(source, "UTF-16LE"),
        "utf16be.txt": iconv(source, "UTF-16BE"),
        "utf16le_bom.txt": b"\xff\xfe" + iconv(source, "UTF-16LE"),
        "utf16be_bom.txt": b"\xfe\xff" + iconv(source, "UTF-16BE"),
        "utf8_bom.txt": b"\xef\xbb\xbf" + source,
    }
    # Windows-1252 holds only part of the text: its own line.
    latin = "Caf\u00e9 \u20ac5 \u201cquoted\u201d \u2013 na\u00efve\n".encode()
    made["cp1252.txt"] = iconv(latin, "WINDOWS-1252")
    # Bytes that are not UTF-8 fall back to Windows-1252 as a whole.
    made["invalid_utf8.txt"] = b"ok \xe9t\xe9 \x93x\x94 \x80\n"
    for name, data in made.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        if name == "invalid_utf8.txt":
            expected = iconv(data, "UTF-8", "WINDOWS-1252")
        elif name == "cp1252.txt":
            expected = iconv(data, "UTF-8", "WINDOWS-1252")
        elif name.startswith("utf16"):
            body = data[2:] if name.endswith("_bom.txt") else data
            expected = iconv(body, "UTF-8", "UTF-16BE" if "be" in name else "UTF-16LE")
        else:
            expected = data[3:]
        with open(os.path.join(folder, name[:-4] + ".expected"), "wb") as f:
            f.write(expected)


if __name__ == "__main__":
    write_docx()
    write_encodings()
