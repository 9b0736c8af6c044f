// The reference MCP client (the SDK's own, pinned in package-lock.json)
// against `brivel-cli mcp`: handshake, tool list, a new document changed,
// saved and read back, both resources; then an example document opened, the
// caret moved a line down and its first page drawn.
// Usage: node client.mjs CLI WORKDIR HANDBOOK_DOCX
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, writeFileSync } from "node:fs";
import assert from "node:assert/strict";
import path from "node:path";

const [cli, work, handbook] = process.argv.slice(2);

// Remembers the version the client settled on in the handshake.
class Transport extends StdioClientTransport {
  setProtocolVersion(version) {
    this.negotiated = version;
  }
}

const transport = new Transport({ command: cli, args: ["mcp"], cwd: work, stderr: "inherit" });
const client = new Client({ name: "brivel-sdk-check", version: "1.0.0" });
await client.connect(transport);

// The client asks for a newer version than the server knows: the server
// answers with its own, which the client accepts.
assert.equal(transport.negotiated, "2025-06-18");
assert.equal(client.getServerVersion().name, "brivel");

const { tools } = await client.listTools();
assert.deepEqual(tools.map((t) => t.name), [
  "list_commands", "execute", "batch", "new_document", "open_document", "save_document", "type_text",
  "select_text", "get_text", "inspect_document", "render_page", "parity", "screenshot", "click", "key",
  "ui_inspect",
]);

const call = async (name, args) => {
  const result = await client.callTool({ name, arguments: args });
  assert.equal(result.isError, false, `${name}: ${JSON.stringify(result.content)}`);
  return result.content[0].text;
};
const text = "Hello from the MCP SDK";
await call("new_document", {});
await call("execute", { command: "document.setText", params: { text } });
await call("save_document", { path: "out.docx" });
assert.equal(JSON.parse(await call("get_text", {})).text, text);

const document = await client.readResource({ uri: "brivel://document" });
assert.equal(document.contents[0].mimeType, "application/json");
assert.ok(JSON.stringify(JSON.parse(document.contents[0].text)).includes(text));
const commands = await client.readResource({ uri: "brivel://commands" });
assert.ok(JSON.parse(commands.contents[0].text).some((c) => c.id === "document.setText"));

// Page layout behind the server: a move by line and a page picture.
copyFileSync(handbook, path.join(work, "handbook.docx"));
await call("open_document", { path: "handbook.docx" });
const before = JSON.parse(await call("execute", { command: "document.selection" }));
const moved = JSON.parse(await call("execute", { command: "caret.down" }));
assert.notDeepEqual(moved.focus, before.focus, "caret.down moved nothing");
const picture = await client.callTool({ name: "render_page", arguments: { page: 1 } });
assert.equal(picture.isError, false, JSON.stringify(picture.content));
assert.equal(picture.content[0].type, "image");
assert.equal(picture.content[0].mimeType, "image/png");
const facts = JSON.parse(picture.content[1].text);
assert.ok(facts.width > 0 && facts.height > 0 && facts.pages >= 1, picture.content[1].text);
const png = Buffer.from(picture.content[0].data, "base64");
writeFileSync(path.join(work, "page1.png"), png);
console.log(`render_page 1: ${facts.width} by ${facts.height} pixels, ${png.length} bytes, ${facts.pages} pages`);
try {
  console.log(execFileSync("pngcheck", [path.join(work, "page1.png")], { encoding: "utf8" }).trim());
} catch (e) {
  if (e.code !== "ENOENT") throw e;
  console.log("pngcheck is missing: the page picture is not checked by a peer");
}

await client.close();

const saved = path.join(work, "out.docx");
assert.ok(existsSync(saved));
try {
  const plain = execFileSync("pandoc", ["-t", "plain", saved], { encoding: "utf8" });
  assert.equal(plain.trim(), text);
} catch (e) {
  if (e.code !== "ENOENT") throw e;
  console.log("pandoc is missing: the saved file's text is not checked by a peer");
}
console.log("MCP SDK check passed");
