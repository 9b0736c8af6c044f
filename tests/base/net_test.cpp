// The TCP layer: reading address texts, whole writes and line reads over a
// loopback pair, idle checks, and who owns the socket at the other end.
#include "base/net.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace brivel::net {
namespace {

TEST(NetAddress, Ports) {
  const struct {
    std::string_view text;
    std::optional<uint16_t> port;
  } cases[] = {
      {"7981", 7981}, {"+7981", 7981}, {"0", 0},   {"65535", 65535}, {"007", 7},
      {"65536", {}},  {"99999", {}},   {"-1", {}}, {"++1", {}},      {"", {}},
      {"+", {}},      {" 1", {}},      {"1 ", {}}, {"0x10", {}},     {"123456789012345678901", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_port(c.text), c.port) << c.text;
}

TEST(NetAddress, LiteralsAndLoopback) {
  const struct {
    std::string_view text;
    std::optional<std::string> parsed;  // to_string of the socket address
    bool loopback;
  } cases[] = {
      {"127.0.0.1:7981", "127.0.0.1:7981", true},
      {"127.200.1.1:+80", "127.200.1.1:80", true},
      {"128.0.0.1:80", "128.0.0.1:80", false},
      {"[::1]:7981", "[::1]:7981", true},
      {"[::ffff:127.0.0.2]:1", "[::ffff:127.0.0.2]:1", true},
      {"[::ffff:10.0.0.2]:1", "[::ffff:10.0.0.2]:1", false},
      {"[::2]:1", "[::2]:1", false},
      {"[fe80::1%3]:80", "[fe80::1%3]:80", false},
      {"[fe80::1%eth0]:80", std::nullopt, false},
      {"::1:7981", std::nullopt, false},
      {"[127.0.0.1]:80", std::nullopt, false},
      {"127.1:80", std::nullopt, false},
      {"localhost:80", std::nullopt, false},
      {"127.0.0.1:99999", std::nullopt, false},
      {"127.0.0.1", std::nullopt, false},
  };
  for (const auto& c : cases) {
    const std::optional<SocketAddress> a = parse_socket_address(c.text);
    ASSERT_EQ(a.has_value(), c.parsed.has_value()) << c.text;
    if (!a) continue;
    EXPECT_EQ(a->to_string(), *c.parsed);
    EXPECT_EQ(is_loopback(*a), c.loopback) << c.text;
  }
  EXPECT_TRUE(parse_ip("::1"));
  EXPECT_FALSE(parse_ip("127.1"));
  EXPECT_FALSE(parse_ip("[::1]"));
}

TEST(NetAddress, ResolveWithoutLookingAnythingUp) {
  EXPECT_EQ(resolve("[::1]:80"),
            (std::vector{SocketAddress::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 80)}));
  // A numeric host that is no literal socket address still goes to the
  // resolver, which reads it without a lookup.
  EXPECT_EQ(resolve("127.1:80"), (std::vector{SocketAddress::v4({127, 0, 0, 1}, 80)}));
  EXPECT_EQ(resolve("[127.0.0.1]:80"), (std::vector{SocketAddress::v4({127, 0, 0, 1}, 80)}));
  EXPECT_EQ(resolve("localhost"), std::unexpected(Error{"invalid socket address", 0}));
  EXPECT_EQ(resolve("localhost:99999"), std::unexpected(Error{"invalid port value", 0}));
  EXPECT_EQ(resolve("localhost:"), std::unexpected(Error{"invalid port value", 0}));
}

// A listener on 127.0.0.1 and one accepted connection to it.
struct Pair {
  Socket client;
  Socket server;

  static Pair make() {
    Socket listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    EXPECT_EQ(::bind(listener.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(listener.fd(), 1), 0);
    EXPECT_EQ(::getsockname(listener.fd(), reinterpret_cast<sockaddr*>(&a), &length), 0);
    auto client = connect(SocketAddress::v4({127, 0, 0, 1}, ntohs(a.sin_port)), std::chrono::milliseconds(800));
    EXPECT_TRUE(client) << client.error().text;
    Socket server(::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC));
    return Pair{std::move(*client), std::move(server)};
  }
};

void send_text(const Socket& s, std::string_view text) { ASSERT_TRUE(write_all(s, text)); }

// Waits, as long as it takes, until the kernel reports `events` on the socket.
void wait_for(const Socket& s, short events) {
  pollfd p{s.fd(), events, 0};
  while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
  ASSERT_NE(p.revents & events, 0);
}

TEST(NetSocket, LinesThroughASecondHandle) {
  Pair pair = Pair::make();
  ASSERT_TRUE(set_no_delay(pair.client));
  ASSERT_TRUE(set_read_timeout(pair.client, std::chrono::milliseconds(200)));
  auto reader_handle = duplicate(pair.client);
  ASSERT_TRUE(reader_handle);
  LineReader reader(std::move(*reader_handle));

  // Lines longer than the buffer, two lines in one write, a last line
  // without its line feed.
  const std::string long_line(LineReader::BUFFER_BYTES * 2 + 5, 'x');
  send_text(pair.server, long_line + "\nb\nc\n");
  std::string line;
  ASSERT_EQ(reader.read_line(line), true);
  EXPECT_EQ(line, long_line + "\n");
  line.clear();
  ASSERT_EQ(reader.read_line(line), true);
  EXPECT_EQ(line, "b\n");
  EXPECT_TRUE(reader.has_buffered());
  line.clear();
  ASSERT_EQ(reader.read_line(line), true);
  EXPECT_EQ(line, "c\n");
  EXPECT_FALSE(reader.has_buffered());

  // Nothing arrives within the read time-out.
  line.clear();
  auto late = reader.read_line(line);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().text, "read timed out");

  EXPECT_EQ(idle_state(pair.client), Idle::Quiet);
  send_text(pair.server, "stray");
  wait_for(pair.client, POLLIN);
  EXPECT_EQ(idle_state(pair.client), Idle::Unread);
  pair.server = Socket();
  wait_for(pair.client, POLLRDHUP);
  EXPECT_EQ(idle_state(pair.client), Idle::Closed);
  line.clear();
  ASSERT_EQ(reader.read_line(line), true);
  EXPECT_EQ(line, "stray");
  line.clear();
  ASSERT_EQ(reader.read_line(line), false);
  EXPECT_EQ(line, "");

  // Writing to a closed connection is an error, not a signal.
  Result<void> wrote;
  for (int i = 0; i < 10 && wrote; ++i) wrote = write_all(pair.client, "more\n");
  EXPECT_FALSE(wrote);
}

TEST(NetSocket, LineLimit) {
  // The limit counts the bytes before the line feed: a line of exactly the
  // limit is read; one byte more fails, also when the line feed never comes.
  const size_t limit = LineReader::BUFFER_BYTES + 10;
  const struct {
    std::string sent;
    bool fits;
  } cases[] = {
      {std::string(limit, 'a') + "\n", true},
      {std::string(limit - 1, 'a') + "\r\n", true},
      {std::string(limit + 1, 'a') + "\n", false},
      {std::string(limit, 'a') + "\r\n", false},
      {std::string(limit * 3, 'a'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent.size());
    Pair pair = Pair::make();
    ASSERT_TRUE(set_read_timeout(pair.client, std::chrono::milliseconds(500)));
    LineReader reader(std::move(pair.client));
    send_text(pair.server, c.sent);
    std::string line;
    auto read = reader.read_line(line, limit);
    if (c.fits) {
      ASSERT_EQ(read, true);
      EXPECT_EQ(line, c.sent);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().code, LineReader::LINE_TOO_LONG);
      EXPECT_EQ(read.error().text, "line longer than " + std::to_string(limit) + " bytes");
      EXPECT_LE(line.capacity(), limit + 1);
    }
  }

  // A peer that never ends its line: the read stops at the limit, having
  // taken little more than the limit off the socket. (The read time-out only
  // ends a read that hangs: the flood never lets the reader wait for long,
  // unless a loaded machine holds its thread back for a while.)
  Pair pair = Pair::make();
  ASSERT_TRUE(set_read_timeout(pair.client, std::chrono::seconds(120)));
  LineReader reader(std::move(pair.client));
  std::atomic<size_t> sent{0};
  std::thread flood([&] {
    const std::string chunk(65536, 'z');
    while (sent < (size_t{1} << 30)) {
      const ssize_t n = ::send(pair.server.fd(), chunk.data(), chunk.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
  });
  std::string line;
  auto read = reader.read_line(line, size_t{1} << 20);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().code, LineReader::LINE_TOO_LONG);
  EXPECT_LE(line.size(), size_t{1} << 20);
  reader = LineReader(Socket());
  flood.join();
  // What the flood got in: the limit, the buffers of the connection, and
  // nothing like the gigabyte it would send to a reader without a limit.
  EXPECT_LT(sent.load(), size_t{64} << 20);
}

TEST(NetSocket, RefusedPort) {
  Socket probe(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  ASSERT_EQ(::bind(probe.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::getsockname(probe.fd(), reinterpret_cast<sockaddr*>(&a), &length), 0);
  probe = Socket();
  auto refused = connect(SocketAddress::v4({127, 0, 0, 1}, ntohs(a.sin_port)), std::chrono::milliseconds(800));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, ECONNREFUSED);
}

TEST(NetPeer, OwnerOfTheOtherEnd) {
  Pair pair = Pair::make();
  auto local = local_address(pair.client);
  auto peer = peer_address(pair.client);
  ASSERT_TRUE(local && peer);
  EXPECT_TRUE(is_loopback(*peer));
  const std::optional<uint32_t> uid = loopback_peer_uid(*local, *peer);
  if (!uid) GTEST_SKIP() << "neither the socket-diagnostics query nor /proc/net/tcp is open to this process";
  EXPECT_EQ(*uid, ::geteuid());
}

TEST(NetPeer, SocketTableLines) {
  // Our end 127.0.0.1:40000 (0x9C40), the app's 127.0.0.1:7981 (0x1F2D);
  // the app's line is the one with its own address first.
  const SocketAddress ours = SocketAddress::v4({127, 0, 0, 1}, 40000);
  const SocketAddress app = SocketAddress::v4({127, 0, 0, 1}, 7981);
  const std::string header =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
  const std::string listener =
      "   0: 0100007F:1F2D 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001 0 1\n";
  const std::string our_line =
      "   1: 0100007F:9C40 0100007F:1F2D 01 00000000:00000000 00:00000000 00000000  1000 0 2\n";
  const std::string app_line =
      "   2: 0100007F:1F2D 0100007F:9C40 01 00000000:00000000 00:00000000 00000000  1002 0 3\n";
  const bool little = htonl(1) != 1;
  if (!little) GTEST_SKIP() << "the table lines are written for a little-endian machine";
  EXPECT_EQ(uid_in_socket_table(header + listener + our_line + app_line, ours, app), 1002u);
  EXPECT_EQ(uid_in_socket_table(header + listener + our_line, ours, app), std::nullopt);
  EXPECT_EQ(uid_in_socket_table(header + app_line, ours, app), 1002u);

  // The IPv6 table, for ::1 and for IPv4-mapped addresses.
  const SocketAddress ours6 = SocketAddress::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 40000);
  const SocketAddress app6 = SocketAddress::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 7981);
  const std::string six =
      "   0: 00000000000000000000000001000000:1F2D 00000000000000000000000001000000:9C40 01 "
      "00000000:00000000 00:00000000 00000000  1003 0 4\n"
      "   1: 0000000000000000FFFF00000100007F:1F2D 0000000000000000FFFF00000100007F:9C40 01 "
      "00000000:00000000 00:00000000 00000000  1004 0 5\n";
  EXPECT_EQ(uid_in_socket_table(header + six, ours6, app6), 1003u);
  EXPECT_EQ(uid_in_socket_table(header + six, ours, app), 1004u);
  EXPECT_EQ(uid_in_socket_table(header + "   0: 0100007F:1F2D 0100007F:9C40 01 x\n", ours, app), std::nullopt);
}

}  // namespace
}  // namespace brivel::net
