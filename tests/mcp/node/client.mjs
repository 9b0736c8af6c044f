// The reference MCP client (the SDK's own, pinned in package-lock.json)
// against `brivel-cli mcp`: handshake, tool list, a new document changed,
// saved and read back, both resources. Usage: node client.mjs CLI WORKDIR
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import assert from "node:assert/strict";
import path from "node:path";

const [cli, work] = process.argv.slice(2);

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
