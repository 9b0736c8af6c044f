#pragma once
// brivel::net: the TCP client calls that the program's network clients
// share: naming an address, connecting with a time-out, socket options, a
// second handle for a reader, line reads and whole writes, and who owns the
// socket at the other end of a loopback connection.
//
// Each client chooses its own time-outs; nothing here knows what is sent.
// Errors carry the system's own text (strerror, gai_strerror), which
// differs between systems, and the errno where there is one.

#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::net {

struct Error {
  std::string text;
  /// The errno behind the failure, or 0 (resolver and parse failures).
  int code = 0;

  friend bool operator==(const Error&, const Error&) = default;
};

template <typename T>
using Result = std::expected<T, Error>;

/// An IPv4 or IPv6 address with a port.
struct SocketAddress {
  enum class Family : uint8_t { V4, V6 };
  Family family = Family::V4;
  /// The address bytes in network order: the first four for IPv4.
  std::array<uint8_t, 16> ip{};
  uint16_t port = 0;
  /// The IPv6 zone (interface index); 0 for none.
  uint32_t scope_id = 0;

  static SocketAddress v4(std::array<uint8_t, 4> bytes, uint16_t port);
  static SocketAddress v6(const std::array<uint8_t, 16>& bytes, uint16_t port);

  /// "a.b.c.d:port" or "[v6]:port".
  std::string to_string() const;

  friend bool operator==(const SocketAddress&, const SocketAddress&) = default;
};

/// A port number: decimal digits with one optional leading "+", at most
/// 65535. Anything else (a sign, spaces, nothing) is no port.
std::optional<uint16_t> parse_port(std::string_view text);

/// An IP address written plainly: dotted IPv4 of four decimal parts, or
/// IPv6 text (no brackets, no zone). Port 0.
std::optional<SocketAddress> parse_ip(std::string_view text);

/// A socket address written literally: "a.b.c.d:port" or "[v6]:port"
/// (a numeric zone "%n" allowed inside the brackets).
std::optional<SocketAddress> parse_socket_address(std::string_view text);

/// Whether the address is on this machine's loopback: 127.0.0.0/8, ::1, or
/// an IPv4-mapped IPv6 address (::ffff:a.b.c.d) in 127.0.0.0/8.
bool is_loopback(const SocketAddress& address);

/// The addresses an address text names, in the resolver's order: a literal
/// socket address as it is; otherwise the host before the last ":" (with
/// enclosing brackets removed) looked up by the system resolver, with the
/// decimal port after it. Fails on a text without ":" or with no port
/// after it, and with the resolver's own text. The list may be empty.
[[nodiscard]] Result<std::vector<SocketAddress>> resolve(std::string_view address);

/// A resolver: resolve, or one that a test puts in its place.
using Resolver = std::function<Result<std::vector<SocketAddress>>(std::string_view address)>;

/// One open socket handle, closed when dropped.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : m_fd(fd) {}
  ~Socket();
  Socket(Socket&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  int fd() const { return m_fd; }
  bool is_open() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

/// Connects a blocking TCP socket to `address`, waiting at most `timeout`.
[[nodiscard]] Result<Socket> connect(const SocketAddress& address, std::chrono::milliseconds timeout);

/// Switches Nagle's algorithm off.
[[nodiscard]] Result<void> set_no_delay(const Socket& socket);
/// Reads that wait longer than `timeout` fail (see LineReader).
[[nodiscard]] Result<void> set_read_timeout(const Socket& socket, std::chrono::milliseconds timeout);
/// A second handle of the same socket, for a reader beside a writer.
[[nodiscard]] Result<Socket> duplicate(const Socket& socket);
/// The address at the other end, and this end's.
[[nodiscard]] Result<SocketAddress> peer_address(const Socket& socket);
[[nodiscard]] Result<SocketAddress> local_address(const Socket& socket);

/// Writes all of `bytes`. A connection the other end has closed is an
/// error, never a signal that ends the process; a send that takes nothing
/// fails with "failed to write whole buffer".
[[nodiscard]] Result<void> write_all(const Socket& socket, std::string_view bytes);

/// Reads what has arrived, at most `size` bytes into `buffer`, waiting for
/// at least one; 0 at the end of the stream. A read that outlasts the
/// socket's read time-out fails with the system's text for EAGAIN.
[[nodiscard]] Result<size_t> read_some(const Socket& socket, char* buffer, size_t size);

/// What an idle connection holds, asked without waiting.
enum class Idle : uint8_t {
  /// Nothing to read and still open.
  Quiet,
  /// Bytes arrived that nobody asked for.
  Unread,
  /// The other end closed or reset it.
  Closed,
};
Idle idle_state(const Socket& socket);

/// Reads lines through a buffer over one socket handle.
class LineReader {
 public:
  static constexpr size_t BUFFER_BYTES = 8192;

  explicit LineReader(Socket socket);

  /// Appends the next line, its "\n" included, to `line`. Returns false at
  /// the end of the stream before any byte; a last line without "\n" is
  /// returned as it is. A read that outlasts the socket's read time-out
  /// fails with the text "read timed out". A line of more than `limit`
  /// bytes before its "\n" fails with LINE_TOO_LONG as soon as the limit
  /// is passed: the rest of it is not read, and `line` holds no more than
  /// the limit (and a buffer) however much the other end sends.
  [[nodiscard]] Result<bool> read_line(std::string& line, size_t limit = SIZE_MAX);

  /// The error code of a line over the limit.
  static constexpr int LINE_TOO_LONG = EMSGSIZE;

  /// Whether bytes after the last line read wait in the buffer.
  bool has_buffered() const { return m_start < m_end; }
  const Socket& socket() const { return m_socket; }

 private:
  Socket m_socket;
  std::vector<char> m_buffer;
  size_t m_start = 0;
  size_t m_end = 0;
};

/// The user id owning the socket at the other end of a connection between
/// `local` and `peer` on this machine, from the kernel's socket table (the
/// socket-diagnostics query, else /proc/net/tcp and tcp6). Nothing when it
/// cannot be told.
std::optional<uint32_t> loopback_peer_uid(const SocketAddress& local, const SocketAddress& peer);

/// The uid column of the /proc/net/tcp (or tcp6) line whose local address
/// is `peer` and whose remote address is `local`: the socket at the other
/// end of our connection. Nothing when no line matches.
std::optional<uint32_t> uid_in_socket_table(std::string_view table, const SocketAddress& local,
                                            const SocketAddress& peer);

}  // namespace brivel::net
