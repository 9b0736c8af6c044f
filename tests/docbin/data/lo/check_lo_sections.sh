#!/usr/bin/env bash
# LibreOffice's DOC of two sections (make_pages.py) through brivel-cli:
# `inspect` shows both sections with their sizes and their header and
# footer parts; the DOCX we write from it reads in python3-docx as
# LibreOffice's own DOCX of the same file does (sections.lo.summary: the
# sections with their headers and footers, and the inline picture's bytes); page
# 2 renders wider than tall. The DOCX check is skipped without python3-docx.
set -euo pipefail
cli="$1"
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail=0

"$cli" inspect "$here/sections.doc" > "$tmp/inspect.json" 2> "$tmp/inspect.err"
if ! python3 - "$tmp/inspect.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
parts = {p["id"]: p for p in d["parts"]}
def text(ref):
    return parts[ref]["text"].strip() if ref is not None and ref in parts else None
got = []
for s in d["sections"]:
    p = s["props"]
    got.append((p.get("landscape", False), round(p["pageW"]), round(p["pageH"]),
                text(p.get("headers", {}).get("default")), text(p.get("footers", {}).get("default"))))
want = [(False, 612, 792, "Portrait header", "Portrait footer"),
        (True, 792, 612, "Landscape header", "Landscape footer")]
if got != want:
    print("FAIL: inspect sections.doc: sections", got, "want", want)
    sys.exit(1)
PY
then
  fail=1
fi

"$cli" render "$here/sections.doc" "$tmp/p2.png" --page 2 2> /dev/null
if ! python3 - "$tmp/p2.png" <<'PY'
import struct, sys
head = open(sys.argv[1], "rb").read(24)
w, h = struct.unpack(">II", head[16:24])
if not w > h:
    print("FAIL: page 2 of sections.doc renders %d x %d, not wider than tall" % (w, h))
    sys.exit(1)
PY
then
  fail=1
fi

if /usr/bin/python3 -c 'import docx' 2> /dev/null; then
  "$cli" convert "$here/sections.doc" "$tmp/ours.docx" 2> /dev/null
  /usr/bin/python3 - "$tmp/ours.docx" > "$tmp/ours.summary" <<'PY'
import hashlib
import sys
import docx
d = docx.Document(sys.argv[1])
for s in d.sections:
    print("%s %d x %d | %s | %s" % (
        "landscape" if s.page_width > s.page_height else "portrait", round(s.page_width.pt),
        round(s.page_height.pt), " ".join(p.text for p in s.header.paragraphs).strip(),
        " ".join(p.text for p in s.footer.paragraphs).strip()))
for shape in d.inline_shapes:
    blob = d.part.related_parts[shape._inline.graphic.graphicData.pic.blipFill.blip.embed].blob
    print("inline picture %s" % hashlib.sha256(blob).hexdigest()[:16])
PY
  if ! diff -u "$here/sections.lo.summary" "$tmp/ours.summary"; then
    echo "FAIL: our DOCX of sections.doc differs from LibreOffice's in python3-docx"
    fail=1
  fi
else
  echo "python3-docx missing: the DOCX comparison is skipped"
  [ "$fail" = 0 ] && exit 77
fi

[ "$fail" = 0 ] && echo "ok: sections.doc opens with both sections and their headers and footers"
exit "$fail"
