#!/usr/bin/env bash
# Remakes reading_order.txt: how the peers read the PDFs that `brivel-cli
# convert` makes of the documents here (poppler's pdftotext, plain, -raw
# in the content stream's order and -layout, MuPDF's `mutool draw -F
# txt`), and the structure tree that qpdf finds in them. Each reading is a
# list of the text's non-empty lines, with
# runs of ASCII spaces made one and the ends trimmed (-layout spaces words
# by their widths); the structure is each element's type with its
# marked-content count, nested elements in brackets.
#
# Usage: make_order_readings.sh path/to/brivel-cli
set -euo pipefail
cli=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lines() { tr -d '\f' | sed -e 's/  */ /g' -e 's/^ //' -e 's/ $//' | grep -v '^$' || true; }
{
  echo "# How the peers read the PDFs of the documents here: remade by make_order_readings.sh."
  for doc in "$here"/*.json; do
    name=$(basename "$doc" .json)
    pdf="$work/$name.pdf"
    "$cli" convert "$doc" "$pdf" >/dev/null 2>&1
    echo "[$name]"
    pdftotext "$pdf" - | lines | sed 's/^/pdftotext: /'
    pdftotext -raw "$pdf" - | lines | sed 's/^/raw: /'
    pdftotext -layout "$pdf" - | lines | sed 's/^/layout: /'
    mutool draw -q -F txt -o - "$pdf" 2>/dev/null | lines | sed 's/^/mutool: /'
    qpdf --json --json-key=qpdf "$pdf" | python3 -c '
import json, sys
objs = json.load(sys.stdin)["qpdf"][1]
def get(ref):
    return objs.get("obj:" + ref, {}).get("value") if isinstance(ref, str) and ref.endswith(" R") else ref
def node(ref):
    o = get(ref)
    if isinstance(o, int) or (isinstance(o, dict) and "/MCID" in o):
        return None
    if not isinstance(o, dict):
        return None
    kids = get(o.get("/K", []))
    kids = kids if isinstance(kids, list) else [kids]
    marks = sum(1 for k in kids if isinstance(get(k), int) or (isinstance(get(k), dict) and "/MCID" in get(k)))
    inner = [n for n in (node(k) for k in kids) if n]
    s = "%s:%d" % (o.get("/S", "?").lstrip("/"), marks)
    return s + ("[" + " ".join(inner) + "]" if inner else "")
trailer = objs["trailer"]["value"]
root = get(get(trailer["/Root"])["/StructTreeRoot"])
kids = get(root["/K"])
kids = kids if isinstance(kids, list) else [kids]
print("structure: " + " ".join(n for n in (node(k) for k in kids) if n))
'
  done
} >"$here/reading_order.txt"
