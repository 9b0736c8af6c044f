#!/usr/bin/env bash
# Word 97-2003 files written by LibreOffice (make_fixtures.py) through
# brivel-cli: `text` gives the words of LibreOffice's own text export of
# each file (its list labels aside: plain text shows none),
# `inspect` shows the bold and italic runs and the heading styles, and a
# copy without an extension opens by its content.
set -euo pipefail
cli="$1"
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail=0

words() { tr -s ' \t\r\n' '\n\n\n\n' | sed '/^$/d'; }

for name in handbook formatted; do
  "$cli" text "$here/$name.doc" > "$tmp/$name.ours" 2> "$tmp/$name.err"
  # LibreOffice's export starts with a byte-order mark and writes list
  # labels ("•", "1.") before the items' text.
  sed -e '1s/^\xEF\xBB\xBF//' -E -e 's/^[[:space:]]*(•|◦|▪|[0-9]+[.)])[[:space:]]+//' "$here/$name.lo.txt" | words > "$tmp/$name.theirs"
  words < "$tmp/$name.ours" > "$tmp/$name.ours.words"
  if ! diff -u "$tmp/$name.theirs" "$tmp/$name.ours.words" > "$tmp/$name.diff"; then
    echo "FAIL: $name.doc: the words differ from LibreOffice's text export:"
    head -20 "$tmp/$name.diff"
    fail=1
  fi
done

inspect="$("$cli" inspect "$here/formatted.doc" 2>/dev/null)"
for want in '"bold": true' '"italic": true' '"style": "Heading 1"' '"style": "Heading 2"' '"style": "Heading 3"' \
            '"underline": "double"' '"highlight": "yellow"' '"font": "Courier New"' '"size": 20.0' '"align": "center"'; do
  if ! grep -qF "$want" <<< "$inspect"; then
    echo "FAIL: inspect formatted.doc lacks $want"
    fail=1
  fi
done

# Opened by its content: a copy without an extension reads the same.
cp "$here/formatted.doc" "$tmp/noext"
if ! "$cli" text "$tmp/noext" 2>/dev/null | cmp -s - "$tmp/formatted.ours"; then
  echo "FAIL: formatted.doc without an extension does not read as the .doc"
  fail=1
fi

# The handbook is read whole (its page setup, headers and footers
# included): nothing is said on stderr. What is not read is: LibreOffice's
# drawings with every blip-store picture said to lie past its stream.
if [ -s "$tmp/handbook.err" ]; then
  echo "FAIL: handbook.doc: warnings although nothing is passed over:"
  cat "$tmp/handbook.err"
  fail=1
fi
"$cli" text "$here/../../../../fuzz/corpus/doc/fbse-fodelay-past-stream.doc" > /dev/null 2> "$tmp/lost.err"
if ! grep -q "fbse-fodelay-past-stream.doc: .* could not be read and were left out" "$tmp/lost.err"; then
  echo "FAIL: fbse-fodelay-past-stream.doc: no warning of the pictures left out"
  cat "$tmp/lost.err"
  fail=1
fi

[ "$fail" = 0 ] && echo "ok: LibreOffice's Word 97-2003 files read with its words and formatting"
exit "$fail"
