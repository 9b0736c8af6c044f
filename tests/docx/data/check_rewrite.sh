#!/usr/bin/env bash
# A Word-like package rewritten by brivel-cli keeps its text: the w:t text of
# the main part, taken out independently (unzip and xmllint), and the text
# brivel-cli reads, are the same before and after `convert in.docx out.docx`,
# and the new package passes unzip's own test.
# Usage: check_rewrite.sh path/to/brivel-cli
set -euo pipefail
cli=${1:?brivel-cli path}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

wt() { unzip -p "$1" word/document.xml | xmllint --xpath "//*[local-name()='t']/text()" - 2>/dev/null || true; }

status=0
for name in stories tables; do
  src=$here/$name.docx
  out=$work/$name.docx
  "$cli" convert "$src" "$out" >/dev/null 2>&1
  unzip -tq "$out" >/dev/null
  unzip -p "$out" word/document.xml | xmllint --noout -
  if [ "$(wt "$src")" != "$(wt "$out")" ]; then echo "differs: w:t text of $name"; status=1; fi
  if [ "$("$cli" text "$src")" != "$("$cli" text "$out")" ]; then echo "differs: brivel-cli text of $name"; status=1; fi
  [ $status -eq 0 ] && echo "same: $name"
done
exit $status
