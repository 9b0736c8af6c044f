#!/usr/bin/env bash
# Kept objects through `brivel-cli convert in.docx out.docx`: the chart part
# of the LibreOffice-made fixture comes back byte for byte; the VML picture,
# the VML text box and the OLE object (its binary part and preview) come
# back with every part (listed with `unzip -l`); every written XML part is
# well-formed (xmllint). With --peers, LibreOffice's own DOCX export of the
# rewritten chart document still carries the chart's values.
# Usage: check_kept.sh BRIVEL_CLI [--peers]   (exit 77: a peer is missing)
set -euo pipefail
cli=$1
peers=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
command -v unzip >/dev/null || { echo "skip: unzip is missing"; exit 77; }
command -v xmllint >/dev/null || { echo "skip: xmllint is missing"; exit 77; }

# name: the parts that must come back unchanged, as "before=after" when the
# copy is renamed (the OLE preview and the model's own picture of it are
# the same bytes, written once under the preview's name)
declare -A parts=(
  [chart]="word/charts/chart1.xml"
  [vml-picture]="word/media/logo.png"
  [vml-textbox]=""
  [ole-object]="word/media/image1.png word/embeddings/oleObject1.bin"
)
for name in "${!parts[@]}"; do
  "$cli" convert "$here/$name.docx" "$tmp/$name.docx" 2>"$tmp/$name.err" >/dev/null || fail "$name: convert failed"
  if grep -qi "kept part\|embedded" "$tmp/$name.err"; then fail "$name: $(cat "$tmp/$name.err")"; fi
  unzip -l "$tmp/$name.docx" >"$tmp/$name.list"
  for pair in ${parts[$name]}; do
    before=${pair%%=*}
    after=${pair#*=}
    grep -q " $after\$" "$tmp/$name.list" || fail "$name: $after is missing from the output"
    cmp -s <(unzip -p "$here/$name.docx" "$before") <(unzip -p "$tmp/$name.docx" "$after") || fail "$name: $after changed"
  done
  mkdir "$tmp/$name.parts"
  (cd "$tmp/$name.parts" && unzip -q "$tmp/$name.docx")
  while IFS= read -r -d '' xml; do
    xmllint --noout "$xml" || fail "$name: xmllint rejects ${xml#$tmp/$name.parts/}"
  done < <(find "$tmp/$name.parts" -type f \( -name '*.xml' -o -name '*.rels' \) -print0)
done
grep -q "<o:OLEObject" "$tmp/ole-object.parts/word/document.xml" || fail "ole-object: the object markup is gone"
grep -q "<w:txbxContent>" "$tmp/vml-textbox.parts/word/document.xml" || fail "vml-textbox: the text box is gone"

if [ "$peers" != "--peers" ]; then echo "ok"; exit 0; fi
command -v soffice >/dev/null || { echo "skip: soffice is missing"; exit 77; }
mkdir "$tmp/lo"
cp "$tmp/chart.docx" "$tmp/lo/rewritten.docx"
soffice --headless -env:UserInstallation="file://$tmp/lo-profile" --convert-to docx:"MS Word 2007 XML" \
  --outdir "$tmp/lo/out" "$tmp/lo/rewritten.docx" >/dev/null 2>&1 || fail "LibreOffice did not convert the rewritten file"
values=$(unzip -p "$tmp/lo/out/rewritten.docx" 'word/charts/chart*.xml' | grep -o '<c:v>[^<]*</c:v>' | tr -d '\n')
for v in Q1 Q2 Q3 Q4 17 42 29 63; do
  case "$values" in *"<c:v>$v</c:v>"*) ;; *) fail "LibreOffice's export lost the value $v: $values" ;; esac
done
echo "ok"
