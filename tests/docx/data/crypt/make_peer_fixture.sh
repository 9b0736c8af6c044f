#!/usr/bin/env bash
# Remakes officecrypto.docx: a small Word file written by pandoc and
# encrypted with the password "peer password" by npm's officecrypto-tool
# (agile encryption, as Word writes it). Needs pandoc, node and npm; the
# package is installed into a throwaway folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'Encrypted by another program.\n\nA second paragraph.\n' | pandoc -f markdown -o "$work/plain.docx"
(cd "$work" && npm install --silent officecrypto-tool@0.0.18 >/dev/null)
NODE_PATH="$work/node_modules" node -e '
const fs = require("fs");
const officeCrypto = require("officecrypto-tool");
(async () => {
  const out = await officeCrypto.encrypt(fs.readFileSync(process.argv[1]), {password: "peer password"});
  fs.writeFileSync(process.argv[2], out);
})().catch((e) => { console.error(e); process.exit(1); });
' "$work/plain.docx" "$here/officecrypto.docx"
