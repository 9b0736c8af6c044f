#!/usr/bin/python3
"""Regenerates the RTF fixtures whose \\uc count is set in an enclosing group
and LibreOffice's reading of each (X.lo.txt: "title: …", "author: …",
"subject: …", then one "body: …" line per paragraph; the oracle of
reader_test.cpp's RtfUnicodeCount tests).

Each X.rtf gives its texts in Unicode (\\u) with the fallback characters the
\\uc in force asks for, where that \\uc is set in a group around the one that
holds the text: the \\ud form of a \\upr text, the information group, the
document's own group, a body group. LibreOffice's reading is taken from
the ODT it makes of each (meta.xml and the paragraphs of content.xml).
(\\upr in the body is left out here: LibreOffice reads both of its forms
there, the ANSI one and the Unicode one, where this reader reads the
Unicode one once; reader_test.cpp covers it.)

Usage: /usr/bin/python3 make_uc.py (needs soffice)"""
import os
import subprocess
import tempfile
import xml.etree.ElementTree as ET
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))

# "Тест" and "Иван" as \u words.
TEST = r"\u1058\u1077\u1089\u1090"
IVAN = r"\u1048\u1074\u1072\u1085"

CASES = {
    # Word's form: the ANSI text, and in \ud the Unicode one under \uc0.
    "upr_ud_uc0": r"{\rtf1\ansi\ansicpg1251\deff0{\fonttbl{\f0 Liberation Serif;}}"
                  r"{\info{\upr{\title \'d2\'e5\'f1\'f2 ansi}{\*\ud\uc0{\title " + TEST + r" unicode}}}"
                  r"{\upr{\author \'c8\'e2\'e0\'ed}{\*\ud\uc0{\author " + IVAN + r"}}}}"
                  r"\pard Body.\par}",
    # \uc0 and \uc2 set in the information group itself.
    "info_uc0": r"{\rtf1\ansi{\info\uc0{\title " + TEST + r" zero}{\author " + IVAN + r"}}"
                r"\pard Body.\par}",
    "info_uc2": r"{\rtf1\ansi{\info\uc2{\title \u1058\'d2\'d2\u1077??st two}"
                r"{\subject \u1048\'c8\'c8 x\u1074\'e2\'e2y}}\pard Body.\par}",
    # \uc2 for the whole document: the information group and the body
    # inherit it; a body group sets \uc0 and its nested groups keep it.
    "doc_uc2": r"{\rtf1\ansi\uc2{\info{\title \u1058??\u1077??st}}"
               r"\pard \u1048??\u1074??an{\uc0{\b \u1058\u1077 bold}{\i \u1089\u1090 italic}} \u1090??end\par"
               r"{\uc1{\i \u1048?x}}\par}",
}


def reading(odt):
    z = zipfile.ZipFile(odt)
    meta = ET.fromstring(z.read("meta.xml"))
    ns = {"dc": "http://purl.org/dc/elements/1.1/",
          "meta": "urn:oasis:names:tc:opendocument:xmlns:meta:1.0",
          "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
          "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0"}
    lines = []
    for key, path in (("title", "office:meta/dc:title"), ("author", "office:meta/meta:initial-creator"),
                      ("subject", "office:meta/dc:subject")):
        node = meta.find(path, ns)
        lines.append("%s: %s" % (key, (node.text or "") if node is not None else ""))
    content = ET.fromstring(z.read("content.xml"))
    for p in content.iter("{%s}p" % ns["text"]):
        lines.append("body: " + "".join(p.itertext()))
    return lines


def main():
    with tempfile.TemporaryDirectory() as tmp:
        for name, rtf in CASES.items():
            path = os.path.join(HERE, name + ".rtf")
            with open(path, "w", encoding="ascii") as f:
                f.write(rtf)
            subprocess.run(["soffice", "-env:UserInstallation=file:///tmp/lo-make-uc", "--headless",
                            "--convert-to", "odt", "--outdir", tmp, path], check=True, capture_output=True)
            lines = reading(os.path.join(tmp, name + ".odt"))
            with open(os.path.join(HERE, name + ".lo.txt"), "w", encoding="utf-8") as f:
                f.write("\n".join(lines) + "\n")
            print(name, lines)


if __name__ == "__main__":
    main()
