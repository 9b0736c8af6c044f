#pragma once
// A stand-in for Zotero on 127.0.0.1 at a free port: it accepts one
// connection, keeps the first frame (the command) as raw bytes, then plays
// its steps: raw bytes to send, each optionally followed by waiting for one
// reply frame, which it keeps whole. When the steps are done it closes, or,
// when made to hold, stays silent with the connection open until released.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace brivel::zotero::test {

inline std::string be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 8) & 0xFF),
          static_cast<char>(v & 0xFF)};
}

/// A frame's bytes.
inline std::string frame(uint32_t id, std::string_view payload) {
  return be32(id) + be32(static_cast<uint32_t>(payload.size())) + std::string(payload);
}

struct Step {
  std::string send;
  /// Wait for one reply frame after sending.
  bool reply = true;
};

inline Step call(uint32_t id, std::string_view payload) { return Step{frame(id, payload), true}; }
inline Step raw(std::string bytes) { return Step{std::move(bytes), false}; }

class FakePeer {
 public:
  /// `hold`: after the steps, keep the connection open and silent until
  /// `release` (an event, where a time would be outlasted on a busy machine).
  explicit FakePeer(std::vector<Step> steps, bool hold = false) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listener, 1);
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this, steps = std::move(steps), hold] { play(steps, hold); });
  }
  ~FakePeer() {
    release();
    if (m_thread.joinable()) m_thread.join();
    ::close(m_listener);
  }
  FakePeer(const FakePeer&) = delete;
  FakePeer& operator=(const FakePeer&) = delete;

  uint16_t port() const { return m_port; }
  /// Lets a holding peer close its connection.
  void release() {
    std::lock_guard lock(m_mutex);
    m_released = true;
    m_changed.notify_all();
  }
  /// Waits for the peer to finish; then `command` and `replies` are final.
  void join() {
    if (m_thread.joinable()) m_thread.join();
  }

  /// The first frame the client sent, header included.
  std::string command;
  /// Every reply, as (id, payload).
  std::vector<std::pair<uint32_t, std::string>> replies;

 private:
  static bool read_exact(int fd, char* out, size_t size) {
    size_t have = 0;
    while (have < size) {
      const ssize_t got = ::recv(fd, out + have, size - have, 0);
      if (got <= 0) return false;
      have += static_cast<size_t>(got);
    }
    return true;
  }
  static std::optional<std::pair<uint32_t, std::string>> read_frame(int fd) {
    unsigned char head[8];
    if (!read_exact(fd, reinterpret_cast<char*>(head), 8)) return std::nullopt;
    const uint32_t id = (uint32_t{head[0]} << 24) | (uint32_t{head[1]} << 16) | (uint32_t{head[2]} << 8) | head[3];
    const uint32_t length = (uint32_t{head[4]} << 24) | (uint32_t{head[5]} << 16) | (uint32_t{head[6]} << 8) | head[7];
    std::string payload(length, '\0');
    if (!read_exact(fd, payload.data(), length)) return std::nullopt;
    return std::pair(id, std::move(payload));
  }
  static void send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(sent));
    }
  }

  void play(const std::vector<Step>& steps, bool hold) {
    const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    if (auto first = read_frame(fd)) command = frame(first->first, first->second);
    for (const Step& step : steps) {
      send_all(fd, step.send);
      if (!step.reply) continue;
      auto reply = read_frame(fd);
      if (!reply) break;
      replies.push_back(std::move(*reply));
    }
    if (hold) {
      std::unique_lock lock(m_mutex);
      m_changed.wait(lock, [&] { return m_released; });
    }
    ::close(fd);
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_released = false;
  int m_listener = -1;
  uint16_t m_port = 0;
  std::thread m_thread;
};

}  // namespace brivel::zotero::test
