#!/usr/bin/python3
"""Regenerates stories.doc: text boxes, footnotes, endnotes and comments as
LibreOffice writes them in Word 97-2003, and stories.lo.summary, LibreOffice's
own reading of that .doc (the oracle of check_lo_stories.py).

The source is a flat ODT written here. Each story holds a marker word in its
first paragraph, so that a reader's story can be matched with LibreOffice's:

  box-one      a text box of one paragraph ("Inside the text box")
  box-two      a text box of two paragraphs
  box-empty    a text box whose second, last paragraph is empty
  box-table    a text box of a paragraph and a one-cell table after it
  foot-one     a footnote of one paragraph
  foot-two     a footnote of two paragraphs
  foot-empty   a footnote whose second, last paragraph is empty
  foot-table   a footnote of a paragraph and a one-cell table after it
  end-one      an endnote of one paragraph
  end-two      an endnote of two paragraphs
  note-one     a comment of one paragraph
  note-two     a comment of two paragraphs

LibreOffice saves the source as stories.doc, then reads that .doc back into
ODT; the summary holds one line per story of that reading: the marker, the
story's kind and the texts of its paragraphs (a table as "[table]"), joined
with " | ".

Run from anywhere: /usr/bin/python3 make_stories.py /path/to/repo
Needs LibreOffice (soffice)."""
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "draw": "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
    "svg": "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0",
    "dc": "http://purl.org/dc/elements/1.1/",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
}


def p(text):
    return "<text:p>%s</text:p>" % text


def one_cell_table(name, text):
    return ('<table:table table:name="%s"><table:table-column/>'
            "<table:table-row><table:table-cell>%s</table:table-cell></table:table-row></table:table>" % (name, p(text)))


def box(name, y, content):
    return ('<draw:frame draw:name="%s" text:anchor-type="paragraph" svg:x="0cm" svg:y="%.1fcm" '
            'svg:width="6cm" svg:height="3cm" draw:z-index="0"><draw:text-box>%s</draw:text-box></draw:frame>'
            % (name, y, content))


def note(cls, ident, content):
    return ('<text:note text:id="%s" text:note-class="%s"><text:note-citation>1</text:note-citation>'
            "<text:note-body>%s</text:note-body></text:note>" % (ident, cls, content))


def comment(content):
    return ("<office:annotation><dc:creator>Tester</dc:creator><dc:date>2024-01-02T03:04:05</dc:date>%s"
            "</office:annotation>" % content)


def source():
    body = [
        "<text:p>Boxes here.%s%s</text:p>" % (box("B1", 0, p("box-one Inside the text box")),
                                              box("B2", 3.5, p("box-two first") + p("box-two second"))),
        "<text:p>More boxes.%s%s</text:p>" % (box("B3", 0, p("box-empty first") + p("")),
                                              box("B4", 3.5, p("box-table first") + one_cell_table("T1", "box cell"))),
        "<text:p>Notes%s%s%s%s here.</text:p>" % (
            note("footnote", "f1", p("foot-one only")),
            note("footnote", "f2", p("foot-two first") + p("foot-two second")),
            note("footnote", "f3", p("foot-empty first") + p("")),
            note("footnote", "f4", p("foot-table first") + one_cell_table("T2", "foot cell"))),
        "<text:p>Endnotes%s%s here.</text:p>" % (
            note("endnote", "e1", p("end-one only")),
            note("endnote", "e2", p("end-two first") + p("end-two second"))),
        "<text:p>Comments%s and%s here.</text:p>" % (comment(p("note-one only")),
                                                     comment(p("note-two first") + p("note-two second"))),
        p("The end."),
    ]
    decl = " ".join('xmlns:%s="%s"' % (k, v) for k, v in NS.items())
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<office:document %s office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">'
            "<office:body><office:text>%s</office:text></office:body></office:document>\n" % (decl, "".join(body)))


def q(tag):
    prefix, name = tag.split(":")
    return "{%s}%s" % (NS[prefix], name)


def paragraphs(element):
    """The texts of a story's blocks: a paragraph's text, a table as [table]."""
    out = []
    for child in element:
        if child.tag in (q("text:p"), q("text:h")):
            text = "".join(t for t in child.itertext())
            out.append(text)
        elif child.tag == q("table:table"):
            out.append("[table]")
    return out


def summary(odt):
    root = ET.fromstring(zipfile.ZipFile(odt).read("content.xml"))
    lines = []
    for frame in root.iter(q("draw:text-box")):
        lines.append(("box", paragraphs(frame)))
    for n in root.iter(q("text:note")):
        kind = "footnote" if n.get(q("text:note-class")) == "footnote" else "endnote"
        lines.append((kind, paragraphs(n.find(q("text:note-body")))))
    for a in root.iter(q("office:annotation")):
        lines.append(("comment", [t for t in paragraphs(a)]))
    out = []
    for kind, texts in lines:
        marker = texts[0].split(" ")[0] if texts else "?"
        out.append("%s %s: %s" % (marker, kind, " | ".join(texts)))
    return "\n".join(sorted(out)) + "\n"


def soffice(args, cwd, profile):
    subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + profile] + args, cwd=cwd,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    repo = os.path.abspath(sys.argv[1])
    here = os.path.join(repo, "tests", "docbin", "data", "lo")
    with tempfile.TemporaryDirectory() as tmp:
        profile = os.path.join(tmp, "profile")
        open(os.path.join(tmp, "stories.fodt"), "w").write(source())
        soffice(["--convert-to", "doc", "stories.fodt"], tmp, profile)
        back = os.path.join(tmp, "back")
        os.mkdir(back)
        soffice(["--convert-to", "odt", "--outdir", back, "stories.doc"], tmp, profile)
        shutil.copy(os.path.join(tmp, "stories.doc"), os.path.join(here, "stories.doc"))
        open(os.path.join(here, "stories.lo.summary"), "w").write(summary(os.path.join(back, "stories.odt")))


if __name__ == "__main__":
    main()
