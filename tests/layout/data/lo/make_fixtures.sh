#!/usr/bin/env bash
# Writes the DOCX fixtures of the LibreOffice layout comparison: the XML
# parts of each document are made here and zipped; "spacing" and "breaks"
# are then saved again by LibreOffice, so that a file LibreOffice writes is
# among them. The text is made of a fixed word list by a fixed sequence, so
# the files come out the same every time. Needs Debian's python3 and zip;
# soffice for the three re-saved files; python3-docx writes "table-split"
# and "table-styles". Run make_expected.sh afterwards.
# Names given as arguments make only those fixtures (all without any).
# The text is kerned at every size (w:kern): the engine's shaping keeps the
# fonts' default features, kerning among them, and LibreOffice kerns only
# when a document asks for it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" "$@" <<'PY'
import os, sys
out = sys.argv[1]
only = set(sys.argv[2:])

WORDS = ("the of and a to in is was that for on with as by at from this be are an or which one all were "
         "their has had when there been more would time can who some other into its these them then than "
         "paragraph layout engine page line text measure width height column margin letter break space "
         "document section heading figure table number value result method between through during under "
         "reading writing printing setting several careful quietly harbour mountain river weather morning "
         "evening library garden kitchen window station journey question answer picture distance "
         "understanding remarkable particularly considerable approximately").split()

class Seq:
    def __init__(self, seed): self.s = seed
    def next(self, n):
        self.s = (self.s * 1103515245 + 12345) % 2147483648
        return (self.s >> 8) % n

def sentence(q):
    n = 6 + q.next(14)
    words = [WORDS[q.next(len(WORDS))] for _ in range(n)]
    words[0] = words[0].capitalize()
    if n > 9: words[4] += ","
    return " ".join(words) + "."

def prose(q, sentences):
    return " ".join(sentence(q) for _ in range(sentences))

def esc(t): return t.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")

def run(text, rpr=""):
    parts = text.split("\t")
    xml = ""
    for i, p in enumerate(parts):
        if i: xml += "<w:r>%s<w:tab/></w:r>" % rpr
        if p: xml += '<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r>' % (rpr, esc(p))
    return xml

def para(text, ppr=""):
    return "<w:p>%s%s</w:p>" % ("<w:pPr>%s</w:pPr>" % ppr if ppr else "", run(text))

SECT = ('<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
        'w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr>')

def styles(font, size_half_points, jc="left", spacing='w:after="0" w:line="240" w:lineRule="auto"'):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
            '<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="{f}" w:hAnsi="{f}" w:cs="{f}" w:eastAsia="{f}"/>'
            '<w:kern w:val="2"/><w:sz w:val="{s}"/><w:szCs w:val="{s}"/><w:lang w:val="en-US"/></w:rPr></w:rPrDefault>'
            '<w:pPrDefault><w:pPr><w:widowControl w:val="0"/><w:spacing {sp}/><w:jc w:val="{jc}"/></w:pPr></w:pPrDefault>'
            '</w:docDefaults>'
            '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>'
            '</w:styles>').format(f=font, s=size_half_points, sp=spacing, jc=jc)

def settings(compat):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<w:settings xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
            '<w:defaultTabStop w:val="720"/><w:compat><w:compatSetting w:name="compatibilityMode" '
            'w:uri="http://schemas.microsoft.com/office/word" w:val="%d"/></w:compat></w:settings>' % compat)

def document(body, sect=SECT):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
            '<w:body>%s%s</w:body></w:document>' % (body, sect))

CONTENT_TYPES = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
    '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>'
    '<Override PartName="/word/settings.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"/>'
    '</Types>')
RELS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
    '</Relationships>')
DOC_RELS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
    '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings" Target="settings.xml"/>'
    '</Relationships>')

NUMBERING_TYPE = ('<Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.'
                  'wordprocessingml.numbering+xml"/>')
NUMBERING_REL = ('<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
                 'numbering" Target="numbering.xml"/>')

def write(name, body, sty, compat=15, sect=SECT, numbering=None, parts=(), sets=""):
    """parts: (file name under word/, content type, relationship type, rel id, xml) of further parts;
    sets: further settings markup."""
    if only and name not in only: return
    base = os.path.join(out, name)
    os.makedirs(os.path.join(base, "_rels"))
    os.makedirs(os.path.join(base, "word", "_rels"))
    files = {"[Content_Types].xml": CONTENT_TYPES, "_rels/.rels": RELS, "word/_rels/document.xml.rels": DOC_RELS,
             "word/document.xml": document(body, sect), "word/styles.xml": sty,
             "word/settings.xml": settings(compat).replace("<w:defaultTabStop", sets + "<w:defaultTabStop")}
    if numbering:
        files["[Content_Types].xml"] = CONTENT_TYPES.replace("</Types>", NUMBERING_TYPE + "</Types>")
        files["word/_rels/document.xml.rels"] = DOC_RELS.replace("</Relationships>", NUMBERING_REL + "</Relationships>")
        files["word/numbering.xml"] = numbering
    for file, ctype, rtype, rid, xml in parts:
        files["[Content_Types].xml"] = files["[Content_Types].xml"].replace(
            "</Types>", '<Override PartName="/word/%s" ContentType="%s"/></Types>' % (file, ctype))
        files["word/_rels/document.xml.rels"] = files["word/_rels/document.xml.rels"].replace(
            "</Relationships>", '<Relationship Id="%s" Type="%s" Target="%s"/></Relationships>' % (rid, rtype, file))
        files["word/" + file] = xml
    for path, text in files.items():
        with open(os.path.join(base, path), "w", encoding="utf-8") as f: f.write(text)

q = Seq(11)
# Justified serif prose over several pages (LibreOffice never narrows spaces:
# compatibility mode 14 keeps ours from doing it either).
write("prose-serif", "".join(para(prose(q, 4 + q.next(5)), '<w:spacing w:after="160"/>') for _ in range(24)),
      styles("DejaVu Serif", 22, "both"), compat=14)

q = Seq(23)
write("prose-sans", "".join(para(prose(q, 3 + q.next(6))) for _ in range(30)),
      styles("Liberation Sans", 24, "left", 'w:after="200" w:line="276" w:lineRule="auto"'))

q = Seq(37)
body = ""
rules = ['w:before="240" w:after="120"', 'w:line="360" w:lineRule="auto"', 'w:line="320" w:lineRule="exact"',
         'w:line="400" w:lineRule="atLeast"', 'w:before="0" w:after="480"', 'w:line="480" w:lineRule="auto"']
for i in range(24):
    body += para(prose(q, 2 + q.next(4)), "<w:spacing %s/>" % rules[i % len(rules)])
write("spacing", body, styles("DejaVu Sans", 20))

q = Seq(41)
stops = ('<w:tabs><w:tab w:val="left" w:pos="1800"/><w:tab w:val="center" w:pos="4680"/>'
         '<w:tab w:val="right" w:pos="7920"/><w:tab w:val="decimal" w:pos="8640"/></w:tabs>')
body = ""
for i in range(40):
    w = [WORDS[q.next(len(WORDS))] for _ in range(4)]
    num = "%d.%02d" % (q.next(900), q.next(100))
    if i % 4 == 3:
        body += para("%s\t%s %s\t%s" % (w[0], w[1], w[2], w[3]))  # default stops only
    else:
        body += para("%s\t%s\t%s %s\t%s\t%s" % (w[0], w[1], w[2], w[3], num[:3], num), stops)
    if i % 8 == 7: body += para(prose(q, 3))
write("tabs", body, styles("Liberation Serif", 22))

q = Seq(53)
indents = ['<w:ind w:left="720"/>', '<w:ind w:right="1440"/>', '<w:ind w:firstLine="720"/>',
           '<w:ind w:left="1440" w:hanging="720"/>', '<w:ind w:left="360" w:right="360" w:firstLine="360"/>',
           '<w:ind w:left="2880"/>']
body = "".join(para(prose(q, 3 + q.next(4)), indents[i % len(indents)] + '<w:spacing w:after="120"/>')
               for i in range(24))
write("indents", body, styles("DejaVu Sans", 20))

q = Seq(67)
body = ""
for i in range(14):
    text = prose(q, 2 + q.next(3))
    if i % 3 == 0:
        body += para(text)
        body += '<w:p><w:r><w:t xml:space="preserve">%s</w:t></w:r><w:r><w:br/></w:r><w:r><w:t>%s</w:t></w:r></w:p>' % (
            esc(sentence(q)), esc(sentence(q)))
    elif i % 3 == 1:
        body += '<w:p><w:r><w:t>%s</w:t></w:r><w:r><w:br w:type="page"/></w:r><w:r><w:t>%s</w:t></w:r></w:p>' % (
            esc(sentence(q)), esc(text))
    else:
        body += para(text, "<w:pageBreakBefore/>" if i % 2 == 0 else "")
    if i == 7:
        body += ('<w:p><w:pPr><w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" '
                 'w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr></w:pPr>'
                 '<w:r><w:t>The first section ends here.</w:t></w:r></w:p>')
write("breaks", body, styles("Liberation Sans", 22, "left", 'w:after="120" w:line="240" w:lineRule="auto"'))

def sect_pr(kind, w, h, orient="", cols=1, num_start=None, space=720):
    return ('<w:sectPr><w:type w:val="%s"/><w:pgSz w:w="%d" w:h="%d"%s/><w:pgMar w:top="1440" w:right="1440" '
            'w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/>%s<w:cols w:num="%d" '
            'w:space="%d"/></w:sectPr>') % (kind, w, h, ' w:orient="%s"' % orient if orient else "",
                                          '<w:pgNumType w:start="%d"/>' % num_start if num_start is not None else "",
                                          cols, space)

def sect_para(text, sect):
    return '<w:p><w:pPr>%s</w:pPr>%s</w:p>' % (sect, run(text))

# Sections: Letter over two pages; A4 landscape starting on an odd page
# (page 3: LibreOffice's PDF leaves out the blank page it inserts for a
# section that would start on the wrong side, so the comparison keeps to
# one that needs none); a continuous section on the same page; a Letter
# section whose numbers start again at 1.
q = Seq(71)
body = "".join(para(prose(q, 4 + q.next(4)), '<w:spacing w:after="160"/>') for _ in range(17))
body += sect_para(sentence(q), sect_pr("nextPage", 12240, 15840))
body += "".join(para(prose(q, 3), '<w:spacing w:after="160"/>') for _ in range(3))
body += sect_para(sentence(q), sect_pr("oddPage", 16838, 11906, "landscape"))
body += "".join(para(prose(q, 2), '<w:spacing w:after="160"/>') for _ in range(2))
body += sect_para(sentence(q), sect_pr("continuous", 16838, 11906, "landscape"))
body += "".join(para(prose(q, 5), '<w:spacing w:after="160"/>') for _ in range(4))
write("sections", body, styles("Liberation Serif", 22, "left", 'w:after="0" w:line="240" w:lineRule="auto"'),
      sect=sect_pr("nextPage", 12240, 15840, num_start=1))

# Columns: two columns over more than a page, then three, with no
# balancing (each section ends with a page of its own).
q = Seq(83)
body = "".join(para(prose(q, 4 + q.next(3)), '<w:spacing w:after="120"/>') for _ in range(22))
body += sect_para(sentence(q), sect_pr("nextPage", 12240, 15840, cols=2))
body += "".join(para(prose(q, 3 + q.next(3)), '<w:spacing w:after="120"/>') for _ in range(24))
write("columns", body, styles("DejaVu Sans", 18, "left", 'w:after="0" w:line="240" w:lineRule="auto"'),
      sect=sect_pr("nextPage", 12240, 15840, cols=3, space=360))

# Balance: two columns over more than a page before a continuous
# one-column section, so the columns of the second page are balanced.
q = Seq(137)
body = "".join(para(prose(q, 3 + q.next(4)), '<w:spacing w:after="120"/>') for _ in range(26))
body += sect_para(sentence(q), sect_pr("nextPage", 12240, 15840, cols=2, space=360))
body += "".join(para(prose(q, 2 + q.next(2)), '<w:spacing w:after="120"/>') for _ in range(3))
write("balance", body, styles("Liberation Serif", 22, "left", 'w:after="0" w:line="240" w:lineRule="auto"'),
      sect=sect_pr("continuous", 12240, 15840))

# Pagination rules: widow control on, headings kept with their text, lists,
# shading and borders, line numbers. Widow control is switched on in the
# defaults of these five.
def styles_on(font, size_half_points, extra_styles="", spacing='w:after="0" w:line="240" w:lineRule="auto"'):
    return styles(font, size_half_points, "left", spacing).replace(
        '<w:widowControl w:val="0"/>', '<w:widowControl/>').replace("</w:styles>", extra_styles + "</w:styles>")

HEADING = ('<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/>'
           '<w:next w:val="Normal"/><w:pPr><w:keepNext/><w:keepLines/><w:spacing w:before="360" w:after="120"/>'
           '</w:pPr><w:rPr><w:b/><w:sz w:val="32"/><w:szCs w:val="32"/></w:rPr></w:style>')

# Widows: paragraphs of varied length, so that many page ends fall inside
# paragraphs with one or two lines to spare.
q = Seq(89)
body = "".join(para(prose(q, 2 + q.next(7)), '<w:spacing w:after="200"/>') for _ in range(40))
write("widows", body, styles_on("Liberation Serif", 24))

# Keep: headings kept with the next paragraph between paragraphs of prose.
# The prose has no space after, so that the gap above a heading is its own
# space before however the two spacings meet.
q = Seq(97)
body = ""
for i in range(26):
    body += '<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr>%s</w:p>' % run("Section %d %s" % (i + 1, sentence(q)[:30]))
    body += "".join(para(prose(q, 2 + q.next(5)), '<w:spacing w:after="0"/>') for _ in range(1 + q.next(3)))
write("keep", body, styles_on("DejaVu Sans", 20, HEADING))

# Lists: a bullet list and a two-level numbered list.
NUMBERING = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<w:numbering xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
    '<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="bullet"/>'
    '<w:lvlText w:val="\u2022"/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr>'
    '<w:rPr><w:rFonts w:ascii="Liberation Sans" w:hAnsi="Liberation Sans"/></w:rPr></w:lvl></w:abstractNum>'
    '<w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/>'
    '<w:lvlText w:val="%1."/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl>'
    '<w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="lowerLetter"/><w:lvlText w:val="%2)"/>'
    '<w:lvlJc w:val="left"/><w:pPr><w:ind w:left="1440" w:hanging="360"/></w:pPr></w:lvl></w:abstractNum>'
    '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>'
    '</w:numbering>')
q = Seq(101)
body = ""
for block in range(6):
    body += para(prose(q, 2 + q.next(3)), '<w:spacing w:after="120"/>')
    for i in range(4 + q.next(4)):
        num = 1 if block % 2 == 0 else 2
        level = 1 if num == 2 and i % 3 == 2 else 0
        body += para(prose(q, 1 + q.next(3)), '<w:numPr><w:ilvl w:val="%d"/><w:numId w:val="%d"/></w:numPr>' % (level, num))
write("lists", body, styles_on("Liberation Sans", 22), numbering=NUMBERING)

# Borders and shading: boxed, shaded and ruled paragraphs among plain ones.
q = Seq(103)
looks = ['<w:pBdr><w:top w:val="single" w:sz="8" w:space="4" w:color="000000"/><w:left w:val="single" w:sz="8" '
         'w:space="4" w:color="000000"/><w:bottom w:val="single" w:sz="8" w:space="4" w:color="000000"/>'
         '<w:right w:val="single" w:sz="8" w:space="4" w:color="000000"/></w:pBdr>',
         '<w:shd w:val="clear" w:color="auto" w:fill="D9E2F3"/>',
         '<w:pBdr><w:bottom w:val="double" w:sz="6" w:space="1" w:color="C00000"/></w:pBdr>'
         '<w:shd w:val="clear" w:color="auto" w:fill="FFF2CC"/>', ""]
body = "".join(para(prose(q, 2 + q.next(5)), looks[i % len(looks)] + '<w:spacing w:after="240"/>') for i in range(28))
write("borders", body, styles_on("DejaVu Serif", 20))

# Line numbers: every fifth line numbered, restarting on each page.
q = Seq(107)
body = "".join(para(prose(q, 3 + q.next(5)), '<w:spacing w:after="120"/>') for _ in range(18))
LN_SECT = SECT.replace('<w:pgMar', '<w:lnNumType w:countBy="5" w:restart="newPage"/><w:pgMar')
write("linenumbers", body, styles_on("Liberation Sans", 22), sect=LN_SECT)

# Notes, headers and footers, mirrored margins.
W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
R = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
OFFICE = "application/vnd.openxmlformats-officedocument.wordprocessingml."
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"

def notes_part(kind, notes):
    """kind "footnote" or "endnote"; notes: list of (id, [paragraph texts])."""
    xml = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:%ss %s>' % (kind, W)
    for nid, paras in notes:
        xml += '<w:%s w:id="%d">' % (kind, nid)
        for k, text in enumerate(paras):
            mark = ('<w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr><w:%sRef/></w:r><w:r><w:t xml:space="preserve"> </w:t></w:r>'
                    % kind) if k == 0 else ""
            xml += '<w:p><w:pPr><w:spacing w:after="0"/></w:pPr>%s%s</w:p>' % (mark, run(text, '<w:rPr><w:sz w:val="18"/><w:szCs w:val="18"/></w:rPr>'))
        xml += '</w:%s>' % kind
    return xml + '</w:%ss>' % kind

def cite(kind, nid):
    return '<w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr><w:%sReference w:id="%d"/></w:r>' % (kind, nid)

def cited_para(text, refs):
    """A paragraph with note references after some of its sentences."""
    parts = text.split(". ")
    xml = "<w:p>"
    for k, sentence_text in enumerate(parts):
        xml += run(sentence_text + ("." if k + 1 < len(parts) else "") + (" " if k + 1 < len(parts) else ""))
        if k in refs: xml += refs[k]
    return xml + "</w:p>"

# Footnotes: prose citing short and long notes; the long ones do not fit
# below their citing line and go on on the next page.
q = Seq(109)
notes, body, nid = [], "", 1
for i in range(22):
    text = prose(q, 3 + q.next(4))
    refs = {}
    if i % 2 == 0:
        long_note = i % 6 == 4
        notes.append((nid, [prose(q, 14 + q.next(6)) for _ in range(3 if long_note else 1)] if long_note
                      else [prose(q, 1 + q.next(3))]))
        refs[1] = cite("footnote", nid)
        nid += 1
    body += cited_para(text, refs)
write("footnotes", body, styles("Liberation Serif", 22),
      parts=[("footnotes.xml", OFFICE + "footnotes+xml", REL + "footnotes", "rId10", notes_part("footnote", notes))])

# Endnotes: set after the text at the end of the document (LibreOffice
# keeps them to pages of their own, and ignores their placing at a
# section's end: the text ends with a page break, so both begin them on a
# fresh page); one long note goes over a page end.
q = Seq(113)
notes, body, nid = [], "", 1
for i in range(18):
    refs = {}
    if i % 3 == 0:
        notes.append((nid, [prose(q, 2 + q.next(4)) for _ in range(16 if i == 12 else 1)]))
        refs[0] = cite("endnote", nid)
        nid += 1
    body += cited_para(prose(q, 3 + q.next(3)), refs)
body += '<w:p><w:r><w:t>The end.</w:t></w:r><w:r><w:br w:type="page"/></w:r></w:p>'
# The margins are 2 cm, those of LibreOffice's endnote pages.
write("endnotes", body, styles("DejaVu Sans", 20), sect=SECT.replace('w:top="1440" w:right="1440" w:bottom="1440" '
      'w:left="1440"', 'w:top="1134" w:right="1134" w:bottom="1134" w:left="1134"'),
      parts=[("endnotes.xml", OFFICE + "endnotes+xml", REL + "endnotes", "rId10", notes_part("endnote", notes))])

def story(kind, paras):
    tag = "hdr" if kind == "header" else "ftr"
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:%s %s %s>%s</w:%s>'
            % (tag, W, R, "".join(paras), tag))

def field(instr):
    return ('<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> %s </w:instrText></w:r>'
            '<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>1</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r>'
            % instr)

def hf_parts(stories):
    """stories: (rel id, file, kind, paragraphs)."""
    return [(f, OFFICE + kind + "+xml", REL + kind, rid, story(kind, paras)) for rid, f, kind, paras in stories]

# Headers: a different first page, different even and odd pages, and
# "Page N of M" in the footers.
q = Seq(127)
body = "".join(para(prose(q, 4 + q.next(4)), '<w:spacing w:after="160"/>') for _ in range(20))
page_of = '<w:p><w:pPr><w:jc w:val="center"/></w:pPr>%s%s%s%s</w:p>' % (
    run("Page "), field("PAGE"), run(" of "), field("NUMPAGES"))
stories = [("rId11", "header1.xml", "header", [para("Odd header of the report")]),
           ("rId12", "header2.xml", "header", [para("Even header of the report")]),
           ("rId13", "header3.xml", "header", [para("Title page header"), para("with a second line")]),
           ("rId14", "footer1.xml", "footer", [page_of]),
           ("rId15", "footer2.xml", "footer", [page_of.replace("center", "left")]),
           ("rId16", "footer3.xml", "footer", [para("Title page footer")])]
HF_SECT = ('<w:sectPr %s><w:headerReference w:type="default" r:id="rId11"/><w:headerReference w:type="even" r:id="rId12"/>'
           '<w:headerReference w:type="first" r:id="rId13"/><w:footerReference w:type="default" r:id="rId14"/>'
           '<w:footerReference w:type="even" r:id="rId15"/><w:footerReference w:type="first" r:id="rId16"/>'
           '<w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" '
           'w:header="720" w:footer="720" w:gutter="0"/><w:titlePg/></w:sectPr>') % R
write("headers", body, styles("Liberation Sans", 22), sect=HF_SECT, parts=hf_parts(stories),
      sets="<w:evenAndOddHeaders/>")

# Mirrored margins (inside 1.5 in, outside 0.75 in) with a page border and
# a header that follows the margins.
q = Seq(131)
body = "".join(para(prose(q, 4 + q.next(4)), '<w:spacing w:after="120"/>') for _ in range(18))
MIRROR_SECT = ('<w:sectPr %s><w:headerReference w:type="default" r:id="rId11"/><w:pgSz w:w="12240" w:h="15840"/>'
               '<w:pgMar w:top="1440" w:right="1080" w:bottom="1440" w:left="2160" w:header="720" w:footer="720" '
               'w:gutter="0"/><w:pgBorders w:offsetFrom="page"><w:top w:val="single" w:sz="8" w:space="24" '
               'w:color="000000"/><w:left w:val="single" w:sz="8" w:space="24" w:color="000000"/><w:bottom '
               'w:val="single" w:sz="8" w:space="24" w:color="000000"/><w:right w:val="single" w:sz="8" '
               'w:space="24" w:color="000000"/></w:pgBorders></w:sectPr>') % R
write("mirror", body, styles("Liberation Serif", 22), sect=MIRROR_SECT,
      parts=hf_parts([("rId11", "header1.xml", "header", [para("Running head of the mirrored pages")])]),
      sets="<w:mirrorMargins/>")

# Tables: an autofit table of short and long cells, a table of merged cells
# (a header across two columns, a column merged down three rows) and a
# table with a table nested in a cell, among paragraphs. Saved again by
# LibreOffice below.
q = Seq(139)
BORDERS = ('<w:tblBorders>' + "".join('<w:%s w:val="single" w:sz="4" w:space="0" w:color="000000"/>' % side
           for side in ("top", "left", "bottom", "right", "insideH", "insideV")) + '</w:tblBorders>')

def cell(paras, width=None, extra=""):
    tcpr = ('<w:tcW w:w="%d" w:type="dxa"/>' % width if width else "") + extra
    return "<w:tc>%s%s</w:tc>" % ("<w:tcPr>%s</w:tcPr>" % tcpr if tcpr else "", "".join(paras))

def table(grid, rows, tblpr=""):
    return ('<w:tbl><w:tblPr>%s%s</w:tblPr><w:tblGrid>%s</w:tblGrid>%s</w:tbl>'
            % (BORDERS, tblpr, "".join('<w:gridCol w:w="%d"/>' % g for g in grid),
               "".join("<w:tr>%s%s</w:tr>" % (('<w:trPr>%s</w:trPr>' % trpr) if trpr else "", cells)
                       for trpr, cells in rows)))

CELL_P = '<w:spacing w:after="0"/>'
body = para(prose(q, 3), '<w:spacing w:after="160"/>')
rows = []
for i in range(6):
    words = " ".join(WORDS[q.next(len(WORDS))] for _ in range(1 + q.next(2)))
    rows.append(("", cell([para(words.capitalize(), CELL_P)]) + cell([para(sentence(q), CELL_P)])
                 + cell([para(prose(q, 1 + q.next(3)), CELL_P)])))
body += table([1500, 3000, 4500], rows, '<w:tblW w:w="0" w:type="auto"/><w:tblLayout w:type="autofit"/>')
body += para(prose(q, 2), '<w:spacing w:before="160" w:after="160"/>')
merged = [("", cell([para("Merged heading across two columns", CELL_P)], 4000, '<w:gridSpan w:val="2"/>')
           + cell([para("Third", CELL_P)], 2500) + cell([para("Fourth", CELL_P)], 2500))]
for i in range(4):
    first = (cell([para(prose(q, 3), CELL_P)], 2000, '<w:vMerge w:val="restart"/>') if i == 0
             else cell([para("", CELL_P)], 2000, '<w:vMerge/>'))
    merged.append(("", first + cell([para(sentence(q), CELL_P)], 2000) + cell([para(sentence(q), CELL_P)], 2500)
                   + cell([para(sentence(q), CELL_P)], 2500)))
body += table([2000, 2000, 2500, 2500], merged, '<w:tblW w:w="9000" w:type="dxa"/><w:tblLayout w:type="fixed"/>')
body += para(prose(q, 2), '<w:spacing w:before="160" w:after="160"/>')
inner = table([1800, 1800], [("", cell([para(sentence(q), CELL_P)], 1800) + cell([para(sentence(q), CELL_P)], 1800))
                             for _ in range(2)], '<w:tblW w:w="3600" w:type="dxa"/><w:tblLayout w:type="fixed"/>')
nested = [("", cell([para(prose(q, 2), CELL_P)], 4500) + cell([para(sentence(q), CELL_P), inner, para(sentence(q), CELL_P)], 4500))
          for _ in range(2)]
body += table([4500, 4500], nested, '<w:tblW w:w="9000" w:type="dxa"/><w:tblLayout w:type="fixed"/>')
body += para(prose(q, 4), '<w:spacing w:before="160" w:after="160"/>')
write("tables", body, styles("Liberation Sans", 22))
PY

# Tables written by python-docx: rows long enough to split over pages under
# two repeated header rows (one row that must not split), and tables in
# python-docx's built-in banded styles.
[ -z "${*:-}" ] || case " $* " in *" table-split "*|*" table-styles "*) ;; *) skip_docx=1 ;; esac
if [ -z "${skip_docx:-}" ]; then
/usr/bin/python3 - "$here" "$@" <<'PY'
import sys
import docx
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Pt, Twips
here = sys.argv[1]
only = set(sys.argv[2:])

WORDS = ("the of and a to in is was that for on with as by at from this be are an or which one all were "
         "their has had when there been more would time can who some other into its these them then than "
         "paragraph layout engine page line text measure width height column margin letter break space "
         "document section heading figure table number value result method between through during under "
         "reading writing printing setting several careful quietly harbour mountain river weather morning "
         "evening library garden kitchen window station journey question answer picture distance").split()

class Seq:
    def __init__(self, seed): self.s = seed
    def next(self, n):
        self.s = (self.s * 1103515245 + 12345) % 2147483648
        return (self.s >> 8) % n

def sentence(q):
    words = [WORDS[q.next(len(WORDS))] for _ in range(6 + q.next(12))]
    return " ".join(words).capitalize() + "."

def prose(q, n): return " ".join(sentence(q) for _ in range(n))

def new_document(font):
    d = docx.Document()
    # One font everywhere: the defaults name it instead of the theme.
    fonts = d.styles.element.find(qn("w:docDefaults")).find(qn("w:rPrDefault")).find(qn("w:rPr")).find(qn("w:rFonts"))
    for key in list(fonts.attrib): del fonts.attrib[key]
    for key in ("w:ascii", "w:hAnsi", "w:eastAsia", "w:cs"): fonts.set(qn(key), font)
    # Kerned, as the fixtures above (our shaping always kerns).
    kern = OxmlElement("w:kern")
    kern.set(qn("w:val"), "2")
    fonts.addnext(kern)
    s = d.sections[0]
    s.page_width, s.page_height = Twips(12240), Twips(15840)
    s.left_margin = s.right_margin = s.top_margin = s.bottom_margin = Twips(1440)
    return d

def row_flag(row, name):
    trpr = row._tr.get_or_add_trPr()
    trpr.append(OxmlElement(name))

if not only or "table-split" in only:
    q = Seq(151)
    d = new_document("Liberation Serif")
    d.add_paragraph(prose(q, 3))
    t = d.add_table(rows=0, cols=3)
    t.style = d.styles["Table Grid"]
    for h in range(2):
        r = t.add_row()
        row_flag(r, "w:tblHeader")
        for c, text in enumerate(("Item", "Description", "Notes") if h == 0 else ("no.", "what it is", "remarks")):
            r.cells[c].text = text
    for i in range(26):
        r = t.add_row()
        r.cells[0].text = "%d" % (i + 1)
        r.cells[1].text = prose(q, 1 + q.next(3))
        # Every seventh row is long enough to run over a page end.
        r.cells[2].text = prose(q, 18 + q.next(8)) if i % 7 == 3 else sentence(q)
        if i == 17: row_flag(r, "w:cantSplit")
    d.add_paragraph(prose(q, 4))
    d.save("%s/table-split.docx" % here)

if not only or "table-styles" in only:
    q = Seq(157)
    d = new_document("Liberation Sans")
    for name in ("Light Shading Accent 1", "Medium Shading 1 Accent 1", "Light List Accent 2",
                 "Medium Grid 1 Accent 1", "Table Grid"):
        d.add_paragraph(prose(q, 2))
        t = d.add_table(rows=6, cols=4)
        t.style = d.styles[name]
        for c in range(4): t.cell(0, c).text = WORDS[q.next(len(WORDS))].capitalize()
        for r in range(1, 6):
            t.cell(r, 0).text = WORDS[q.next(len(WORDS))]
            for c in range(1, 4): t.cell(r, c).text = sentence(q) if c == 3 else "%d.%d" % (q.next(100), q.next(10))
    d.add_paragraph(prose(q, 2))
    d.save("%s/table-styles.docx" % here)
PY
fi

for dir in "$work"/*/; do
  name=$(basename "$dir")
  # A fixed time, so the same parts give the same bytes.
  find "$dir" -exec touch -d "2020-01-01 00:00:00" {} +
  rm -f "$here/$name.docx"
  (cd "$dir" && zip -X -q -r "$here/$name.docx" "[Content_Types].xml" _rels word)
done

# Three of them saved again by LibreOffice.
profile="file:///tmp/lo-fixtures-$$"
for name in spacing breaks tables; do
  [ -d "$work/$name" ] || continue
  mkdir -p "$work/saved"
  soffice -env:UserInstallation="$profile" --headless --convert-to docx:"MS Word 2007 XML" \
    --outdir "$work/saved" "$here/$name.docx" >/dev/null
  mv "$work/saved/$name.docx" "$here/$name.docx"
done
rm -rf "/tmp/lo-fixtures-$$"
echo "made: $(cd "$here" && ls ./*.docx | tr '\n' ' ')"
