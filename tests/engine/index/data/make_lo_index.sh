#!/bin/sh
# Regenerates lo_index.txt: the index LibreOffice makes (through
# python3-uno, lo_index.py) from the index marks of animals.docx after our
# Mark All for "cats", "cat" (Cats:Persian) and "dog", a two-column index
# and F9, saved by brivel-cli. BRIVEL_CLI names the program (default: the
# build tree's).
set -eu
cd "$(dirname "$0")"
cli=${BRIVEL_CLI:-../../../../build/apps/brivel-cli/brivel-cli}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$cli" run --file animals.docx \
  --cmd 'references.markEntry={"entry":"Cats","all":true,"text":"cats"}' \
  --cmd 'references.markEntry={"entry":"Cats","subentry":"Persian","all":true,"text":"cat"}' \
  --cmd 'references.markEntry={"entry":"Dogs","all":true,"text":"dog"}' \
  --cmd caret.docEnd --cmd 'references.index={"columns":2}' --cmd 'references.updateFields={}' \
  --save "$tmp/animals.docx"
/usr/bin/python3 lo_index.py "$tmp/animals.docx" > lo_index.txt
