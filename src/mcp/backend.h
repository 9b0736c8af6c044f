#pragma once
// Backend: what the MCP server hands every request to. The server never
// touches a document itself; a back end runs the commands and answers the
// queries, either in this process (Headless) or in a running Brivel app.

#include "json/value.h"

#include <expected>
#include <string>
#include <string_view>

namespace brivel::mcp {

/// The MCP layer's error: the text a client or the user sees. `os_error`
/// is the errno of an input or output failure of the server's streams, and
/// 0 for every other failure (a back end's error text, a refused call).
struct Error {
  std::string text;
  int os_error = 0;

  static Error message(std::string text) { return Error{std::move(text), 0}; }

  friend bool operator==(const Error&, const Error&) = default;
};

template <typename T>
using Result = std::expected<T, Error>;

class Backend {
 public:
  virtual ~Backend() = default;

  /// Runs one back-end method with its parameters (taken over). Returns the
  /// method's JSON reply, or the error text that the tools report to the
  /// client as a tool error. Methods are compared as exact byte strings.
  [[nodiscard]] virtual Result<json::Value> call(std::string_view method, json::Value params) = 0;
  /// Whether the back end is an application with a window of its own.
  virtual bool has_ui() const = 0;
  /// One line saying what the back end is, for the handshake's instructions.
  virtual std::string describe() const = 0;
};

}  // namespace brivel::mcp
