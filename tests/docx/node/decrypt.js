// Decrypts password-protected Word packages with npm's officecrypto-tool, an
// independent implementation of the agile encryption our writer uses.
// Usage: node decrypt.js PASSWORD ENCRYPTED PLAIN [ENCRYPTED PLAIN ...]
// Writes each decrypted package to its PLAIN path; exit 1 with the peer's
// message on the first file it cannot decrypt.
'use strict';
const fs = require('fs');
const officeCrypto = require('officecrypto-tool');

(async () => {
  const [password, ...paths] = process.argv.slice(2);
  if (!password || paths.length === 0 || paths.length % 2 !== 0) {
    console.error('usage: node decrypt.js PASSWORD ENCRYPTED PLAIN [ENCRYPTED PLAIN ...]');
    process.exit(2);
  }
  for (let k = 0; k < paths.length; k += 2) {
    const input = fs.readFileSync(paths[k]);
    if (!officeCrypto.isEncrypted(input)) throw new Error(`${paths[k]}: officecrypto-tool sees no encryption`);
    const output = await officeCrypto.decrypt(input, {password});
    fs.writeFileSync(paths[k + 1], output);
  }
})().catch((e) => {
  console.error(`officecrypto-tool: ${e && e.message ? e.message : e}`);
  process.exit(1);
});
