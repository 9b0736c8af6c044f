// Renders each LaTeX text of a JSON file with KaTeX (throwing on any error)
// and prints one line per text that KaTeX refuses.
// Usage: node katex_check.js KATEX_DIR INPUT.json
// INPUT: {"macros": [names the system declares], "texts": [LaTeX texts]}
"use strict";
const path = require("path");
const fs = require("fs");
const katex = require(path.join(process.argv[2], "node_modules", "katex"));
const input = JSON.parse(fs.readFileSync(process.argv[3], "utf8"));

// The system's own control words that KaTeX does not know stand for the
// character they name.
const macros = {};
for (const [name, chr] of input.macros) {
  try {
    katex.renderToString("\\" + name, { throwOnError: true, strict: "ignore" });
  } catch (e) {
    macros["\\" + name] = "\\text{" + chr + "}";
  }
}

let failed = 0;
for (const tex of input.texts) {
  try {
    katex.renderToString(tex, { throwOnError: true, strict: "ignore", macros: { ...macros }, displayMode: true });
  } catch (e) {
    failed++;
    console.log(JSON.stringify(tex) + ": " + e.message);
  }
}
process.exit(failed ? 1 : 0);
