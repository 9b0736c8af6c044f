/*
 * Carries each call to the app as one JSON line over a TCP connection that is kept between calls
 * and rebuilt on demand. A call takes an id and goes through an exchange, which makes sure of a
 * connection, checks the peer's owner, fetches the key if none is cached, then writes and reads
 * one line. The connection and the key are dropped together, while the loopback flag and the
 * peer's owner describe the latest connection made and decide whether the key may go out.
 */
#include "mcp/remote.h"

#include "base/ascii.h"
#include "base/log.h"
#include "json/reader.h"
#include "json/writer.h"
#include "mcp/key.h"
#include "mcp/server.h"
#include "unicode/unicode.h"

#include <string.h>
#include <unistd.h>

#include <fmt/core.h>

namespace brivel::mcp {

// Both members are descriptors of one socket: the reader owns a duplicate and holds bytes received
// but not yet consumed, so the two must be replaced together.
struct Remote::Connection {
  net::LineReader reader;
  net::Socket writer;
};

namespace {

constexpr std::string_view LOG_TARGET = "brivel_mcp::remote";

bool valid_utf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    const unicode::Decoded d = unicode::decode_utf8(text, pos);
    if (d.cp == unicode::REPLACEMENT_CHARACTER && text.substr(pos, 3) != "\xEF\xBF\xBD") return false;
    pos += d.len;
  }
  return true;
}

bool loopback_ip_text(std::string_view text) {
  const std::optional<net::SocketAddress> ip = net::parse_ip(text);
  return ip && net::is_loopback(*ip);
}

// Appends `text` as a JSON string, escaped as the JSON writer escapes valid
// UTF-8, without a copy outside the secret buffer.
void append_json_string(control_key::SecretText& out, std::string_view text) {
  static const char HEX[] = "0123456789abcdef";
  out.append('"');
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      default:
        if (byte < 0x20) {
          const char escape[] = {'\\', 'u', '0', '0', HEX[byte >> 4], HEX[byte & 15]};
          out.append(std::string_view(escape, sizeof escape));
        } else {
          // Bytes from 0x80 up also land here and pass unchanged, so multi-byte UTF-8 characters
          // stay whole.
          out.append(c);
        }
    }
  }
  out.append('"');
}

Error not_reachable(std::string_view address, std::string_view why) {
  return Error::message(fmt::format("Brivel app at {} is not reachable: {}", address, why));
}

bool is_unauthorized(const json::Value& reply) {
  const json::Value* error = reply.get("error");
  return error && error->is_string() && error->string_value() == "unauthorized";
}

}  // namespace

// Unknown means that the lookup gave no user at all, which callers treat differently from a user
// known to be another.
PeerOwner check_peer_owner(const net::SocketAddress& local, const net::SocketAddress& peer) {
  const std::optional<uint32_t> uid = net::loopback_peer_uid(local, peer);
  if (!uid) return PeerOwner::Unknown;
  return *uid == ::geteuid() ? PeerOwner::Same : PeerOwner::Other;
}

bool address_is_loopback(std::string_view address) {
  if (std::optional<net::SocketAddress> socket = net::parse_socket_address(address)) return net::is_loopback(*socket);
  // The whole text is tried before anything is cut off, because a bare "::1" has colons of its
  // own: cutting at the last one would leave ":" as the host.
  if (loopback_ip_text(address)) return true;
  const size_t colon = address.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string_view host = address.substr(0, colon);
  // "localhost:7981" leaves "localhost" here, and a bracketed host loses its brackets. The length
  // test also keeps front() and back() off an empty host, as in ":7981".
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return loopback_ip_text(host) || ascii::iequals(host, "localhost");
}

RemoteOptions RemoteOptions::standard() {
  RemoteOptions options;
  options.resolver = [](std::string_view address) { return net::resolve(address); };
  options.find_key = [](std::string_view address) {
    return mcp::find_key(address, control_key::Environment::system());
  };
  options.check_peer = &check_peer_owner;
  return options;
}

Remote::Remote(std::string address, RemoteOptions options)
    : m_address(std::move(address)), m_options(std::move(options)) {}

// These are defaulted here rather than in the header because the unique_ptr member needs the
// complete Connection type to destroy it.
Remote::Remote(Remote&&) noexcept = default;
Remote& Remote::operator=(Remote&&) noexcept = default;
Remote::~Remote() = default;

Result<Remote> Remote::connect(std::string address, RemoteOptions options) {
  Remote remote(std::move(address), std::move(options));
  // Connecting at once reports an unreachable app to the caller now, and sets the loopback flag
  // that the warning below depends on.
  if (auto connected = remote.reconnect(); !connected) return std::unexpected(connected.error());
  if (std::optional<std::string> warning = remote.key_warning()) log::warn(LOG_TARGET, *warning);
  return remote;
}

std::optional<std::string> Remote::key_warning() const {
  if (m_loopback) return std::nullopt;
  return fmt::format(
      "{} is not a loopback address, so the control key is not sent (it only goes to 127.0.0.0/8, ::1 and "
      "localhost) and the app refuses requests; reach the app through 127.0.0.1, for example with an SSH tunnel",
      m_address);
}

Error Remote::refusal() const {
  return Error::message(fmt::format(
      "unauthorized: the Brivel app at {} refused the control key (from BRIVEL_CONTROL_KEY or the app's key file)",
      m_address));
}

std::string Remote::describe() const { return fmt::format("connected to the Brivel app at {}", m_address); }

void Remote::drop() {
  // Clearing the key along with the connection forces a new lookup before the next loopback
  // request, so a changed key is picked up.
  m_connection.reset();
  m_key.clear();
}

Result<void> Remote::reconnect() {
  drop();
  auto resolved = m_options.resolver(m_address);
  if (!resolved) return std::unexpected(Error::message(resolved.error().text));
  if (resolved->empty()) return std::unexpected(Error::message(fmt::format("cannot resolve {}", m_address)));

  // Addresses are tried in the resolver's order and the first that connects is used; if none does,
  // the error of the last one tried is reported.
  net::Error last;
  std::optional<net::Socket> socket;
  for (const net::SocketAddress& candidate : *resolved) {
    auto connected = net::connect(candidate, m_options.connect_timeout);
    if (connected) {
      socket = std::move(*connected);
      break;
    }
    last = std::move(connected.error());
  }
  if (!socket) return std::unexpected(Error::message(last.text));

  // Neither option is needed for the exchange to work.
  (void)net::set_no_delay(*socket);
  (void)net::set_read_timeout(*socket, m_options.read_timeout);

  const auto peer = net::peer_address(*socket);
  m_loopback = address_is_loopback(m_address) && peer && net::is_loopback(*peer);
  m_peer = PeerOwner::Unknown;
  if (m_loopback && m_options.check_peer) {
    if (const auto local = net::local_address(*socket)) m_peer = m_options.check_peer(*local, *peer);
  }

  auto reader = net::duplicate(*socket);
  if (!reader) return std::unexpected(Error::message(reader.error().text));
  // The connection is stored as the last step, so every failure above leaves the object
  // disconnected and the next exchange starts over.
  m_connection = std::make_unique<Connection>(Connection{net::LineReader(std::move(*reader)), std::move(*socket)});
  return {};
}

control_key::SecretText Remote::request_line(uint64_t id, std::string_view method, const json::Value& params) const {
  std::string tail = ",\"method\":";
  json::append_escaped(tail, method);
  tail += ",\"params\":";
  tail += params.to_compact();
  tail += '}';
  const std::string head = "{\"id\":" + std::to_string(id);

  control_key::SecretText line;
  // Room for the longest possible line: `,"key":` and two quotes need 9 bytes, and a key byte
  // takes at most 6 when escaped. A 32-byte key thus reserves 10 + 192 = 202 bytes beyond the head
  // and tail.
  line.reserve(head.size() + tail.size() + (m_loopback ? 10 + 6 * m_key.size() : 0));
  line.append(head);
  if (m_loopback) {
    line.append(",\"key\":");
    append_json_string(line, m_key.view());
  }
  line.append(tail);
  return line;
}

// Makes at most two attempts. Only a failed connection, or a failed write on a connection opened
// in the same attempt, reaches the second; every other outcome returns from inside the loop.
Result<json::Value> Remote::exchange(uint64_t id, std::string_view method, const json::Value& params, Resend resend) {
  std::string last_error;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // A kept connection that the app has closed, or that holds bytes nobody
    // asked for, is replaced before anything is written on it.
    if (m_connection &&
        (m_connection->reader.has_buffered() || net::idle_state(m_connection->writer) != net::Idle::Quiet)) {
      drop();
    }
    // Tells a connection opened in this attempt from a kept one, which decides below whether a
    // failed write may be tried again.
    bool fresh = false;
    if (!m_connection) {
      if (auto connected = reconnect(); !connected) {
        last_error = connected.error().text;
        continue;
      }
      fresh = true;
    }
    // The owner is tested before the key is even looked up, and on kept connections too, using the
    // result stored when the connection was made.
    if (m_loopback && m_peer == PeerOwner::Other) {
      drop();
      return std::unexpected(Error::message(
          fmt::format("the Brivel app at {} runs as another user; the control key is not sent to it", m_address)));
    }
    if (resend == Resend::Yes && m_loopback && m_peer != PeerOwner::Same) {
      // The refused key goes a second time only to an app known to be the
      // user's own.
      drop();
      return std::unexpected(refusal());
    }
    // The key is empty after each reconnection and is then reused while the connection lasts. A
    // failed lookup keeps the connection, so the next call simply looks again.
    if (m_loopback && m_key.empty()) {
      auto key = m_options.find_key(m_address);
      if (!key) return std::unexpected(key.error());
      m_key = std::move(*key);
    }

    const control_key::SecretText line = request_line(id, method, params);
    auto written = net::write_all(m_connection->writer, line.view());
    if (written) written = net::write_all(m_connection->writer, "\n");
    if (!written) {
      last_error = written.error().text;
      drop();
      // On a connection made for this request the write fails before the
      // app could act on it. On a kept one the line may have gone out
      // before the failure showed, so it is not sent again.
      if (fresh) continue;
      return std::unexpected(not_reachable(m_address, last_error));
    }

    // From here on the app may have run the request: no second attempt.
    std::string reply;
    // A reply is held to the same bound as the server's own input lines: a
    // peer that never ends its line must not grow this process without end.
    const auto read = m_connection->reader.read_line(reply, MAX_LINE_BYTES);
    if (!read && read.error().code == net::LineReader::LINE_TOO_LONG) {
      drop();
      return std::unexpected(
          Error::message(fmt::format("bad reply from app: the line is longer than {} bytes", MAX_LINE_BYTES)));
    }
    // The read can fail, or succeed with false when the channel ended without a line; both end the
    // call.
    if (!read || !*read) {
      drop();
      return std::unexpected(not_reachable(m_address, read ? "control channel closed" : read.error().text));
    }
    if (!valid_utf8(reply)) {
      drop();
      return std::unexpected(not_reachable(m_address, "the reply is not valid UTF-8"));
    }
    auto value = json::parse(unicode::trim(reply));
    if (!value) {
      drop();
      return std::unexpected(Error::message(fmt::format("bad reply from app: {}", value.error().to_string())));
    }
    if (const json::Value* reply_id = value->get("id"); reply_id && reply_id->is_integer()) {
      // A negative id has no unsigned value and so never matches. A reply with no integer id is
      // accepted as it is.
      if (reply_id->as_u64() != std::optional<uint64_t>(id)) {
        drop();
        return std::unexpected(Error::message(
            fmt::format("bad reply from app: reply to request {} while waiting for {}", reply_id->to_compact(), id)));
      }
    }
    return std::move(*value);
  }
  // Reached only when both attempts failed before a request was fully written; the text is that of
  // the second failure.
  return std::unexpected(not_reachable(m_address, last_error));
}

Result<json::Value> Remote::call(std::string_view method, json::Value params) {
  // The id is taken once per call, so a request repeated after a refusal carries the same number.
  const uint64_t id = m_next_id++;
  auto reply = exchange(id, method, params, Resend::No);
  if (!reply) return std::unexpected(reply.error());
  // The peer's owner read here belongs to the connection that brought this reply, since the
  // exchange may have replaced an older one.
  if (m_loopback && is_unauthorized(*reply) && m_peer == PeerOwner::Same) {
    // The key may have changed since this connection was made: one fresh
    // connection looks it up again. Only an app known to be the user's own
    // is sent the key a second time.
    drop();
    reply = exchange(id, method, params, Resend::Yes);
    if (!reply) return std::unexpected(reply.error());
  }

  const json::Value* ok = reply->get("ok");
  // Success needs the boolean true; an "ok" of another type falls through to the error handling. A
  // successful reply without a "result" gives a default JSON value.
  if (ok && ok->is_bool() && ok->as_bool() == std::optional<bool>(true)) {
    const json::Value* result = reply->get("result");
    return result ? *result : json::Value();
  }
  if (is_unauthorized(*reply)) {
    // A refusal that still stands drops the connection and the refused key, so the next call
    // starts with a fresh lookup. Off loopback no key was sent, and the key warning serves as the
    // explanation.
    drop();
    if (m_loopback) return std::unexpected(refusal());
    return std::unexpected(Error::message(fmt::format("unauthorized: {}", key_warning().value_or(""))));
  }
  if (const json::Value* error = reply->get("error"); error && error->is_string()) {
    return std::unexpected(Error::message(error->string_value()));
  }
  // Left for replies with neither a true "ok" nor an error text, such as an empty object.
  return std::unexpected(Error::message("unknown error"));
}

}  // namespace brivel::mcp
