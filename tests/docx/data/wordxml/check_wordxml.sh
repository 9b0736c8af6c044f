#!/usr/bin/env bash
# Word XML files through brivel-cli, against what the peers made and read.
#   check_wordxml.sh BRIVEL_CLI          no peer needed
#   check_wordxml.sh BRIVEL_CLI --peers  xmllint, python3, pandoc, soffice
#                                        (exit 77, skipped, when one is missing)
# Without peers: the Word 2003 XML file LibreOffice wrote (sample.xml) reads
# as the DOCX it came from, and its words are the words LibreOffice gave.
# With peers: our Flat OPC output of sample.docx is well-formed; repacked
# into a ZIP it reads in pandoc and LibreOffice as our DOCX output does;
# read back and saved as DOCX it reads in pandoc the same and LibreOffice
# lists its user-defined properties as it did for the original.
set -uo pipefail
# The user-defined properties of a flat ODT as "name type value" lines (no
# type is a string). AppVersion is left out: LibreOffice takes it from the
# extended properties, which are not custom properties.
user_props() {
  grep -o '<meta:user-defined[^<]*</meta:user-defined>' "$1" |
    sed -E 's/<meta:user-defined meta:name="([^"]*)"( meta:value-type="([^"]*)")?>(.*)<\/meta:user-defined>/\1 \3 \4/; s/^([^ ]*)  /\1 string /' |
    grep -v '^AppVersion '
}
cli=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

if [[ "${2:-}" != "--peers" ]]; then
  "$cli" text "$here/sample.xml" >"$work/xml.txt" 2>/dev/null || bad "text sample.xml"
  "$cli" text "$here/sample.docx" >"$work/docx.txt" 2>/dev/null || bad "text sample.docx"
  diff "$work/xml.txt" "$work/docx.txt" >/dev/null || bad "sample.xml and sample.docx give different text"
  words() { tr -c '[:alpha:]' '\n' | grep -v '^$' | sort -u; }
  missing=$(comm -23 <(words <"$work/xml.txt") <(words <"$here/sample.txt"))
  [[ -z "$missing" ]] || bad "words LibreOffice does not have: $missing"
  [[ -s "$work/xml.txt" ]] || bad "no text"
  exit $fail
fi

for peer in xmllint python3 pandoc soffice; do
  if ! command -v "$peer" >/dev/null; then
    echo "skipped: $peer is not installed"
    exit 77
  fi
done
cd "$work"
lo() { soffice -env:UserInstallation=file://"$work/profile" --headless "$@" >/dev/null 2>&1; }
"$cli" convert "$here/sample.docx" ours.docx >/dev/null 2>&1 || bad "convert to docx"
"$cli" convert "$here/sample.docx" flat.xml >/dev/null 2>&1 || bad "convert to xml"
xmllint --noout flat.xml || bad "xmllint refuses our Flat OPC file"
python3 "$here/repack.py" flat.xml repacked.docx || bad "repack"
pandoc -t plain ours.docx >ours.pandoc
pandoc -t plain repacked.docx >repacked.pandoc || bad "pandoc cannot read the repacked file"
diff ours.pandoc repacked.pandoc || bad "pandoc reads the repacked Flat OPC file differently"
"$cli" convert flat.xml back.docx >/dev/null 2>&1 || bad "convert xml to docx"
pandoc -t plain back.docx | diff ours.pandoc - || bad "pandoc reads the DOCX made from Flat OPC differently"
mkdir -p lo && cp repacked.docx ours.docx lo/
lo --convert-to 'txt:Text (encoded):UTF8' --outdir lo lo/repacked.docx lo/ours.docx
[[ -s lo/ours.txt ]] || bad "LibreOffice gave no text"
diff lo/ours.txt lo/repacked.txt || bad "LibreOffice reads the repacked Flat OPC file differently"
lo --convert-to fodt --outdir lo back.docx
user_props lo/back.fodt | diff "$here/sample.props" - ||
  bad "LibreOffice lists other user-defined properties after DOCX, Flat OPC, DOCX"
exit $fail
