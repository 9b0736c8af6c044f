#!/usr/bin/python3
"""Regenerates the peer-written workbooks and the texts each must give.

openpyxl writes people.xlsx and mac1904.xlsx; LibreOffice converts each to
XLSX and ODS ("-lo" files); odfpy writes repeats.ods. expected.json holds,
for every file, the sheet names, rows and field names that sheet_rows must
print. The texts are written here from the values given to the generators,
by the reader's rules (numbers to 15 significant digits, dates year first,
booleans TRUE and FALSE), never taken from our own output.

Needs python3-openpyxl, python3-odf and LibreOffice (libreoffice-calc-nogui).
"""

import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def people(path):
    import openpyxl

    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "People"
    ws.append(["Name", "Born", "Ok", "Sum", "Third", "Big", "Small", "", "Name", " name "])
    ws.append(["Ann", datetime.date(1990, 3, 5), True, 0.1 + 0.2, 1 / 3, 123456789012345680, 1e-10])
    ws["B2"].number_format = "dd/mm/yyyy"
    ws.append(["Bob", datetime.datetime(2024, 3, 5, 14, 30), False, datetime.time(12, 30), -2.5, 1e20, 42])
    ws["B3"].number_format = "[$-409]mmmm d, yyyy h:mm"
    ws["D3"].number_format = "h:mm"
    ws["H4"] = "sparse"
    other = wb.create_sheet("Data sheet")
    other.append(["Key", "Value"])
    other.append(["a", 1.5])
    wb.save(path)


PEOPLE_ROWS = [
    ["Name", "Born", "Ok", "Sum", "Third", "Big", "Small", "", "Name", " name "],
    ["Ann", "1990-03-05", "TRUE", "0.3", "0.333333333333333", "1.23456789012346E17", "1E-10"],
    ["Bob", "2024-03-05 14:30", "FALSE", "12:30", "-2.5", "1E20", "42"],
    ["", "", "", "", "", "", "", "sparse"],
]
PEOPLE_FIELDS = ["Name", "Born", "Ok", "Sum", "Third", "Big", "Small", "Column 8", "Name 2", "name 3"]


def mac1904(path):
    import openpyxl
    from openpyxl.utils.datetime import CALENDAR_MAC_1904

    wb = openpyxl.Workbook()
    wb.epoch = CALENDAR_MAC_1904
    ws = wb.active
    ws.title = "Mac"
    ws.append(["When", "Stamp"])
    ws.append([datetime.date(1990, 3, 5), datetime.datetime(2024, 3, 5, 14, 30)])
    ws["A2"].number_format = "yyyy-mm-dd"
    ws["B2"].number_format = "yyyy-mm-dd hh:mm"
    wb.save(path)


MAC_ROWS = [["When", "Stamp"], ["1990-03-05", "2024-03-05 14:30"]]


def repeats(path):
    from odf.opendocument import OpenDocumentSpreadsheet
    from odf.office import Annotation
    from odf.table import Table, TableCell, TableRow
    from odf.text import P, S

    doc = OpenDocumentSpreadsheet()
    table = Table(name="Repeats")

    def text_cell(text, **attributes):
        cell = TableCell(valuetype="string", **attributes)
        cell.addElement(P(text=text))
        return cell

    header = TableRow()
    for name in ["Word", "Spaced", "Time", "Flag", "Number", "Day"]:
        header.addElement(text_cell(name))
    doc_row = TableRow(numberrowsrepeated=3)
    doc_row.addElement(text_cell("x", numbercolumnsrepeated=2))
    spaced = P(text="a")
    spaced.addElement(S(c=3))
    spaced.addText("b")
    cell = TableCell(valuetype="string")
    cell.addElement(spaced)
    doc_row.addElement(cell)
    doc_row.addElement(TableCell(valuetype="time", timevalue="PT12H30M00S"))
    doc_row.addElement(TableCell(valuetype="boolean", booleanvalue="true"))
    noted = TableCell(valuetype="float", value="0.1")
    note = Annotation()
    note.addElement(P(text="a note"))
    noted.addElement(note)
    noted.addElement(P(text="0.10"))
    doc_row.addElement(noted)
    doc_row.addElement(TableCell(valuetype="date", datevalue="2024-03-05T14:30:00"))
    doc_row.addElement(TableCell(numbercolumnsrepeated=1000))
    blank = TableRow(numberrowsrepeated=2)
    blank.addElement(TableCell(numbercolumnsrepeated=16384))
    last = TableRow()
    last.addElement(TableCell(numbercolumnsrepeated=2))
    last.addElement(TableCell(valuetype="time", timevalue="PT36H05M07.6S"))
    table.addElement(header)
    table.addElement(doc_row)
    table.addElement(blank)
    table.addElement(last)
    doc.spreadsheet.addElement(table)
    doc.save(path)


REPEAT_ROW = ["x", "x", "a   b", "12:30", "TRUE", "0.1", "2024-03-05 14:30"]
REPEATS_ROWS = [["Word", "Spaced", "Time", "Flag", "Number", "Day"]] + [REPEAT_ROW] * 3 + [["", "", "36:05:08"]]


def convert(source, extension, target, profile):
    out = tempfile.mkdtemp()
    try:
        subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + profile, "--convert-to",
                        extension, "--outdir", out, source], check=True, capture_output=True)
        name = os.path.splitext(os.path.basename(source))[0] + "." + extension
        shutil.move(os.path.join(out, name), target)
    finally:
        shutil.rmtree(out, ignore_errors=True)


def expected(sheets, rows, fields=None):
    if fields is None:
        fields = rows[0] if rows else []
    return {"sheets": sheets, "rows": rows, "fields": fields}


def main():
    people(os.path.join(HERE, "people.xlsx"))
    mac1904(os.path.join(HERE, "mac1904.xlsx"))
    repeats(os.path.join(HERE, "repeats.ods"))
    profile = tempfile.mkdtemp(prefix="lo-")
    try:
        for name in ("people", "mac1904"):
            convert(os.path.join(HERE, name + ".xlsx"), "xlsx", os.path.join(HERE, name + "-lo.xlsx"), profile)
            convert(os.path.join(HERE, name + ".xlsx"), "ods", os.path.join(HERE, name + "-lo.ods"), profile)
    finally:
        shutil.rmtree(profile, ignore_errors=True)

    people_sheets = ["People", "Data sheet"]
    people_expected = expected(people_sheets, PEOPLE_ROWS, PEOPLE_FIELDS)
    # LibreOffice's ODS keeps booleans as formulas with float values.
    lo_ods_rows = [list(row) for row in PEOPLE_ROWS]
    lo_ods_rows[1][2] = "1"
    lo_ods_rows[2][2] = "0"
    cases = [
        {"file": "people.xlsx", "expected": people_expected},
        {"file": "people-lo.xlsx", "expected": people_expected},
        {"file": "people-lo.ods", "expected": expected(people_sheets, lo_ods_rows, PEOPLE_FIELDS)},
        {"file": "mac1904.xlsx", "expected": expected(["Mac"], MAC_ROWS)},
        {"file": "mac1904-lo.xlsx", "expected": expected(["Mac"], MAC_ROWS)},
        {"file": "mac1904-lo.ods", "expected": expected(["Mac"], MAC_ROWS)},
        {"file": "repeats.ods", "expected": expected(["Repeats"], REPEATS_ROWS)},
    ]
    # The second sheet, chosen by a spaced name in another case and by position.
    data_sheet = expected(people_sheets, [["Key", "Value"], ["a", "1.5"]])
    for name in ("people.xlsx", "people-lo.xlsx", "people-lo.ods"):
        cases.append({"file": name, "args": ["--name", " DATA SHEET "], "expected": data_sheet})
        cases.append({"file": name, "args": ["--index", "1"], "expected": data_sheet})
        cases.append({"file": name, "args": ["--index", "2"],
                      "error": "the workbook has 2 sheets; there is no sheet 3"})
        cases.append({"file": name, "args": ["--name", "Nobody"], "error": "no sheet named \"Nobody\""})
    with open(os.path.join(HERE, "expected.json"), "w", encoding="utf-8") as f:
        json.dump(cases, f, ensure_ascii=False, indent=1)
        f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
