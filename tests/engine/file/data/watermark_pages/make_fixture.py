#!/usr/bin/env python3
"""Writes watermark_sections.docx: two sections of three pages each in a
document with different odd and even headers, both sections with a title
page. The first section names a default and a first-page header but no
even-page one; the second names its own default and even-page headers and
takes the first section's first-page header on (it names none).

Pages and the header each shows in Word and LibreOffice:
1 first-page header of section 1, 2 none (no even header), 3 default of
section 1, 4 first-page header of section 1 (carried on), 5 default of
section 2, 6 even header of section 2.
Usage: make_fixture.py [OUT.docx]"""
import os
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, 'watermark_sections.docx')

W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
PKG = 'http://schemas.openxmlformats.org/package/2006/relationships'
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'

HEADERS = ['FIRST HEADER ONE', 'ODD HEADER ONE', 'ODD HEADER TWO', 'EVEN HEADER TWO']


def para(text, brk=False):
    run = '<w:r><w:t xml:space="preserve">%s</w:t></w:r>' % text
    if brk:
        run += '<w:r><w:br w:type="page"/></w:r>'
    return '<w:p>%s</w:p>' % run


def sect(refs, last=False):
    out = '<w:sectPr>'
    for kind, rid in refs:
        out += '<w:headerReference w:type="%s" r:id="%s"/>' % (kind, rid)
    if not last:
        out += '<w:type w:val="nextPage"/>'
    out += ('<w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
            'w:left="1440" w:header="720" w:footer="720" w:gutter="0"/><w:titlePg/></w:sectPr>')
    return out


def main():
    body = ''
    # Section 1: pages 1-3.
    body += para('Section one, page one.', True)
    body += para('Section one, page two.', True)
    body += '<w:p><w:pPr>%s</w:pPr><w:r><w:t>Section one, page three.</w:t></w:r></w:p>' % sect(
        [('first', 'rId11'), ('default', 'rId12')])
    # Section 2: pages 4-6.
    body += para('Section two, page four.', True)
    body += para('Section two, page five.', True)
    body += para('Section two, page six.')
    body += sect([('default', 'rId13'), ('even', 'rId14')], last=True)
    document = (DECL + '<w:document xmlns:w="%s" xmlns:r="%s"><w:body>%s</w:body></w:document>' % (W, R, body))
    settings = DECL + '<w:settings xmlns:w="%s"><w:evenAndOddHeaders/></w:settings>' % W
    rels = DECL + '<Relationships xmlns="%s">' % PKG
    rels += ('<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
             'settings" Target="settings.xml"/>')
    for n in range(len(HEADERS)):
        rels += ('<Relationship Id="rId%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                 'relationships/header" Target="header%d.xml"/>' % (11 + n, n + 1))
    rels += '</Relationships>'
    types = (DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.'
             'wordprocessingml.document.main+xml"/>'
             '<Override PartName="/word/settings.xml" ContentType="application/vnd.openxmlformats-officedocument.'
             'wordprocessingml.settings+xml"/>')
    for n in range(len(HEADERS)):
        types += ('<Override PartName="/word/header%d.xml" ContentType="application/vnd.openxmlformats-'
                  'officedocument.wordprocessingml.header+xml"/>' % (n + 1))
    types += '</Types>'
    package_rels = (DECL + '<Relationships xmlns="%s"><Relationship Id="rId1" Type="http://schemas.openxmlformats.'
                    'org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
                    '</Relationships>' % PKG)
    parts = [('[Content_Types].xml', types), ('_rels/.rels', package_rels), ('word/document.xml', document),
             ('word/_rels/document.xml.rels', rels), ('word/settings.xml', settings)]
    for n, text in enumerate(HEADERS):
        parts.append(('word/header%d.xml' % (n + 1),
                      DECL + '<w:hdr xmlns:w="%s">%s</w:hdr>' % (W, para(text))))
    with zipfile.ZipFile(OUT, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, text in parts:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, text.encode('utf-8'))


if __name__ == '__main__':
    main()
