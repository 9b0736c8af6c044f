#!/bin/sh
# Remakes handbook_pen_values.json from python-docx, pdftotext and
# LibreOffice. Usage: make_handbook_pen_values.sh BRIVEL_CLI
set -eu
here=$(dirname "$0")
exec python3 "$here/check_handbook_pen.py" "$1" "$here/../../../../examples/handbook.docx" --write
