#pragma once
// The MCP server: JSON-RPC 2.0 over a text input and an output stream.
//
// How it works
// ------------
// Each input line is one message or one batch (an array of messages); each
// line that needs an answer gets one compact JSON line back, written and
// flushed before the next line is read. The server answers the handshake
// ("initialize"), "ping", the tool list and tool calls (tools.h), and two
// read-only resources: the active document's structure and the command
// list. Everything it does to or asks of a document goes through its one
// back end (backend.h); it keeps no state of its own between lines.
//
//   line → trim → parse (-32700) → batch? each element : the value → handle
//   handle: not an object (-32600) → "method" a string? request or
//   notification : response from the client or "missing `method`"
//
// Notifications are never answered, whatever their method, and neither are
// responses from the client. A tool that fails is a normal result with
// "isError" true; JSON-RPC errors are only for malformed messages, unknown
// methods and resources. A malformed line never stops the server; only a
// failure to read or write does.

#include "json/value.h"
#include "mcp/backend.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brivel::mcp {

/// The longest input line the server reads; a longer one is answered with a
/// parse error and skipped up to its line feed.
inline constexpr size_t MAX_LINE_BYTES = size_t{64} << 20;

/// The protocol version the server speaks unless the client asks for one of
/// the others it knows.
inline constexpr std::string_view PROTOCOL_VERSION = "2025-06-18";

class Server {
 public:
  explicit Server(std::unique_ptr<Backend> backend);

  /// Reads `in` line by line and answers on `out` until the input ends
  /// (success). Holds the input's lock for the whole run and the output's
  /// for each reply. Fails with the first read or write error, and on a
  /// line that is not valid UTF-8.
  [[nodiscard]] Result<void> serve(std::FILE* in, std::FILE* out);

  /// The reply to one input line (without its line feed), as compact JSON,
  /// or nothing.
  std::optional<std::string> handle_line(std::string_view line);

  /// The reply to one message, or nothing (notifications, responses).
  std::optional<json::Value> handle(const json::Value& message);

  Backend& backend() { return *m_backend; }

 private:
  std::unique_ptr<Backend> m_backend;
};

namespace server {

/// {"jsonrpc": "2.0", "id": id, "error": {"code": code, "message": message}}.
json::Value error(json::Value id, int64_t code, std::string_view message);

/// The "initialize" result for the client's params and a back end's
/// description.
json::Value handshake(const json::Value& params, std::string_view backend_description);

}  // namespace server

}  // namespace brivel::mcp
