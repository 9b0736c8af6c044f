#!/usr/bin/env bash
# Peer-made packages rewritten by brivel-cli (`convert in.docx out.docx`)
# read the same in the peers: pandoc's markdown with every tracked change
# shown, python-docx's style names, xmllint on every XML part, and a PDF
# conversion by LibreOffice that ends with exit code 0. The values for the
# original packages are committed (make_peer_fixtures.sh remakes them).
# A missing peer skips its check with a message; exit 77 when all are missing.
# Usage: check_peers.sh path/to/brivel-cli
set -uo pipefail
cli=${1:?brivel-cli path}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../../support/soffice.sh
. "$here/../../../support/soffice.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

have_pandoc=0; command -v pandoc >/dev/null && have_pandoc=1
have_docx=0; [ -x /usr/bin/python3 ] && /usr/bin/python3 -c 'import docx' 2>/dev/null && have_docx=1
have_xmllint=0; command -v xmllint >/dev/null && have_xmllint=1
have_soffice=0; command -v soffice >/dev/null && have_soffice=1
[ $have_pandoc = 1 ] || echo "skipped: pandoc is missing"
[ $have_docx = 1 ] || echo "skipped: python-docx (Debian's /usr/bin/python3) is missing"
[ $have_xmllint = 1 ] || echo "skipped: xmllint is missing"
[ $have_soffice = 1 ] || echo "skipped: soffice is missing"
if [ $((have_pandoc + have_docx + have_xmllint + have_soffice)) = 0 ]; then exit 77; fi

lower() { tr '[:upper:]' '[:lower:]'; }
status=0
fail() { echo "FAIL: $*"; status=1; }

for name in pandoc_tracked lo_tracked; do
  out=$work/$name.docx
  if ! "$cli" convert "$here/$name.docx" "$out" >"$work/$name.log" 2>&1; then
    fail "$name: convert"; cat "$work/$name.log"; continue
  fi
  if [ $have_pandoc = 1 ]; then
    pandoc --track-changes=all -t markdown "$out" >"$work/$name.txt" || fail "$name: pandoc cannot read it"
    diff -u "$here/$name.txt" "$work/$name.txt" || fail "$name: pandoc reads it differently"
  fi
  if [ $have_docx = 1 ]; then
    /usr/bin/python3 "$here/peer_styles.py" "$out" >"$work/$name.styles" || fail "$name: python-docx cannot read it"
    # Built-in names are written in the lower-case form Word uses ("footnote
    # text"), which python-docx shows as stored; a story that ends with a
    # table gets the empty paragraph Word requires after it.
    want=$(tail -n +2 "$here/$name.styles" | lower)
    got=$(tail -n +2 "$work/$name.styles" | lower)
    [ "$want" = "$got" ] || { fail "$name: python-docx reads other style names"; diff <(echo "$want") <(echo "$got"); }
    want_p=$(head -1 "$here/$name.styles")
    got_p=$(head -1 "$work/$name.styles")
    [ "$got_p" = "$want_p" ] || [ "$got_p" = "$want_p | Normal" ] ||
      fail "$name: paragraph styles differ: '$want_p' / '$got_p'"
  fi
  if [ $have_xmllint = 1 ]; then
    mkdir -p "$work/$name"
    (cd "$work/$name" && unzip -oq "$out")
    while IFS= read -r part; do
      xmllint --noout "$part" || fail "$name: xmllint refuses ${part#"$work/"}"
    done < <(find "$work/$name" -type f \( -name '*.xml' -o -name '*.rels' \))
  fi
  if [ $have_soffice = 1 ]; then
    # What fails is our file only where LibreOffice converts the peer's
    # original in the same conditions; otherwise the peer failed, said and skipped.
    if ! soffice_convert pdf "$work/pdf" "$work/lo-profile" "$out" || [ ! -s "$work/pdf/$name.pdf" ]; then
      if soffice_convert pdf "$work/pdf-original" "$work/lo-profile" "$here/$name.docx" &&
         [ -s "$work/pdf-original/$name.pdf" ]; then
        fail "$name: LibreOffice cannot convert it to PDF, though it converts the original"
      else
        echo "skipped: $name: LibreOffice cannot convert the original here either"
      fi
    fi
  fi
  [ $status = 0 ] && echo "same: $name"
done
exit $status
