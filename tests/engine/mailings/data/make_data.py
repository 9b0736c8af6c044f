#!/usr/bin/env python3
"""Writes the mail-merge test fixtures beside this script.

Usage: make_data.py [BRIVEL_CLI], or make_data.py --read FILE.docx (python-docx's
reading of one file as JSON, for the tests).

three.xlsx: a workbook of three sheets (North, South, East), each with the
header Name, City, made with openpyxl (python3-openpyxl).
letter.csv: a semicolon list with a quoted cell holding the delimiter, a
doubled quote and CRLF line ends; csv_rows.json: python's csv reading of it.
With the program's path, peers.json: what pandoc and python-docx read in
the merged letters, the label sheet and the envelope the program writes
(the same steps peers_test.cpp takes).
"""

import csv
import json
import os
import subprocess
import sys
import tempfile

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))


def workbook():
    book = openpyxl.Workbook()
    sheets = {
        "North": [["Name", "City"], ["Ann", "Oslo"], ["Bo", "Bergen"]],
        "South": [["Name", "City"], ["Sam", "Leeds"]],
        "East": [["Name", "City"], ["Kai", "Riga"], ["Lu", "Turku"]],
    }
    first = True
    for name, rows in sheets.items():
        sheet = book.active if first else book.create_sheet()
        sheet.title = name
        first = False
        for row in rows:
            sheet.append(row)
    book.save(os.path.join(HERE, "three.xlsx"))


def letter_list():
    path = os.path.join(HERE, "letter.csv")
    with open(path, "wb") as out:
        out.write(b'Name;City;Amount\r\n"Bo; Jr.";Oslo;150\r\nAnn Lee;"Ber""lin";50\r\nCy;Rome;100\r\n')
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f, delimiter=";"))
    with open(os.path.join(HERE, "csv_rows.json"), "w", encoding="utf-8") as out:
        json.dump(rows, out, ensure_ascii=False, indent=1)
        out.write("\n")


LABEL_LIST = ("FirstName,LastName,Address,City,State,PostalCode\n"
              "Ann,Lee,1 Main St,Springfield,IL,62701\nBo,Ray,2 Oak Ave,Shelbyville,IL,62565")

LETTER_STEPS = [
    'mailings.recipients={"path": "%s"}',
    'text.insert={"text": "Dear "}',
    'mailings.insertField={"field": "Name"}',
    'text.insert={"text": " of "}',
    'mailings.insertField={"field": "City"}',
    'text.insert={"text": ": "}',
    'mailings.rules={"rule": "IF", "field": "Amount", "value": "100", "then": "exact", "else": "other"}',
    'mailings.finish={"path": "m.docx"}',
]


def run(cli, folder, steps, save=None):
    command = [cli, "run"]
    for step in steps:
        command += ["--cmd", step]
    if save:
        command += ["--save", save]
    subprocess.run(command, cwd=folder, check=True, capture_output=True)


def docx_reading(path):
    import docx  # python3-docx

    d = docx.Document(path)
    section = d.sections[0]
    out = {
        "page": [section.page_width.pt, section.page_height.pt],
        "landscape": section.orientation == 1,
        "margins": [section.left_margin.pt, section.right_margin.pt, section.top_margin.pt, section.bottom_margin.pt],
        "pageBreaks": sum(r._r.xml.count('w:type="page"') for p in d.paragraphs for r in p.runs),
    }
    if d.tables:
        t = d.tables[0]
        out["grid"] = [c.w.pt for c in t._tbl.tblGrid.gridCol_lst]
        out["rows"] = [[r.height.pt, int(r.height_rule)] for r in t.rows]
        out["firstRow"] = [c.text for c in t.rows[0].cells]
    return out


def pandoc_paragraphs(path):
    text = subprocess.run(["pandoc", "-t", "plain", "--wrap=none", path], check=True, capture_output=True,
                          text=True).stdout
    return [p.strip() for p in text.split("\n\n") if p.strip()]


def peers(cli):
    with tempfile.TemporaryDirectory() as folder:
        steps = list(LETTER_STEPS)
        steps[0] = steps[0] % os.path.join(HERE, "letter.csv")
        run(cli, folder, steps)
        letters = os.path.join(folder, "m.docx")
        labels = os.path.join(folder, "labels.docx")
        run(cli, folder, ['mailings.recipients=%s' % json.dumps({"csv": LABEL_LIST}), "mailings.labels={}"],
            save=labels)
        envelope = os.path.join(folder, "envelope.docx")
        run(cli, folder, ['mailings.envelopes={"size": " dl "}'], save=envelope)
        readings = {
            "letters": {"pandoc": pandoc_paragraphs(letters), "docx": docx_reading(letters)},
            "labels": docx_reading(labels),
            "envelope": docx_reading(envelope),
        }
    with open(os.path.join(HERE, "peers.json"), "w", encoding="utf-8") as out:
        json.dump(readings, out, ensure_ascii=False, indent=1)
        out.write("\n")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--read":
        # What the tests compare live: python-docx's reading of one file.
        print(json.dumps(docx_reading(sys.argv[2])))
        sys.exit(0)
    workbook()
    letter_list()
    if len(sys.argv) > 1:
        peers(os.path.abspath(sys.argv[1]))
