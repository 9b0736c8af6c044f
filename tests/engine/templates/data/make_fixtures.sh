#!/usr/bin/env bash
# Remakes the peer-made fixtures of this folder:
#   house.dotx     LibreOffice's template of python-docx's house-source.docx
#                  (a custom paragraph style "House Quote": Normal, bold, 13 pt)
#   in.docx        python-docx: one plain paragraph
#   a11y.docx      python-docx: the accessibility problems check_cli.py expects
#   commented.docx pandoc, from commented.md: two comments and an author
# Needs python3-docx, soffice and pandoc.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/make_house.py" "$work"
soffice --headless "-env:UserInstallation=file://$work/lo-profile" --convert-to dotx --outdir "$work" \
  "$work/house-source.docx" >/dev/null
cp "$work/house-source.dotx" "$here/house.dotx"
cp "$work/in.docx" "$work/a11y.docx" "$here/"
pandoc "$here/commented.md" -o "$here/commented.docx"
