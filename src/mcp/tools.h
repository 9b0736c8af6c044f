#pragma once
// The MCP tools: the fixed list of sixteen tools that "tools/list" gives,
// and the translation of one "tools/call" into calls of the back end and a
// tool result.
//
// Eight tools run engine commands through the back-end method
// "engine.execute"; the others call back-end methods directly. Every
// failure, a missing argument, an unknown tool or a back end's error, is a
// tool result marked as an error, never a JSON-RPC error: the assistant
// reads it and tries again. Missing or mistyped arguments never fail by
// themselves: defaults are sent and the command judges them.

#include "json/value.h"
#include "mcp/backend.h"

#include <string>
#include <string_view>
#include <vector>

namespace brivel::mcp {

/// The outcome of one tool call.
struct ToolResult {
  /// Content items: {"type": "text", "text": …} or {"type": "image",
  /// "data": Base64 PNG, "mimeType": "image/png"}.
  std::vector<json::Value> content;
  bool is_error = false;

  /// One text item with `text`; an error.
  static ToolResult error(std::string text);
  /// One text item with `value` as indented JSON.
  static ToolResult json(const json::Value& value);
  /// An image item with the Base64 PNG, then a text item with the
  /// picture's facts as compact JSON.
  static ToolResult image(std::string png_base64, const json::Value& facts);

  /// {"content": [...], "isError": …}: the "tools/call" result.
  json::Value to_value() const;
};

/// The sixteen tool descriptions, in their fixed order; the same for every
/// back end.
const json::Value& tool_definitions();

/// Runs the tool `name` with its arguments (the call's "arguments", null
/// when absent) on `backend`.
ToolResult call_tool(Backend& backend, std::string_view name, const json::Value& arguments);

}  // namespace brivel::mcp
