#!/usr/bin/env bash
# WordArt text effects through brivel-cli: the fixture's runs read to the
# values in expected.json (a glow in accent2 without a theme is E97132, the
# gradient's first stop FF0000 + lumMod 75000 + lumOff 25000 is FF4040);
# JSON -> DOCX -> JSON is equal; every written part is well-formed XML; and
# LibreOffice, when installed, converts the written file to PDF.
# Usage: check_wordart.sh BRIVEL_CLI [--peers]   (exit 77: a peer is missing)
set -euo pipefail
cli=$1
peers=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$cli" convert "$here/wordart.docx" "$tmp/a.json" >/dev/null
jq -e --slurpfile want "$here/expected.json" '.body[0].runs[0].props.textEffects == $want[0]' "$tmp/a.json" >/dev/null \
  || fail "text effects differ from expected.json: $(jq -c '.body[0].runs[0].props.textEffects' "$tmp/a.json")"
"$cli" convert "$tmp/a.json" "$tmp/b.docx" 2>"$tmp/warn.txt" >/dev/null
if grep -q "text effects" "$tmp/warn.txt"; then fail "save still warns about text effects"; fi
"$cli" convert "$tmp/b.docx" "$tmp/b.json" >/dev/null
jq -S '.body' "$tmp/a.json" >"$tmp/a.body"
jq -S '.body' "$tmp/b.json" >"$tmp/b.body"
diff -u "$tmp/a.body" "$tmp/b.body" || fail "JSON -> DOCX -> JSON changed the body"

if [ "$peers" != "--peers" ]; then echo "ok"; exit 0; fi
command -v xmllint >/dev/null || { echo "skip: xmllint is missing"; exit 77; }
command -v soffice >/dev/null || { echo "skip: soffice is missing"; exit 77; }
mkdir "$tmp/parts"
(cd "$tmp/parts" && python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(".")' "$tmp/b.docx")
while IFS= read -r -d '' part; do
  xmllint --noout "$part" || fail "xmllint rejects ${part#$tmp/parts/}"
done < <(find "$tmp/parts" -type f \( -name '*.xml' -o -name '*.rels' \) -print0)
soffice --headless -env:UserInstallation="file://$tmp/lo" --convert-to pdf --outdir "$tmp" "$tmp/b.docx" >/dev/null 2>&1 \
  || fail "LibreOffice did not convert the written file"
[ -s "$tmp/b.pdf" ] || fail "LibreOffice wrote no PDF"
echo "ok"
