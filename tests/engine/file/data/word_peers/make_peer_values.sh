#!/bin/sh
# Remakes peer_values.json from LibreOffice and python-docx.
# Usage: make_peer_values.sh BRIVEL_CLI
set -eu
exec python3 "$(dirname "$0")/check_word_peers.py" "$1" --write
