#!/usr/bin/python3
"""tall_line_between.docx: tall_line_bordered.docx (a bordered paragraph
holding a shape as tall as the page's body; it and tall_character_bordered
.docx, one 1638 pt character below a border, are the files the fault was
found with) with a paragraph "before" it and one "after" it. make_expected.sh
records LibreOffice's reading.

    /usr/bin/python3 make_tall.py   (in this folder)
"""
import zipfile

with zipfile.ZipFile('tall_line_bordered.docx') as src, \
        zipfile.ZipFile('tall_line_between.docx', 'w', zipfile.ZIP_DEFLATED) as out:
    for info in src.infolist():
        data = src.read(info.filename)
        if info.filename == 'word/document.xml':
            xml = data.decode()
            xml = xml.replace('<w:body>', '<w:body><w:p><w:r><w:t>before</w:t></w:r></w:p>', 1)
            xml = xml.replace('<w:sectPr>', '<w:p><w:r><w:t>after</w:t></w:r></w:p><w:sectPr>', 1)
            data = xml.encode()
        out.writestr(info, data)
