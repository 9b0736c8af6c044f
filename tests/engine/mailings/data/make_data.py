#!/usr/bin/env python3
"""Writes the mail-merge test fixtures beside this script.

three.xlsx: a workbook of three sheets (North, South, East), each with the
header Name, City, made with openpyxl (python3-openpyxl).
letter.csv: a semicolon list with a quoted cell holding the delimiter, a
doubled quote and CRLF line ends; csv_rows.json: python's csv reading of it.
"""

import csv
import json
import os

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


if __name__ == "__main__":
    workbook()
    letter_list()
