#!/bin/sh
# Runs client.mjs against the given brivel-cli in a fresh folder; exit
# code 77 (skipped) without node or without the pinned SDK installed.
# Usage: run.sh CLI WORKDIR HANDBOOK_DOCX
here=$(dirname "$0")
if ! command -v node >/dev/null 2>&1; then
  echo "node is missing: the MCP SDK check is skipped"
  exit 77
fi
if [ ! -d "$here/node_modules/@modelcontextprotocol/sdk" ]; then
  echo "the MCP SDK is not installed (run 'npm ci' in tests/mcp/node): the check is skipped"
  exit 77
fi
rm -rf "$2" && mkdir -p "$2" && exec node "$here/client.mjs" "$1" "$2" "$3"
