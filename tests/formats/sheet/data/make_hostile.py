#!/usr/bin/python3
"""Writes the hostile workbooks of the spreadsheet reader's fuzz corpus
(fuzz/corpus/sheet/) beside copies of the peer-written fixtures: deep
nesting, rows repeated 10^18 times, 5,000 sheets, a 64 MiB shared string,
rows out of order, truncated parts and a truncated package."""

import io
import os
import shutil
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "..", "..", "..", "fuzz", "corpus", "sheet")
NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def package(parts):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts:
            z.writestr(name, data)
    return out.getvalue()


def xlsx(sheet_xml, shared=None, sheets=1):
    listed = "".join('<sheet name="S%d" sheetId="%d" r:id="rId%d"/>' % (i, i + 1, i + 1) for i in range(sheets))
    rels = "".join('<Relationship Id="rId%d" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>' % (i + 1, NS)
                   for i in range(sheets))
    parts = [
        ("_rels/.rels", '<Relationships><Relationship Id="r" Type="%s/officeDocument" Target="xl/workbook.xml"/>'
                        "</Relationships>" % NS),
        ("xl/workbook.xml", '<workbook xmlns:r="%s"><sheets>%s</sheets></workbook>' % (NS, listed)),
        ("xl/worksheets/sheet1.xml", sheet_xml),
    ]
    if shared is not None:
        rels += '<Relationship Id="ss" Type="%s/sharedStrings" Target="sharedStrings.xml"/>' % NS
        parts.append(("xl/sharedStrings.xml", shared))
    parts.append(("xl/_rels/workbook.xml.rels", "<Relationships>%s</Relationships>" % rels))
    return package(parts)


def ods(content):
    return package([("mimetype", "application/vnd.oasis.opendocument.spreadsheet"), ("content.xml", content)])


def sheet_data(rows):
    return "<worksheet><sheetData>%s</sheetData></worksheet>" % rows


def main():
    os.makedirs(CORPUS, exist_ok=True)
    for name in ("people.xlsx", "people-lo.xlsx", "people-lo.ods", "mac1904-lo.xlsx", "repeats.ods"):
        shutil.copy(os.path.join(HERE, "peers", name), os.path.join(CORPUS, name))
    files = {
        "deep-nesting.xlsx": xlsx(sheet_data('<row r="1">' + "<x>" * 100000 + '<c r="A1"><v>1</v></c>' +
                                             "</x>" * 100000 + "</row>")),
        "rows-repeated-1e18.ods": ods('<document-content><body><spreadsheet><table name="T">'
                                      '<table-row number-rows-repeated="1000000000000000000">'
                                      '<table-cell number-columns-repeated="1000000000000000000"><p>r</p>'
                                      "</table-cell></table-row></table></spreadsheet></body></document-content>"),
        "sheets-5000.xlsx": xlsx(sheet_data('<row r="1"><c r="A1"><v>1</v></c></row>'), sheets=5000),
        "shared-string-64mib.xlsx": xlsx(sheet_data('<row r="1"><c r="A1" t="s"><v>0</v></c></row>'),
                                         shared="<sst><si><t>" + "a" * ((64 << 20) - 64) + "</t></si></sst>"),
        "rows-out-of-order.xlsx": xlsx(sheet_data('<row r="9"><c r="C9"><v>9</v></c></row>'
                                                  '<row r="2"><c r="B2"><v>2</v></c></row>'
                                                  '<row r="9"><c r="A9"><v>again</v></c></row>')),
        "truncated-part.xlsx": xlsx(sheet_data('<row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r="A2"><v>')[:-20]),
    }
    whole = xlsx(sheet_data('<row r="1"><c r="A1" t="inlineStr"><is><t>cut</t></is></c></row>'))
    files["truncated-package.xlsx"] = whole[: len(whole) * 2 // 3]
    for name, data in files.items():
        with open(os.path.join(CORPUS, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
