#pragma once
// ChildProcess: a program started with its standard input on a pipe and its
// output thrown away, for speaking one sentence at a time.
//
// The program is started by absolute path with an argument vector, never
// through a shell, so no text given to it is read as a command. Its
// standard input is the read end of a pipe made close-on-exec; the child
// gets it as descriptor 0 and nothing else of ours. Standard output and
// standard error go to /dev/null. Signals start at their defaults and
// unblocked in the child, whatever this process ignores or blocks.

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

 private:
  pid_t m_pid = -1;
  int m_stdin = -1;
};

}  // namespace brivel::engine::speech
