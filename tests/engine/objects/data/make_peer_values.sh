#!/bin/sh
# Remakes doc.json, blue.png and peer_values.json from pandoc and
# LibreOffice. Usage: make_peer_values.sh BRIVEL_CLI
set -eu
exec python3 "$(dirname "$0")/check_styled_objects.py" "$1" --write
