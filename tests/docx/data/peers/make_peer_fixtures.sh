#!/usr/bin/env bash
# Remakes the peer-made packages and the values the peers give for them:
#   pandoc_tracked.docx  by pandoc from pandoc_tracked.md
#   lo_tracked.docx      by LibreOffice from lo_tracked.fodt
# and for each, NAME.txt (pandoc --track-changes=all -t markdown) and
# NAME.styles (python-docx's style names, peer_styles.py).
# Usage: make_peer_fixtures.sh   (needs pandoc, soffice and Debian's python3 with python-docx)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
pandoc pandoc_tracked.md -o pandoc_tracked.docx
soffice -env:UserInstallation=file://"$profile" --headless --convert-to docx lo_tracked.fodt >/dev/null
for name in pandoc_tracked lo_tracked; do
  pandoc --track-changes=all -t markdown "$name.docx" >"$name.txt"
  /usr/bin/python3 peer_styles.py "$name.docx" >"$name.styles"
done
