// Writes what the spreadsheet format peer makes of each case of cases.tsv
// (format code, value) to ssf_values.tsv (code, value, text), the values the
// chart format tests compare with. With --check it compares instead and
// exits 1 on a difference. Run `npm ci` here first.
'use strict';
const fs = require('fs');
const path = require('path');
const SSF = require('ssf');

const here = __dirname;
const lines = fs.readFileSync(path.join(here, 'cases.tsv'), 'utf8').split('\n').filter((l) => l.length > 0);
let out = '';
for (const line of lines) {
  const [code, value] = line.split('\t');
  out += code + '\t' + value + '\t' + SSF.format(code, Number(value)) + '\n';
}
const target = path.join(here, 'ssf_values.tsv');
if (process.argv.includes('--check')) {
  const committed = fs.readFileSync(target, 'utf8');
  if (committed !== out) {
    console.log('FAIL: the peer now gives\n' + out);
    process.exit(1);
  }
  console.log('ok');
} else {
  fs.writeFileSync(target, out);
}
