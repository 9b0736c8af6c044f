#pragma once
// ChildProcess: a program started with its standard input on a pipe, its
// output thrown away and the start of its error output kept, for speaking
// one sentence at a time.
//
// The program is started by absolute path with an argument vector, never
// through a shell, so no text given to it is read as a command. Its
// standard input is the read end of a pipe made close-on-exec; the child
// gets it as descriptor 0 and nothing else of ours. Standard output goes
// to /dev/null; standard error is a second pipe whose first
// MAX_ERROR_BYTES are kept (the rest is read and dropped, so a talkative
// program never blocks on it): a speech program may report on it that it
// could not speak and still exit with 0. Signals start at their defaults and
// unblocked in the child, whatever this process ignores or blocks.

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace brivel::engine::speech {

/// How a child ended.
struct ChildExit {
  /// The exit status, when it exited.
  int status = 0;
  /// The signal that ended it, 0 when it exited.
  int signal = 0;
};

class ChildProcess {
 public:
  static constexpr size_t MAX_ERROR_BYTES = 4096;

  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  /// Kills and reaps a child still running, closes the pipe.
  ~ChildProcess();

  /// Starts `program` (an absolute path) with `args` (without the program
  /// name) and the environment `env` ("NAME=value" texts). Fails with the
  /// system's text for the error (strerror).
  [[nodiscard]] static std::expected<ChildProcess, std::string> spawn(const std::string& program,
                                                                      const std::vector<std::string>& args,
                                                                      const std::vector<std::string>& env);

  pid_t pid() const { return m_pid; }

  /// Writes all of `bytes` to the child's standard input, retrying writes
  /// that a signal interrupted; any other failure (a child that is gone
  /// gives EPIPE) ends the writing quietly. Then closes the pipe.
  void feed(std::string_view bytes);

  /// Whether the child has ended, without waiting: none while it runs; the
  /// system's text when it cannot be asked. An ended child is left to be
  /// reaped by kill_and_wait, so its process number stays its own.
  [[nodiscard]] std::expected<std::optional<ChildExit>, std::string> poll();

  /// Kills the child (SIGKILL) unless it has ended, and reaps it.
  void kill_and_wait();

  /// The start of what the child wrote to its standard error so far (up to
  /// MAX_ERROR_BYTES); complete up to that bound once `poll` has seen the
  /// child end.
  std::string_view error_output() const { return {m_errors.data(), m_error_bytes}; }

 private:
  // Reads what waits on the error pipe without blocking.
  void drain_errors();
  void close_errors();

  pid_t m_pid = -1;
  int m_stdin = -1;
  int m_stderr = -1;
  // A fixed buffer, not a string: the child lives in an expected beside an
  // error text, whose destructor g++ 12 misjudges when both hold strings.
  std::array<char, MAX_ERROR_BYTES> m_errors{};
  size_t m_error_bytes = 0;
};

}  // namespace brivel::engine::speech
