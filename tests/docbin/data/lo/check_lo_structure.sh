#!/usr/bin/env bash
# LibreOffice's DOC of a structured document (make_fixtures.py) through
# brivel-cli: pandoc must find in our DOCX of it the headings, list items
# and kinds, table cells, links, bold and italic texts and footnote texts
# it finds in LibreOffice's own DOCX of the same DOC (structure.lo.summary);
# `inspect` shows the PAGE field with its result, the nested bookmarks in
# order, the footnote part with its text and a table block; mended.doc
# keeps its CJK list label and drops its script link. Skips (77) without
# pandoc.
set -euo pipefail
cli="$1"
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail=0

"$cli" convert "$here/structure.doc" "$tmp/ours.docx" 2> "$tmp/convert.err"
inspect="$("$cli" inspect "$here/structure.doc" 2>/dev/null)"

flat="$(tr -d ' \n' <<< "$inspect")"
for want in '"instr":"PAGE","locked":false,"result":"1","type":"field"' \
            '"kind":"footnote","text":"Thefirstfootnotetext."' '"type":"table"'; do
  if ! grep -qF "$want" <<< "$flat"; then
    echo "FAIL: inspect structure.doc lacks $want"
    fail=1
  fi
done
# The nested bookmarks in order: outer opens, inner opens and closes, outer closes.
order="$(grep -oE '"name":"(outer|inner)","type":"bookmark(Start|End)"' <<< "$flat" |
         sed -E 's/"name":"([a-z]+)","type":"(bookmark[A-Za-z]+)"/\2 \1/' | tr '\n' ',')"
if [ "$order" != "bookmarkStart outer,bookmarkStart inner,bookmarkEnd inner,bookmarkEnd outer," ]; then
  echo "FAIL: inspect structure.doc: bookmarks in the order $order"
  fail=1
fi

# A list labelled in CJK text keeps its label text, and a link to a script
# keeps only its text, said on stderr.
"$cli" convert "$here/mended.doc" "$tmp/mended.json" 2> "$tmp/mended.err"
if ! grep -qF '"text": "第%1章"' "$tmp/mended.json"; then
  echo "FAIL: mended.doc: the CJK list label text is not kept"
  fail=1
fi
if grep -q 'javascript' "$tmp/mended.json" || ! grep -q '"link": "http://example.com/"' "$tmp/mended.json"; then
  echo "FAIL: mended.doc: the script link is kept or the safe link is lost"
  fail=1
fi
if ! grep -q "1 link to an unsafe target kept as plain text" "$tmp/mended.err"; then
  echo "FAIL: mended.doc: the unlinked script link is not reported"
  fail=1
fi

if ! command -v pandoc > /dev/null; then
  echo "SKIP: pandoc is missing; the DOCX comparison is not run"
  [ "$fail" = 0 ] && exit 77
  exit 1
fi
pandoc -f docx -t json "$tmp/ours.docx" | python3 "$here/pandoc_summary.py" > "$tmp/ours.summary"
if ! diff -u "$here/structure.lo.summary" "$tmp/ours.summary"; then
  echo "FAIL: structure.doc: pandoc finds in our DOCX other structure than in LibreOffice's"
  fail=1
fi

[ "$fail" = 0 ] && echo "ok: LibreOffice's structured DOC reads with its lists, table, links, notes, fields and bookmarks"
exit "$fail"
