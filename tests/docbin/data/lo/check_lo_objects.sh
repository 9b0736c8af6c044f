#!/usr/bin/env bash
# LibreOffice's DOC of drawings (make_pages.py: a text box, a filled
# rectangle and a floating PNG, objects.lo.summary holding what
# LibreOffice itself reads back) and of two sections with an inline PNG,
# through `brivel-cli inspect`: the floating picture with its wrapping,
# the rectangle, the text box with its part "Inside the text box", and the
# inline picture; no picture is reported lost.
set -euo pipefail
cli="$1"
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

"$cli" inspect "$here/objects.doc" > "$tmp/objects.json" 2> "$tmp/objects.err"
"$cli" inspect "$here/sections.doc" > "$tmp/sections.json" 2> "$tmp/sections.err"
python3 - "$tmp/objects.json" "$tmp/sections.json" <<'PY'
import json, sys

def objects(doc):
    found = []
    def walk(v):
        if isinstance(v, dict):
            if "objects" in v and isinstance(v["objects"], list):
                found.extend(v["objects"])
            for x in v.values():
                walk(x)
        elif isinstance(v, list):
            for x in v:
                walk(x)
    walk(doc["blocks"])
    return found

def flat(o):
    """The object's fields, whatever tag wraps them."""
    if isinstance(o, dict) and len(o) == 1:
        (k, v), = o.items()
        if isinstance(v, dict):
            return k, v
    return o.get("type", ""), o

fail = False
d = json.load(open(sys.argv[1]))
parts = {p["id"]: p for p in d["parts"]}
kinds = [flat(o) for o in objects(d)]
images = [v for k, v in kinds if "media" in v]
shapes = [v for k, v in kinds if "kind" in v and "media" not in v]
floating = [v for v in images if v.get("float", {}).get("wrap", "inline") != "inline"]
if not floating:
    print("FAIL: objects.doc: no floating picture in", kinds); fail = True
elif floating[0]["float"]["wrap"] != "inFrontOfText":
    print("FAIL: objects.doc: the picture wraps", floating[0]["float"]["wrap"], "not inFrontOfText"); fail = True
rects = [s for s in shapes if s["kind"] == "rectangle" and s.get("fill")]
if not rects:
    print("FAIL: objects.doc: no filled rectangle in", shapes); fail = True
boxes = [s for s in shapes if s["kind"] == "textBox" and s.get("story") is not None]
if not boxes or "Inside the text box" not in parts.get(boxes[0]["story"], {}).get("text", ""):
    print("FAIL: objects.doc: no text box with its part 'Inside the text box':", shapes, d["parts"]); fail = True

s = json.load(open(sys.argv[2]))
inline = [v for k, v in map(flat, objects(s)) if "media" in v]
if len(inline) != 1:
    print("FAIL: sections.doc: inline pictures", inline); fail = True
sys.exit(1 if fail else 0)
PY
for name in objects sections; do
  if grep -q "picture" "$tmp/$name.err"; then
    echo "FAIL: $name.doc: pictures reported lost:"; cat "$tmp/$name.err"; exit 1
  fi
done
echo "ok: LibreOffice's drawings, text box and pictures read"
