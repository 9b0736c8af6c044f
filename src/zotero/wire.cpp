/*
 * Moves length-prefixed frames over a socket and turns their payloads into calls and replies. A
 * call arrives through read_frame and goes to Call::parse; its answer passes through encode_reply
 * into write_frame, which puts the header in front. Nothing is remembered between frames, so the
 * caller must carry the id from the call to its reply. Socket and framing failures become
 * ZoteroError, while a payload that can't be parsed gives a plain string and leaves the stream at
 * a frame boundary.
 */
#include "zotero/wire.h"

#include "base/net.h"
#include "json/reader.h"
#include "unicode/unicode.h"

#include <fmt/core.h>

namespace brivel::zotero {

std::string ZoteroError::to_string() const {
  switch (m_kind) {
    case Kind::NotRunning: return fmt::format("Zotero isn't running (start Zotero and try again): {}", m_message);
    case Kind::Io: return fmt::format("connection to Zotero failed: {}", m_message);
    case Kind::Protocol: return fmt::format("unexpected data from Zotero: {}", m_message);
  }
  return m_message;
}

namespace wire {
namespace {

// Each byte is widened to uint32_t before the shift, because a promoted int shifted by 24 could
// reach the sign bit. The bytes 00 00 01 02 give 258 on any host.
uint32_t be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

void put_be32(std::string& out, uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>((v >> 16) & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}

// Fills `size` bytes; returns how many arrived before the end of the stream.
[[nodiscard]] Result<size_t> fill(const net::Socket& socket, char* buffer, size_t size) {
  size_t have = 0;
  while (have < size) {
    auto got = net::read_some(socket, buffer + have, size - have);
    if (!got) return std::unexpected(ZoteroError::io(got.error().text));
    // A zero read is the end of the stream, not an error: read_frame tells a clean close (0 bytes)
    // from a cut header (1 to 7) by the count.
    if (*got == 0) break;
    have += *got;
  }
  return have;
}

}  // namespace

std::string header(uint32_t id, uint32_t length) {
  std::string out;
  out.reserve(HEADER_BYTES);
  put_be32(out, id);
  put_be32(out, length);
  return out;
}

Result<std::optional<Frame>> read_frame(const net::Socket& socket) {
  unsigned char head[HEADER_BYTES];
  auto got = fill(socket, reinterpret_cast<char*>(head), HEADER_BYTES);
  if (!got) return std::unexpected(got.error());
  if (*got == 0) return std::nullopt;
  if (*got < HEADER_BYTES) return std::unexpected(ZoteroError::protocol("connection closed inside a frame header"));
  Frame frame;
  frame.id = be32(head);
  const uint32_t length = be32(head + 4);
  // The payload stays unread after this error, so a further read_frame would take its bytes for a
  // header.
  if (length > MAX_PAYLOAD) {
    return std::unexpected(
        ZoteroError::protocol(fmt::format("frame of {} bytes is over the {}-byte limit", length, MAX_PAYLOAD)));
  }
  frame.payload.resize(length);
  auto body = fill(socket, frame.payload.data(), length);
  if (!body) return std::unexpected(body.error());
  if (*body < length) return std::unexpected(ZoteroError::io("failed to fill whole buffer"));
  return frame;
}

Result<void> write_frame(const net::Socket& socket, uint32_t id, std::string_view payload) {
  // This check also keeps the cast to uint32_t below from losing bits.
  if (payload.size() > MAX_PAYLOAD) return std::unexpected(ZoteroError::protocol("reply too large"));
  std::string buffer = header(id, static_cast<uint32_t>(payload.size()));
  buffer.append(payload);
  if (auto sent = net::write_all(socket, buffer); !sent) return std::unexpected(ZoteroError::io(sent.error().text));
  return {};
}

std::expected<Call, std::string> Call::parse(std::string_view payload) {
  auto value = json::parse(payload);
  if (!value) return std::unexpected(fmt::format("not JSON: {}", value.error().to_string()));
  json::Array* items = value->as_array();
  if (!items) return std::unexpected(std::string("a call must be a JSON array"));
  if (items->empty() || !(*items)[0].is_string()) {
    return std::unexpected(std::string("a call must start with the method name"));
  }
  Call call;
  call.method = std::move(*(*items)[0].as_string());
  // ["M", [1, 2]] and ["M", 1, 2] both give the arguments 1 and 2. A lone array is taken as the
  // argument list, so passing one array as an argument needs [[1, 2]].
  if (items->size() == 2 && (*items)[1].is_array()) {
    call.args = std::move(*(*items)[1].as_array());
  } else {
    // The list holds at least the name here, so the subtraction can't wrap; ["M"] gives no
    // arguments.
    call.args.reserve(items->size() - 1);
    for (size_t i = 1; i < items->size(); ++i) call.args.push_back(std::move((*items)[i]));
  }
  return call;
}

std::string encode_reply(const Reply& reply) {
  if (!reply) return "ERR:" + reply.error();
  return reply->to_compact();
}

std::string command_payload(std::string_view name) {
  return json::Value::object({{"command", json::Value(name)}, {"templateVersion", json::Value(1)}}).to_compact();
}

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const unicode::Decoded d = unicode::decode_utf8(text, pos);
    pos += d.len;
    const char32_t cp = d.cp;
    switch (cp) {
      case U'\n': out += "\\n"; continue;
      case U'\r': out += "\\r"; continue;
      case U'\t': out += "\\t"; continue;
      case 0: out += "\\0"; continue;
      default: break;
    }
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      out += fmt::format("\\u{{{:x}}}", static_cast<uint32_t>(cp));
      continue;
    }
    unicode::append_utf8(out, cp);
  }
  return out;
}

}  // namespace wire
}  // namespace brivel::zotero
