/*
 * Opens TCP connections, moves bytes and lines over them, converts socket addresses between text,
 * SocketAddress and the kernel's form, and finds which user owns the other end of a local
 * connection. Text goes through the parsers or resolve to a SocketAddress, which connect turns
 * into a blocking Socket; the reading and writing functions and LineReader then work on that
 * descriptor. Failures of system calls come back as an Error built from errno, and interrupted
 * polls, reads and sends are retried. The owner lookup asks the kernel over netlink first and
 * falls back to the text tables under /proc/net.
 */
#include "base/net.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brivel::net {
namespace {

// strerror_r (the GNU form, which returns the text): strerror's buffer is
// shared between threads.
Error os_error(int code) {
  // The GNU form may return a constant string and leave the buffer untouched, so the returned
  // pointer is used and not the buffer.
  char buffer[256];
  return Error{::strerror_r(code, buffer, sizeof buffer), code};
}

// Must run straight after the failing call, before anything else can change errno. In a return
// statement it is evaluated before the destructors of local Sockets call close, so that close
// cannot replace the code.
Error last_os_error() { return os_error(errno); }

// The sockaddr form of an address, with its length.
struct RawAddress {
  // sockaddr_storage is large and aligned enough for both families; length records how much of it
  // the chosen family fills, which is what connect must be given.
  sockaddr_storage storage{};
  socklen_t length = 0;

  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// The port is swapped to network order, but the address bytes are already stored in that order and
// are copied as they are. The structures are filled separately and copied in with memcpy, which
// avoids writing to the storage through an unrelated type.
RawAddress to_raw(const SocketAddress& address) {
  RawAddress raw;
  if (address.family == SocketAddress::Family::V4) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(address.port);
    std::memcpy(&in.sin_addr, address.ip.data(), 4);
    std::memcpy(&raw.storage, &in, sizeof in);
    raw.length = sizeof in;
  } else {
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(address.port);
    std::memcpy(&in6.sin6_addr, address.ip.data(), 16);
    in6.sin6_scope_id = address.scope_id;
    std::memcpy(&raw.storage, &in6, sizeof in6);
    raw.length = sizeof in6;
  }
  return raw;
}

// Reverse of to_raw. A family other than IPv4 or IPv6 gives nullopt, which address_of reports as
// EAFNOSUPPORT and resolve skips. The caller must supply as many readable bytes as the family's
// structure needs, since no length is passed to check.
std::optional<SocketAddress> from_raw(const sockaddr* raw) {
  if (raw->sa_family == AF_INET) {
    sockaddr_in in;
    std::memcpy(&in, raw, sizeof in);
    SocketAddress address;
    address.family = SocketAddress::Family::V4;
    std::memcpy(address.ip.data(), &in.sin_addr, 4);
    address.port = ntohs(in.sin_port);
    return address;
  }
  if (raw->sa_family == AF_INET6) {
    sockaddr_in6 in6;
    std::memcpy(&in6, raw, sizeof in6);
    SocketAddress address;
    address.family = SocketAddress::Family::V6;
    std::memcpy(address.ip.data(), &in6.sin6_addr, 16);
    address.port = ntohs(in6.sin6_port);
    address.scope_id = in6.sin6_scope_id;
    return address;
  }
  return std::nullopt;
}

using AddressOf = int (*)(int, sockaddr*, socklen_t*);

// getpeername and getsockname share one signature, so the caller passes the one it wants as
// `query` and the conversion and error handling are written once.
[[nodiscard]] Result<SocketAddress> address_of(const Socket& socket, AddressOf query) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (query(socket.fd(), reinterpret_cast<sockaddr*>(&storage), &length) != 0) return std::unexpected(last_os_error());
  auto address = from_raw(reinterpret_cast<const sockaddr*>(&storage));
  if (!address) return std::unexpected(os_error(EAFNOSUPPORT));
  return *address;
}

// Recognises ::ffff:a.b.c.d, the form an IPv4 connection takes on an IPv6 socket. The IPv4 bytes
// are then ip[12] to ip[15].
bool is_mapped_v4(const SocketAddress& a) {
  static constexpr uint8_t PREFIX[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  return a.family == SocketAddress::Family::V6 && std::memcmp(a.ip.data(), PREFIX, 12) == 0;
}

// ---------------------------------------------------------------- the owner of the peer's socket

// The socket-diagnostics query for the one socket whose source is `peer`
// and destination `local`: the kernel looks it up by these four values
// (an IPv4-mapped pair finds an IPv4 socket too).
std::optional<uint32_t> peer_uid_by_diag(const SocketAddress& local, const SocketAddress& peer) {
  const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return std::nullopt;
  // Socket serves here as an owner of the descriptor, so every return below closes it.
  const Socket owner(fd);

  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.header.nlmsg_seq = 1;
  inet_diag_req_v2& r = message.request;
  // The query describes the socket at the far end, so the peer's address and port are the source
  // and ours the destination. Swapping them would find our own socket and report our own uid.
  r.sdiag_family = peer.family == SocketAddress::Family::V4 ? AF_INET : AF_INET6;
  r.sdiag_protocol = IPPROTO_TCP;
  // All state bits are set so that the socket's TCP state does not rule it out.
  r.idiag_states = ~0u;
  r.id.idiag_sport = htons(peer.port);
  r.id.idiag_dport = htons(local.port);
  const size_t bytes = peer.family == SocketAddress::Family::V4 ? 4 : 16;
  std::memcpy(r.id.idiag_src, peer.ip.data(), bytes);
  std::memcpy(r.id.idiag_dst, local.ip.data(), bytes);
  // The no-cookie value tells the kernel to match on addresses and ports alone, as no cookie is
  // known from an earlier answer.
  r.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  r.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

  // A zero nl_pid, left by the initialiser, addresses the message to the kernel itself.
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) !=
      static_cast<ssize_t>(sizeof message)) {
    return std::nullopt;
  }
  alignas(nlmsghdr) char reply[8192];
  ssize_t got;
  do {
    got = ::recv(fd, reply, sizeof reply, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return std::nullopt;
  size_t left = static_cast<size_t>(got);
  for (auto* h = reinterpret_cast<nlmsghdr*>(reply); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
    if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY) return std::nullopt;  // an error or the end: none found
    // The length must cover the whole inet_diag_msg before it is copied out; a shorter message
    // would make memcpy read past its end.
    if (h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) return std::nullopt;
    inet_diag_msg found;
    std::memcpy(&found, NLMSG_DATA(h), sizeof found);
    // The reply carries ports in network order. An entry with other ports is passed over, so its
    // uid is never taken for the peer's.
    if (ntohs(found.id.idiag_sport) != peer.port || ntohs(found.id.idiag_dport) != local.port) continue;
    return found.idiag_uid;
  }
  return std::nullopt;
}

// One address as the socket tables write it: each 32-bit word of the
// address in the machine's own order, in hexadecimal, then ":" and the port.
std::string table_address(const SocketAddress& a, bool wide) {
  static const char HEX[] = "0123456789ABCDEF";
  std::array<uint8_t, 16> bytes{};
  size_t words = 1;
  if (!wide) {
    if (a.family == SocketAddress::Family::V4) {
      std::memcpy(bytes.data(), a.ip.data(), 4);
    } else {
      // The last four bytes are the IPv4 part only when the address is mapped; uid_in_socket_table
      // ignores narrow text for other IPv6 addresses.
      std::memcpy(bytes.data(), a.ip.data() + 12, 4);
    }
  } else {
    words = 4;
    if (a.family == SocketAddress::Family::V6) {
      bytes = a.ip;
    } else {
      // An IPv4 address is widened to its mapped form, ten zero bytes, two of FF and the four
      // address bytes, so it can be compared with a row of the IPv6 table.
      bytes[10] = bytes[11] = 0xFF;
      std::memcpy(bytes.data() + 12, a.ip.data(), 4);
    }
  }
  std::string out;
  for (size_t w = 0; w < words; ++w) {
    uint32_t word;
    std::memcpy(&word, bytes.data() + 4 * w, 4);
    for (int shift = 28; shift >= 0; shift -= 4) out += HEX[(word >> shift) & 15];
  }
  out += ':';
  for (int shift = 12; shift >= 0; shift -= 4) out += HEX[(a.port >> shift) & 15];
  return out;
}

// Reads until read returns 0 instead of asking for the size first, because files under /proc
// report a size of zero. An error part way discards the text already gathered, so a caller gets
// the whole file or nothing.
std::optional<std::string> read_small_file(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const Socket owner(fd);
  std::string text;
  char chunk[16384];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return text;
    text.append(chunk, static_cast<size_t>(got));
  }
}

// Cuts the next space-separated field off the front of `line`, treating a run of spaces as one
// separator. From "  0: 0100007F:1F90" it returns "0:" and leaves " 0100007F:1F90". When no field
// is left, both the result and `line` are empty, so further calls do no harm. The result points
// into the caller's text and lives no longer than it.
std::string_view next_field(std::string_view& line) {
  const size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    line = {};
    return {};
  }
  line.remove_prefix(start);
  const size_t end = line.find(' ');
  const std::string_view field = line.substr(0, end);
  line.remove_prefix(end == std::string_view::npos ? line.size() : end);
  return field;
}

}  // namespace

// ---------------------------------------------------------------- addresses

SocketAddress SocketAddress::v4(std::array<uint8_t, 4> bytes, uint16_t port) {
  SocketAddress a;
  a.family = Family::V4;
  std::memcpy(a.ip.data(), bytes.data(), 4);
  a.port = port;
  return a;
}

SocketAddress SocketAddress::v6(const std::array<uint8_t, 16>& bytes, uint16_t port) {
  SocketAddress a;
  a.family = Family::V6;
  a.ip = bytes;
  a.port = port;
  return a;
}

// IPv6 is bracketed so the port's colon stands apart from those of the address, as in
// "[fe80::1%2]:80". The scope is written as a number, which parse_socket_address can read back.
std::string SocketAddress::to_string() const {
  char text[INET6_ADDRSTRLEN] = {};
  if (family == Family::V4) {
    ::inet_ntop(AF_INET, ip.data(), text, sizeof text);
    return std::string(text) + ":" + std::to_string(port);
  }
  ::inet_ntop(AF_INET6, ip.data(), text, sizeof text);
  std::string out = "[";
  out += text;
  if (scope_id != 0) out += "%" + std::to_string(scope_id);
  return out + "]:" + std::to_string(port);
}

// Accepts decimal digits with at most one leading '+'; leading zeros are allowed, so "+080" gives
// 80. Empty text, a lone '+' and other characters are refused.
std::optional<uint16_t> parse_port(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
    // Checking after each digit keeps the value at 655359 or less before it is refused, so it
    // cannot wrap. "65536" passes as 6553 and fails on its last digit.
    if (value > UINT16_MAX) return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

// Takes a bare address without port, brackets or zone; the port stays at its default for the
// caller to set. IPv4 is tried first, then IPv6.
std::optional<SocketAddress> parse_ip(std::string_view text) {
  // inet_pton needs a terminated string; no address text is this long.
  if (text.empty() || text.size() >= 64) return std::nullopt;
  const std::string terminated(text);
  SocketAddress a;
  if (::inet_pton(AF_INET, terminated.c_str(), a.ip.data()) == 1) {
    a.family = SocketAddress::Family::V4;
    return a;
  }
  if (::inet_pton(AF_INET6, terminated.c_str(), a.ip.data()) == 1) {
    a.family = SocketAddress::Family::V6;
    return a;
  }
  return std::nullopt;
}

std::optional<SocketAddress> parse_socket_address(std::string_view text) {
  // The last colon separates the port, since an IPv6 host has colons of its own.
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::optional<uint16_t> port = parse_port(text.substr(colon + 1));
  if (!port) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    uint32_t scope = 0;
    // Only a numeric zone counts as a literal: "[fe80::1%2]:80" gives scope 2, while an interface
    // name gives nullopt and leaves resolve to hand the host to getaddrinfo.
    if (const size_t percent = host.find('%'); percent != std::string_view::npos) {
      const std::string_view zone = host.substr(percent + 1);
      if (zone.empty()) return std::nullopt;
      uint64_t value = 0;
      for (char c : zone) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > UINT32_MAX) return std::nullopt;
      }
      scope = static_cast<uint32_t>(value);
      host = host.substr(0, percent);
    }
    std::optional<SocketAddress> ip = parse_ip(host);
    if (!ip || ip->family != SocketAddress::Family::V6) return std::nullopt;
    ip->port = *port;
    ip->scope_id = scope;
    return ip;
  }
  std::optional<SocketAddress> ip = parse_ip(host);
  // An IPv6 address without brackets is refused: in "::1:80" the host would read as ::1, but the
  // text could equally be one address with no port.
  if (!ip || ip->family != SocketAddress::Family::V4) return std::nullopt;
  ip->port = *port;
  return ip;
}

// IPv4 loopback is the whole 127.x.x.x block, tested in either its plain or its mapped form; IPv6
// has the single address ::1.
bool is_loopback(const SocketAddress& a) {
  if (a.family == SocketAddress::Family::V4) return a.ip[0] == 127;
  if (is_mapped_v4(a)) return a.ip[12] == 127;
  static constexpr std::array<uint8_t, 16> ONE = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return a.ip == ONE;
}

Result<std::vector<SocketAddress>> resolve(std::string_view address) {
  // A literal address is returned without a lookup. Anything else, such as "localhost:8080", is
  // split at the last colon and only the host part is looked up.
  if (std::optional<SocketAddress> literal = parse_socket_address(address)) return std::vector{*literal};
  const size_t colon = address.rfind(':');
  if (colon == std::string_view::npos) return std::unexpected(Error{"invalid socket address", 0});
  const std::optional<uint16_t> port = parse_port(address.substr(colon + 1));
  if (!port) return std::unexpected(Error{"invalid port value", 0});
  std::string_view host = address.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string terminated(host);

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type, getaddrinfo may list the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int status = ::getaddrinfo(terminated.c_str(), nullptr, &hints, &found);
  if (status != 0) {
    // EAI_SYSTEM means the real cause is in errno; the other codes have their own texts and are
    // reported with code 0, as they are not errno values.
    if (status == EAI_SYSTEM) return std::unexpected(last_os_error());
    return std::unexpected(Error{::gai_strerror(status), 0});
  }
  std::vector<SocketAddress> out;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (std::optional<SocketAddress> a = from_raw(entry->ai_addr)) {
      // No service was passed to getaddrinfo, so its entries carry no port and the parsed one is
      // put in here.
      a->port = *port;
      out.push_back(*a);
    }
  }
  ::freeaddrinfo(found);
  return out;
}

// ---------------------------------------------------------------- sockets

Socket::~Socket() {
  // A negative descriptor marks a Socket that owns nothing, as one that was moved from does.
  if (m_fd >= 0) ::close(m_fd);
}

// Closes the descriptor held so far before taking the other's, and leaves the other at -1 so that
// just one of them closes it. The self-check keeps a self-move from closing a descriptor that is
// still in use.
Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

Result<Socket> connect(const SocketAddress& address, std::chrono::milliseconds timeout) {
  const RawAddress raw = to_raw(address);
  // The socket starts non-blocking so that connect returns at once with EINPROGRESS and the wait
  // can be bounded by poll.
  Socket socket(::socket(raw.storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket.is_open()) return std::unexpected(last_os_error());
  if (::connect(socket.fd(), raw.get(), raw.length) != 0) {
    if (errno != EINPROGRESS) return std::unexpected(last_os_error());
    // The deadline is fixed once, so a poll interrupted by a signal resumes with the time that
    // remains, not the full timeout. Less than a whole millisecond left counts as timed out.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::unexpected(os_error(ETIMEDOUT));
      pollfd p{socket.fd(), POLLOUT, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return std::unexpected(last_os_error());
      if (ready == 0) return std::unexpected(os_error(ETIMEDOUT));
      break;
    }
    // A writable socket only shows that the attempt has ended. SO_ERROR tells whether it
    // succeeded, and holds the cause, such as a refused connection, if it did not.
    int failure = 0;
    socklen_t length = sizeof failure;
    if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &failure, &length) != 0) {
      return std::unexpected(last_os_error());
    }
    if (failure != 0) return std::unexpected(os_error(failure));
  }
  // Blocking mode is restored because the later reads and sends expect to wait; on a non-blocking
  // socket they would fail with EAGAIN, and the read timeout would have no effect.
  const int flags = ::fcntl(socket.fd(), F_GETFL);
  if (flags < 0 || ::fcntl(socket.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) return std::unexpected(last_os_error());
  return socket;
}

// Turns off Nagle's algorithm, so small writes are not held back to be joined with later ones.
Result<void> set_no_delay(const Socket& socket) {
  const int on = 1;
  if (::setsockopt(socket.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) return std::unexpected(last_os_error());
  return {};
}

Result<void> set_read_timeout(const Socket& socket, std::chrono::milliseconds timeout) {
  timeval tv{};
  // Splits the milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 µs. Zero
  // means no timeout to the kernel, so a read may then wait without end.
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  if (::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return std::unexpected(last_os_error());
  return {};
}

// Both descriptors refer to the same connection, so options such as the read timeout are shared,
// while each Socket closes its own descriptor. The close-on-exec flag is not inherited by a
// duplicate, hence F_DUPFD_CLOEXEC.
Result<Socket> duplicate(const Socket& socket) {
  const int fd = ::fcntl(socket.fd(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(last_os_error());
  return Socket(fd);
}

Result<SocketAddress> peer_address(const Socket& socket) { return address_of(socket, &::getpeername); }

Result<SocketAddress> local_address(const Socket& socket) { return address_of(socket, &::getsockname); }

// Loops because send may accept only part of the bytes. After an error some of them may already
// have gone out, so the whole buffer cannot simply be sent again on this connection.
Result<void> write_all(const Socket& socket, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a SIGPIPE,
    // which by default ends the process.
    const ssize_t sent = ::send(socket.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) return std::unexpected(last_os_error());
    // A send that takes nothing would loop for ever.
    if (sent == 0) return std::unexpected(Error{"failed to write whole buffer", 0});
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return {};
}

// Returns what one recv yields, which may be less than `size`; with a nonzero `size`, 0 means the
// peer has finished sending. An expired read timeout arrives as an error with EAGAIN.
Result<size_t> read_some(const Socket& socket, char* buffer, size_t size) {
  for (;;) {
    const ssize_t got = ::recv(socket.fd(), buffer, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(last_os_error());
    return static_cast<size_t>(got);
  }
}

// Looks at the connection without waiting or consuming bytes. A hang-up takes precedence over
// data, so a peer that sent bytes and then closed its side gives Closed, not Unread; a failing
// poll also counts as Closed.
Idle idle_state(const Socket& socket) {
  pollfd p{socket.fd(), POLLIN | POLLRDHUP, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, 0);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return Idle::Closed;
  if (ready == 0) return Idle::Quiet;
  if ((p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0) return Idle::Closed;
  return Idle::Unread;
}

// The buffer gets its size once, and m_start to m_end marks the bytes received but not yet handed
// out. They carry over between calls, so reading from the same connection elsewhere would miss
// them.
LineReader::LineReader(Socket socket) : m_socket(std::move(socket)), m_buffer(BUFFER_BYTES) {}

namespace {
// Past this a line read under a limit is given the room of the whole limit.
constexpr size_t LONG_LINE_BYTES = size_t{1} << 20;
}  // namespace

// Appends to `line` without clearing it, newline included. Returns true for a line, also for a
// last one that ends without a newline, and false when the stream ends before any byte.
Result<bool> LineReader::read_line(std::string& line, size_t limit) {
  bool any = false;
  size_t taken = 0;
  for (;;) {
    if (m_start < m_end) {
      const char* begin = m_buffer.data() + m_start;
      const void* newline = std::memchr(begin, '\n', m_end - m_start);
      const size_t take =
          newline ? static_cast<size_t>(static_cast<const char*>(newline) - begin) + 1 : m_end - m_start;
      // The newline does not count towards the limit: with a limit of 5, "hello\n" takes 6 bytes
      // but has 5 of content and passes, while "hello!" fails.
      const size_t content = take - (newline ? 1 : 0);
      // `taken` never exceeds `limit`, because each piece is checked before it is added, so the
      // subtraction cannot wrap; adding first could overflow.
      if (content > limit - taken) {
        // The bytes after the limit stay unread; the caller drops the
        // connection, the stream being out of step.
        m_start = m_end = 0;
        return std::unexpected(Error{"line longer than " + std::to_string(limit) + " bytes", LINE_TOO_LONG});
      }
      if (line.capacity() - line.size() < take) {
        // Grow by doubling, but never past what the limit lets in; a long
        // line under a limit gets room for all the limit allows at once:
        // the pages are only touched as they fill, and no chain of copies
        // (each freed block kept by the allocator) doubles the peak.
        size_t wanted = std::max(line.size() + take, 2 * line.capacity());
        if (limit != SIZE_MAX) {
          // The extra 1 is room for the newline. With SIZE_MAX as the limit this sum could wrap to
          // 0, which is why the unlimited case is kept out.
          const size_t most = line.size() + (limit - taken) + 1;
          wanted = wanted > LONG_LINE_BYTES ? most : std::min(wanted, most);
        }
        line.reserve(wanted);
      }
      line.append(begin, take);
      taken += content;
      m_start += take;
      any = true;
      if (newline) return true;
    }
    // Reached only when the buffered bytes are used up, so receiving from the front of the buffer
    // overwrites nothing still needed. A partial line is already saved in `line`.
    m_start = m_end = 0;
    const ssize_t got = ::recv(m_socket.fd(), m_buffer.data(), m_buffer.size(), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return std::unexpected(Error{"read timed out", errno});
    if (got < 0) return std::unexpected(last_os_error());
    if (got == 0) return any;
    m_end = static_cast<size_t>(got);
  }
}

// ---------------------------------------------------------------- the owner of the peer's socket

std::optional<uint32_t> uid_in_socket_table(std::string_view table, const SocketAddress& local,
                                            const SocketAddress& peer) {
  // The first line names the columns: sl, local_address, rem_address, st,
  // tx_queue:rx_queue, tr:tm->when, retrnsmt, uid, … The IPv4 table writes
  // one word per address, the IPv6 table four; an IPv4 connection may sit
  // in either.
  const std::string ours_narrow = table_address(local, false);
  // The rows sought belong to the peer's socket, so the peer's address is expected in the local
  // column and ours in the remote one.
  const std::string theirs_narrow = table_address(peer, false);
  const std::string ours_wide = table_address(local, true);
  const std::string theirs_wide = table_address(peer, true);
  // Narrow text keeps only four bytes of an address, so it is compared only when both ends really
  // are IPv4; otherwise different IPv6 addresses with equal endings could match.
  const bool narrow_possible = (local.family == SocketAddress::Family::V4 || is_mapped_v4(local)) &&
                               (peer.family == SocketAddress::Family::V4 || is_mapped_v4(peer));
  // `pos` is the newline before the next row, so starting at the first one skips the column names.
  // It is advanced before the row is examined, so `continue` moves on; a final newline yields one
  // empty row that matches nothing.
  size_t pos = table.find('\n');
  while (pos != std::string_view::npos && pos < table.size()) {
    const size_t end = table.find('\n', pos + 1);
    std::string_view line =
        table.substr(pos + 1, end == std::string_view::npos ? std::string_view::npos : end - pos - 1);
    pos = end;
    next_field(line);  // sl
    const std::string_view their_side = next_field(line);
    const std::string_view our_side = next_field(line);
    const bool matches = (their_side == theirs_wide && our_side == ours_wide) ||
                         (narrow_possible && their_side == theirs_narrow && our_side == ours_narrow);
    if (!matches) continue;
    for (int skip = 0; skip < 4; ++skip) next_field(line);  // st, queues, timer, retransmits
    const std::string_view uid = next_field(line);
    if (uid.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : uid) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<uint64_t>(c - '0');
      // Checked after each digit, so the 64-bit value cannot wrap and a number too large for a uid
      // gives nullopt instead of being cut to another user's.
      if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
  }
  return std::nullopt;
}

// The tables are read only when the direct query gives no uid, and the IPv6 table only when the
// IPv4 one has no answer. An empty result means the owner is unknown and must not be confused with
// uid 0, which is root.
std::optional<uint32_t> loopback_peer_uid(const SocketAddress& local, const SocketAddress& peer) {
  if (std::optional<uint32_t> uid = peer_uid_by_diag(local, peer)) return uid;
  for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    if (std::optional<std::string> table = read_small_file(path)) {
      if (std::optional<uint32_t> uid = uid_in_socket_table(*table, local, peer)) return uid;
    }
  }
  return std::nullopt;
}

}  // namespace brivel::net
