#!/usr/bin/env bash
# Compares what brivel-cli reads from stories.docx with the w:t text of its
# parts taken out independently (unzip and xmllint), paragraph by paragraph:
# the body against `brivel-cli text`, the headers, footers, notes and
# comments against the parts of `brivel-cli convert ... .json`. Field
# results and note marks are objects in the model, so their text is left out
# on both sides. Usage: check_stories.sh path/to/brivel-cli
set -euo pipefail
cli=${1:?brivel-cli path}
here=$(cd "$(dirname "$0")" && pwd)
docx=$here/stories.docx
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The text of each w:p of a part (or of the w:p under elements named $2), one
# line per paragraph, leaving out field results (between separate and end).
paras() {
  local part=$1 under=${2:-}
  unzip -p "$docx" "$part" > "$work/part.xml"
  local sel="//*[local-name()='p']"
  [ -n "$under" ] && sel="//*[local-name()='$under'][not(@*[local-name()='type'])]//*[local-name()='p']"
  local n
  n=$(xmllint --xpath "count($sel)" "$work/part.xml")
  for ((i = 1; i <= n; i++)); do
    # w:t of runs not inside a field result: a run is in a result when the
    # nearest fldChar before it is a "separate".
    xmllint --xpath "($sel)[$i]//*[local-name()='r'][not(preceding-sibling::*[local-name()='r'][*[local-name()='fldChar']][1]/*[local-name()='fldChar'][@*[local-name()='fldCharType']='separate'])]/*[local-name()='t']/text()" \
      "$work/part.xml" 2>/dev/null | tr -d '\n' || true
    echo
  done
}

fail=0
check() {
  if diff -u "$2" "$3" > "$work/diff"; then echo "same: $1 ($(grep -c . "$2") lines with text)"; else echo "DIFFERENT: $1"; cat "$work/diff"; fail=1; fi
}

paras word/document.xml > "$work/want_body"
"$cli" text "$docx" > "$work/got_body"
check body "$work/want_body" "$work/got_body"

"$cli" convert "$docx" "$work/doc.json" > /dev/null
for entry in "header:word/header1.xml word/header2.xml word/header3.xml" "footer:word/footer1.xml word/footer2.xml" \
            "footnote:word/footnotes.xml:footnote" "endnote:word/endnotes.xml:endnote" "comment:word/comments.xml:comment"; do
  kind=${entry%%:*}
  rest=${entry#*:}
  files=${rest%%:*}
  under=""
  [ "$rest" != "$files" ] && under=${rest#*:}
  : > "$work/want"
  for f in $files; do paras "$f" "$under" >> "$work/want"; done
  python3 - "$work/doc.json" "$kind" > "$work/got" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
parts = sorted(((int(k), v) for k, v in doc["parts"].items() if v["kind"] == sys.argv[2]))
# Headers and footers are made in the order the sections name them; list
# them by part name order instead, as the extraction does.
if sys.argv[2] in ("header", "footer"):
    parts.sort(key=lambda kv: kv[1]["blocks"][0]["text"])
for _, p in parts:
    for b in p["blocks"]:
        print(b.get("text", "").replace("\ufffc", ""))
PY
  if [ "$kind" = header ] || [ "$kind" = footer ]; then sort -o "$work/want" "$work/want"; sort -o "$work/got" "$work/got"; fi
  check "$kind" "$work/want" "$work/got"
done
exit $fail
