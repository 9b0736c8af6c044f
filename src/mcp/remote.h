#pragma once
// Remote: the back end that forwards every call to a running Brivel app over
// its control channel, a TCP connection carrying one compact JSON object per
// line each way.
//
// How it works
// ------------
//   request  {"id":N,"key":"…","method":"…","params":…}   then "\n" apart
//   reply    {"ok":true,"result":…}  or  {"error":"…"}    one line
//
// Each call takes the next id (once per call, never reset). The key goes
// only to an app on this machine: the address as typed must name a
// loopback host and the connected peer must be a loopback address; then,
// before the key is sent, the kernel's socket table tells whose socket
// listens at the other end, and an app run by another user gets nothing.
// The key is looked up again after every connection and kept in a
// SecretText, overwritten whenever the connection is dropped.
//
// A request is sent at most once, because "engine.execute" changes the
// document: before a kept connection is used it is checked without waiting
// for a close by the app or stray bytes, and replaced when it has either;
// a failure while connecting, or while writing a fresh connection's
// request, takes one more attempt; any failure after the request was
// written ends the call. A reply that does not read, or that answers
// another request's id, drops the connection so the next call starts in
// step. An "unauthorized" reply from a peer known to be the user's own is
// answered by one reconnection and the same request again (the key may
// have changed since); from a peer that could not be checked the key is
// not sent twice.

#include "base/net.h"
#include "control_key/secret.h"
#include "json/value.h"
#include "mcp/backend.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brivel::mcp {

/// Who owns the socket at the other end of a loopback connection.
enum class PeerOwner : uint8_t { Same, Other, Unknown };

/// Finds the control key for an address (find_key in the real program).
using KeyFinder = std::function<Result<control_key::SecretText>(std::string_view address)>;
/// Tells who owns the peer's socket, from both ends' addresses.
using PeerCheck = std::function<PeerOwner(const net::SocketAddress& local, const net::SocketAddress& peer)>;

/// The owner of the peer's socket by the kernel's socket table, against
/// this process's effective user.
PeerOwner check_peer_owner(const net::SocketAddress& local, const net::SocketAddress& peer);

/// Whether an address text names a loopback host: a socket address with a
/// loopback IP, or the whole text or the part before its last ":" (without
/// enclosing brackets) a loopback IP or "localhost" in any ASCII case.
bool address_is_loopback(std::string_view address);

struct RemoteOptions {
  net::Resolver resolver;
  KeyFinder find_key;
  PeerCheck check_peer;
  std::chrono::milliseconds connect_timeout{800};
  std::chrono::milliseconds read_timeout{90'000};

  /// The system resolver, find_key over the process's environment and the
  /// kernel's socket table.
  static RemoteOptions standard();
};

class Remote final : public Backend {
 public:
  /// Connects to the app at `address` (kept as typed). Fails with the
  /// connection's error text. When the address is not loopback, logs the
  /// key warning.
  [[nodiscard]] static Result<Remote> connect(std::string address, RemoteOptions options = RemoteOptions::standard());

  Remote(Remote&&) noexcept;
  Remote& operator=(Remote&&) noexcept;
  ~Remote() override;

  /// Nothing on a loopback connection; otherwise why no key is sent.
  std::optional<std::string> key_warning() const;

  [[nodiscard]] Result<json::Value> call(std::string_view method, json::Value params) override;
  bool has_ui() const override { return true; }
  std::string describe() const override;

  const std::string& address() const { return m_address; }
  bool connected() const { return m_connection != nullptr; }
  bool loopback() const { return m_loopback; }

 private:
  struct Connection;

  Remote(std::string address, RemoteOptions options);
  [[nodiscard]] Result<void> reconnect();
  void drop();
  // Whether an exchange sends again a request that the app refused.
  enum class Resend : uint8_t { No, Yes };
  [[nodiscard]] Result<json::Value> exchange(uint64_t id, std::string_view method, const json::Value& params,
                                             Resend resend);
  // The text of a refused key on a loopback connection.
  Error refusal() const;
  // The request line without its "\n", with the cached key on a loopback
  // connection.
  control_key::SecretText request_line(uint64_t id, std::string_view method, const json::Value& params) const;

  std::string m_address;
  RemoteOptions m_options;
  std::unique_ptr<Connection> m_connection;
  control_key::SecretText m_key;
  uint64_t m_next_id = 1;
  bool m_loopback = false;
  PeerOwner m_peer = PeerOwner::Unknown;
};

}  // namespace brivel::mcp
