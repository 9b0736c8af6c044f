#pragma once
// Forward declarations of the MCP server's types, for headers that only
// pass them by reference.

namespace brivel::mcp {

struct Error;
class Backend;
class Headless;
class Remote;
class Server;
struct ToolResult;

}  // namespace brivel::mcp
