#!/usr/bin/env bash
# Regenerates peers.txt: what LibreOffice (through pdftotext -bbox and qpdf)
# and pandoc make of each original fidelity fixture, for check.py --peers to
# compare the converted files with. Needs soffice, pdftotext, qpdf, pandoc.
set -euo pipefail
cd "$(dirname "$0")"
{
  echo "# fixture kind values...: written by regen_peers.sh from the original fixtures"
  for name in emoji page-borders cell-margins grid-before; do
    python3 peers.py "$name.docx" | sed "s/^/$name /"
  done
} > peers.txt
