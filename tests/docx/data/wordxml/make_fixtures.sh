#!/usr/bin/env bash
# Remakes the Word XML fixtures and the values the peers give for them:
#   sample.docx   by LibreOffice from sample.fodt (a list, a table, a
#                 footnote, a comment, a header, a footer, a picture and
#                 four user-defined properties of different types)
#   sample.xml    by LibreOffice from sample.docx ("MS Word 2003 XML")
#   sample.txt    LibreOffice's text of sample.docx
#   sample.pandoc pandoc's plain text of sample.docx
# Usage: make_fixtures.sh   (needs soffice and pandoc)
set -euo pipefail
# The user-defined properties of a flat ODT as "name type value" lines (no
# type is a string). AppVersion is left out: LibreOffice takes it from the
# extended properties, which are not custom properties.
user_props() {
  grep -o '<meta:user-defined[^<]*</meta:user-defined>' "$1" |
    sed -E 's/<meta:user-defined meta:name="([^"]*)"( meta:value-type="([^"]*)")?>(.*)<\/meta:user-defined>/\1 \3 \4/; s/^([^ ]*)  /\1 string /' |
    grep -v '^AppVersion '
}
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
profile=$(mktemp -d)
out=$(mktemp -d)
trap 'rm -rf "$profile" "$out"' EXIT
lo() { soffice -env:UserInstallation=file://"$profile" --headless "$@" >/dev/null 2>&1; }
lo --convert-to docx --outdir "$out" sample.fodt
cp "$out/sample.docx" sample.docx
lo --convert-to 'xml:MS Word 2003 XML' --outdir "$out" sample.docx
cp "$out/sample.xml" sample.xml
lo --convert-to 'txt:Text (encoded):UTF8' --outdir "$out" sample.docx
cp "$out/sample.txt" sample.txt
pandoc -t plain sample.docx >sample.pandoc
# The user-defined properties as LibreOffice lists them in its flat ODT export.
lo --convert-to fodt --outdir "$out" sample.docx
user_props "$out/sample.fodt" >sample.props
# Hyperlinks, which LibreOffice writes as a run nested in a run:
#   links.xml     by LibreOffice ("MS Word 2003 XML") from pandoc's ODT of
#                 two paragraphs with a link each
#   links.txt     LibreOffice's text of links.xml
printf 'Before [LINKTEXT](https://example.com/x) after.\n\nSecond paragraph with a [second link](https://example.org/) here.\n' >"$out/links.md"
pandoc "$out/links.md" -o "$out/links.odt"
lo --convert-to 'xml:MS Word 2003 XML' --outdir "$out" "$out/links.odt"
cp "$out/links.xml" links.xml
mkdir "$out/txt"
lo --convert-to 'txt:Text (encoded):UTF8' --outdir "$out/txt" links.xml
cp "$out/txt/links.txt" links.txt
