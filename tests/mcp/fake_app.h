#pragma once
// A stand-in for the Brivel app's control channel: a listener on 127.0.0.1
// at a port the system picks, a thread per connection, every line read
// recorded, and each answered by the next step of a script. Built on the
// plain socket calls, not on the code under test.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brivel::test {

class FakeApp {
 public:
  enum class Act : uint8_t {
    Answer,          // write the line and "\n"
    AnswerAndClose,  // the same, then close: the app went away while idle
    CloseAfterRead,  // close without answering
    Silent,          // never answer
    AnswerLate,      // answer once the test says the caller gave up (`release_late`)
    Flood,           // write `line` again and again, never a "\n", until the reader goes
  };
  struct Step {
    Act act = Act::Answer;
    std::string line;
  };
  static Step answer(std::string line) { return {Act::Answer, std::move(line)}; }

  explicit FakeApp(std::vector<Step> script = {}) : m_script(script.begin(), script.end()) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 8) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "the fake app cannot listen";
    }
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { accept_loop(); });
  }

  ~FakeApp() { stop(); }
  FakeApp(const FakeApp&) = delete;
  FakeApp& operator=(const FakeApp&) = delete;

  /// Stops listening and closes every connection.
  void stop() {
    if (m_stopped.exchange(true)) return;
    {
      std::lock_guard lock(m_mutex);
      m_changed.notify_all();
    }
    if (m_acceptor.joinable()) m_acceptor.join();
    ::close(m_listener);
    {
      std::lock_guard lock(m_mutex);
      for (int fd : m_open) ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& t : m_handlers) t.join();
  }

  uint16_t port() const { return m_port; }
  std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }

  void add(Step step) {
    std::lock_guard lock(m_mutex);
    m_script.push_back(std::move(step));
  }

  /// Every line read so far, with its "\n", in order.
  std::vector<std::string> lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
  }
  /// Waits until `n` lines have been read. The limit only ends a test
  /// whose code never sends them; no loaded machine comes near it.
  std::vector<std::string> lines_when(size_t n) const {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::minutes(5), [&] { return m_lines.size() >= n; });
    return m_lines;
  }
  /// Lets the late answers go, now that the caller has stopped waiting
  /// for them (late by an event, not by a time a busy machine may exceed),
  /// and waits until those that were held have been written.
  void release_late() {
    std::unique_lock lock(m_mutex);
    m_late_released = true;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_late_held == 0; });
  }
  size_t connections() const { return m_connections.load(); }
  /// Bytes the floods got into the connection (complete once stopped).
  size_t flooded() const { return m_flooded.load(); }

 private:
  void accept_loop() {
    while (!m_stopped.load()) {
      pollfd p{m_listener, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++m_connections;
      std::lock_guard lock(m_mutex);
      m_open.push_back(fd);
      m_handlers.emplace_back([this, fd] { serve(fd); });
    }
  }

  void serve(int fd) {
    std::string pending;
    char buffer[4096];
    bool open = true;
    while (open) {
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      pending.append(buffer, static_cast<size_t>(got));
      size_t newline;
      while (open && (newline = pending.find('\n')) != std::string::npos) {
        Step step;
        {
          std::lock_guard lock(m_mutex);
          m_lines.push_back(pending.substr(0, newline + 1));
          if (!m_script.empty()) {
            step = std::move(m_script.front());
            m_script.pop_front();
          } else {
            step = answer(R"({"error":"the script has ended"})");
          }
        }
        m_changed.notify_all();
        pending.erase(0, newline + 1);
        switch (step.act) {
          case Act::AnswerLate: {
            std::unique_lock lock(m_mutex);
            ++m_late_held;
            m_changed.wait(lock, [&] { return m_late_released || m_stopped.load(); });
          }
            [[fallthrough]];
          case Act::Answer:
          case Act::AnswerAndClose: {
            const std::string out = step.line + "\n";
            (void)::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
            if (step.act == Act::AnswerLate) {
              std::lock_guard lock(m_mutex);
              --m_late_held;
              m_changed.notify_all();
            }
            if (step.act == Act::AnswerAndClose) open = false;
            break;
          }
          case Act::CloseAfterRead: open = false; break;
          case Act::Flood:
            // Stops when the reader closes, or after a gigabyte at most.
            while (m_flooded.load() < (size_t{1} << 30) && !m_stopped.load()) {
              const ssize_t sent = ::send(fd, step.line.data(), step.line.size(), MSG_NOSIGNAL);
              if (sent <= 0) break;
              m_flooded += static_cast<size_t>(sent);
            }
            open = false;
            break;
          case Act::Silent: break;
        }
      }
    }
    ::shutdown(fd, SHUT_RDWR);
    std::lock_guard lock(m_mutex);
    std::erase(m_open, fd);
    ::close(fd);
  }

  int m_listener = -1;
  uint16_t m_port = 0;
  std::atomic<bool> m_stopped{false};
  std::atomic<size_t> m_connections{0};
  std::atomic<size_t> m_flooded{0};
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  std::deque<Step> m_script;
  bool m_late_released = false;
  size_t m_late_held = 0;
  std::vector<std::string> m_lines;
  std::vector<int> m_open;
  std::vector<std::thread> m_handlers;
  std::thread m_acceptor;
};

/// A port on 127.0.0.1 that was just bound and closed again: nothing
/// listens there.
inline uint16_t closed_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  (void)::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  (void)::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

/// A listener on 127.0.0.1 in a child process that runs as another user
/// (nobody, uid 65534): it accepts one connection and, once that is
/// closed, tells how many bytes it received. Only root can make one.
class OtherUserApp {
 public:
  static constexpr uid_t NOBODY = 65534;

  OtherUserApp() {
    int port_pipe[2];
    int count_pipe[2];
    if (::pipe2(port_pipe, O_CLOEXEC) != 0 || ::pipe2(count_pipe, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "no pipes";
      return;
    }
    m_child = ::fork();
    if (m_child == 0) {
      // Only calls that are safe after a fork from a threaded process.
      if (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0) ::_exit(2);
      const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t length = sizeof address;
      if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0 ||
          ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::_exit(3);
      }
      const uint16_t port = ntohs(address.sin_port);
      if (::write(port_pipe[1], &port, sizeof port) != sizeof port) ::_exit(4);
      const int connection = ::accept(listener, nullptr, nullptr);
      uint64_t received = 0;
      char buffer[256];
      for (ssize_t got; (got = ::recv(connection, buffer, sizeof buffer, 0)) > 0;)
        received += static_cast<uint64_t>(got);
      if (::write(count_pipe[1], &received, sizeof received) != sizeof received) ::_exit(5);
      ::_exit(0);
    }
    ::close(port_pipe[1]);
    ::close(count_pipe[1]);
    m_count_pipe = count_pipe[0];
    if (::read(port_pipe[0], &m_port, sizeof m_port) != sizeof m_port)
      ADD_FAILURE() << "the other user's app did not start";
    ::close(port_pipe[0]);
  }
  ~OtherUserApp() {
    ::close(m_count_pipe);
    if (m_child > 0) {
      ::kill(m_child, SIGKILL);
      ::waitpid(m_child, nullptr, 0);
    }
  }
  OtherUserApp(const OtherUserApp&) = delete;
  OtherUserApp& operator=(const OtherUserApp&) = delete;

  std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }

  /// The bytes the app received, once the connection to it is closed.
  uint64_t received() {
    uint64_t count = UINT64_MAX;
    if (::read(m_count_pipe, &count, sizeof count) != sizeof count) ADD_FAILURE() << "no count from the app";
    return count;
  }

 private:
  pid_t m_child = -1;
  int m_count_pipe = -1;
  uint16_t m_port = 0;
};

}  // namespace brivel::test
