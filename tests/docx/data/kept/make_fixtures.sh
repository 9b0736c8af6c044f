#!/bin/sh
# Regenerates the fixtures of kept objects: the hand-made VML packages, and
# a DOCX with a bar chart that LibreOffice makes from chart.fodt (a flat
# ODT with an embedded chart). Run from this folder.
set -e
python3 make_hand.py
out=$(mktemp -d)
soffice -env:UserInstallation=file:///tmp/lo-kept-fixtures-$$ --headless --convert-to docx --outdir "$out" chart.fodt
cp "$out/chart.docx" chart.docx
rm -rf "$out" /tmp/lo-kept-fixtures-$$
