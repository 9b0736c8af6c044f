#pragma once
// brivel::zotero: the document side of Zotero's word-processor integration.
//
// How it works
// ------------
// Zotero listens on 127.0.0.1:23116. `client::run_command` (client.h)
// connects, sends one command frame ({"command":…,"templateVersion":1}
// with transaction id 0) and then answers Zotero's calls until Zotero
// answers "Document_complete" or closes the connection. Each call is a
// frame (wire.h: two big-endian 32-bit words, id and length, then a JSON
// payload ["Method", [args…]]); the reply repeats the id and carries the
// compact JSON result or "ERR:" and a message. The client knows nothing
// about documents: it hands every call to a handler, which in brivel-cli is
// `bridge::Bridge::handle` (bridge.h) working on one Session. The bridge
// keeps Zotero's citations as complex fields "ADDIN ZOTERO_…" (fields.h),
// its document preferences in custom properties ZOTERO_PREF_n, turns the
// citation text Zotero sends into paragraphs (rich.h), and takes one undo
// step "Zotero" for the whole transaction.
//
// This header: the frames, the call and reply payloads and ZoteroError,
// the error of everything that touches the connection.

#include "json/value.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::net {
class Socket;
}

namespace brivel::zotero {

class ZoteroError {
 public:
  enum class Kind : uint8_t {
    /// No connection could be made.
    NotRunning,
    /// A socket operation failed; the message is the system's text.
    Io,
    /// The peer broke the framing.
    Protocol,
  };

  static ZoteroError not_running(std::string m) { return ZoteroError(Kind::NotRunning, std::move(m)); }
  static ZoteroError io(std::string m) { return ZoteroError(Kind::Io, std::move(m)); }
  static ZoteroError protocol(std::string m) { return ZoteroError(Kind::Protocol, std::move(m)); }

  Kind kind() const { return m_kind; }
  const std::string& message() const { return m_message; }
  /// "Zotero isn't running (start Zotero and try again): {}",
  /// "connection to Zotero failed: {}" or "unexpected data from Zotero: {}".
  std::string to_string() const;

  friend bool operator==(const ZoteroError&, const ZoteroError&) = default;

 private:
  ZoteroError(Kind kind, std::string message) : m_kind(kind), m_message(std::move(message)) {}
  Kind m_kind;
  std::string m_message;
};

template <typename T>
using Result = std::expected<T, ZoteroError>;

namespace wire {

/// The largest payload either side may send, inclusive: 32 MiB. It bounds
/// what a peer can make us allocate.
inline constexpr uint32_t MAX_PAYLOAD = 33'554'432;
/// The eight bytes in front of every payload.
inline constexpr size_t HEADER_BYTES = 8;

struct Frame {
  uint32_t id = 0;
  std::string payload;

  friend bool operator==(const Frame&, const Frame&) = default;
};

/// The next frame, or nothing when the peer closed cleanly between frames.
/// Fails with Protocol on a header cut short or a length over MAX_PAYLOAD
/// (nothing is allocated then), with Io "failed to fill whole buffer" on a
/// payload cut short and with Io and the system's text on a failed read.
[[nodiscard]] Result<std::optional<Frame>> read_frame(const net::Socket& socket);

/// Sends one frame in one buffer. A payload over MAX_PAYLOAD fails with
/// Protocol "reply too large" and sends nothing.
[[nodiscard]] Result<void> write_frame(const net::Socket& socket, uint32_t id, std::string_view payload);

/// The eight header bytes of a frame.
std::string header(uint32_t id, uint32_t length);

/// One call from Zotero.
struct Call {
  std::string method;
  std::vector<json::Value> args;

  /// A JSON array whose first element is the method name, followed by one
  /// array of arguments or by the arguments themselves. Fails with "not
  /// JSON: {}", "a call must be a JSON array" or "a call must start with the
  /// method name". The JSON reader's depth budget bounds the nesting.
  [[nodiscard]] static std::expected<Call, std::string> parse(std::string_view payload);
};

/// A call's answer: a JSON value, or an error message.
using Reply = std::expected<json::Value, std::string>;

/// The reply payload: compact JSON, or "ERR:" and the message.
std::string encode_reply(const Reply& reply);

/// {"command":"<name>","templateVersion":1}, compact.
std::string command_payload(std::string_view name);

/// Text for a terminal: C0 and C1 control characters and DEL written as
/// \n, \r, \t, \0 or \u{hex}; bytes that are not
/// UTF-8 become U+FFFD. What a peer sends can't move the cursor or change
/// the terminal's state.
std::string printable(std::string_view text);

}  // namespace wire
}  // namespace brivel::zotero
