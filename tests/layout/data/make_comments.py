#!/usr/bin/env python3
"""Writes comments.docx: a Letter page of text with three comments, all
anchored on its first line, for the balloon margin. Built
as a bare WordprocessingML package so that every part is visible here."""
import zipfile
from pathlib import Path

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
R = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'

CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>
<Override PartName="/word/comments.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml"/>
</Types>"""

ROOT_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>
</Relationships>"""

DOC_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments" Target="comments.xml"/>
</Relationships>"""


def run(text):
    return f'<w:r><w:t xml:space="preserve">{text}</w:t></w:r>'


def commented(cid, text):
    return (f'<w:commentRangeStart w:id="{cid}"/>{run(text)}<w:commentRangeEnd w:id="{cid}"/>'
            f'<w:r><w:commentReference w:id="{cid}"/></w:r>')


body = [
    '<w:p>' + run('The first line holds ') + commented(0, 'two') + run(' commented ') + commented(2, 'words') +
    run('.') + '</w:p>',
]
for i in range(6):
    body.append('<w:p>' + run(f'Paragraph {i + 1} of plain text that fills the page a little.') + '</w:p>')
DOCUMENT = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document {W} {R}><w:body>' + ''.join(body) +
            '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/>'
            '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/>'
            '</w:sectPr></w:body></w:document>')


def comment(cid, author, text):
    return (f'<w:comment w:id="{cid}" w:author="{author}" w:date="2026-01-01T00:00:00Z" w:initials="X">'
            f'<w:p>{run(text)}</w:p></w:comment>')


COMMENTS = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:comments {W}>' +
            comment(0, 'Ada', 'Is two the right count?') + comment(1, 'Ben', 'Yes, two.') +
            comment(2, 'Ben', 'Plural here.') + '</w:comments>')

# Comment 1 shares comment 0's range: a second card for the same word
# (without commentsExtended nothing marks it as a reply).
DOCUMENT = DOCUMENT.replace('<w:commentRangeStart w:id="0"/>',
                            '<w:commentRangeStart w:id="0"/><w:commentRangeStart w:id="1"/>')
DOCUMENT = DOCUMENT.replace('<w:commentRangeEnd w:id="0"/><w:r><w:commentReference w:id="0"/></w:r>',
                            '<w:commentRangeEnd w:id="0"/><w:r><w:commentReference w:id="0"/></w:r>'
                            '<w:commentRangeEnd w:id="1"/><w:r><w:commentReference w:id="1"/></w:r>')

out = Path(__file__).resolve().parent / 'comments.docx'
with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
    for name, data in [('[Content_Types].xml', CONTENT_TYPES), ('_rels/.rels', ROOT_RELS),
                       ('word/_rels/document.xml.rels', DOC_RELS), ('word/document.xml', DOCUMENT),
                       ('word/comments.xml', COMMENTS)]:
        info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, data)
print(out)
