#!/usr/bin/python3
"""Writes the hostile ODT packages that seed fuzz/corpus/odt, beside the
peer fixtures copied there: nesting past the reader's limits, an element
with 200 attributes, a storm of covered cells, a text:s of 99,999,999
spaces, a style cycle, an encrypted content.xml, a damaged deflate stream
and a truncated archive.

Usage: /usr/bin/python3 make_hostile.py"""
import os
import shutil
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "..", "..", "..", "fuzz", "corpus", "odt")
MIMETYPE = "application/vnd.oasis.opendocument.text"
NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
      'xmlns:xlink="http://www.w3.org/1999/xlink"')


def content(body, automatic=""):
    return ('<office:document-content %s><office:automatic-styles>%s</office:automatic-styles><office:body>'
            '<office:text>%s</office:text></office:body></office:document-content>' % (NS, automatic, body))


def package(path, parts, flags=None):
    with zipfile.ZipFile(path, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), MIMETYPE)
        for name, text in parts:
            info = zipfile.ZipInfo(name)
            info.compress_type = zipfile.ZIP_DEFLATED
            if flags and name in flags:
                info.flag_bits |= flags[name]
            z.writestr(info, text)


def main():
    os.makedirs(CORPUS, exist_ok=True)
    for name in ("lo.odt", "pd.odt", "edge.odt"):
        shutil.copy(os.path.join(HERE, "peers", name), os.path.join(CORPUS, name))
    out = lambda name: os.path.join(CORPUS, name)  # noqa: E731

    nested = ("<text:section>" * 600 + "<text:p>deep</text:p>" + "</text:section>" * 600 +
              "<text:p>" + '<text:span text:style-name="T1">' * 600 + "x" + "</text:span>" * 600 + "</text:p>")
    package(out("nested-600.odt"), [("content.xml", content(nested))])

    attributes = " ".join('a%d="%d"' % (i, i) for i in range(200))
    package(out("attributes-200.odt"), [("content.xml", content('<text:p %s text:style-name="P1">x</text:p>' %
                                                                attributes))])

    storm = "<table:table>" + ("<table:table-row>" + "<table:covered-table-cell/>" * 5000 +
                               '<table:table-cell table:number-columns-spanned="99999" '
                               'table:number-rows-spanned="99999"><text:p>c</text:p></table:table-cell>'
                               "</table:table-row>") * 20 + "</table:table>"
    package(out("covered-storm.odt"), [("content.xml", content(storm))])

    spaces = "<text:p>" + 'a<text:s text:c="99999999"/>' * 50 + "</text:p>"
    package(out("spaces-99999999.odt"), [("content.xml", content(spaces))])

    cycle = ('<style:style style:name="A" style:parent-style-name="B"/>'
             '<style:style style:name="B" style:parent-style-name="A"><style:paragraph-properties '
             'fo:border-bottom="1pt solid"/></style:style>')
    lists = "<text:list>" * 70 + "<text:list-item><text:p>l</text:p></text:list-item>" + "</text:list>" * 70
    package(out("cycle-and-lists.odt"), [("content.xml", content('<text:p text:style-name="A"/>' + lists, cycle))])

    package(out("encrypted-content.odt"), [("content.xml", content("<text:p>secret</text:p>"))],
            flags={"content.xml": 1})

    good = out("damaged-deflate.odt")
    package(good, [("content.xml", content("<text:p>" + "words " * 2000 + "</text:p>")),
                   ("styles.xml", "<office:document-styles/>")])
    data = bytearray(open(good, "rb").read())
    start = data.find(b"content.xml") + len("content.xml")
    for i in range(start + 40, start + 80):
        data[i] ^= 0x5A
    open(good, "wb").write(bytes(data))
    truncated = data[:len(data) // 2]
    open(out("truncated.odt"), "wb").write(bytes(truncated))


if __name__ == "__main__":
    main()
