/*
 * Starts a program with posix_spawn, hands it one text through a pipe on its standard input and
 * watches for its end without blocking. The calls run in order: spawn, feed once, poll until an
 * exit is reported, then kill_and_wait. A ChildProcess owns the process number and our ends of two
 * pipes, with -1 for whatever it doesn't hold, so cleaning up twice does nothing the second time.
 * Polling only looks at an ended child; kill_and_wait is what reaps it.
 */
#include "engine/speech/child_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brivel::engine::speech {
namespace {

std::string system_text(int error) { return std::strerror(error); }

// The file actions and attributes of one spawn, released on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  // Each flag is set once its init call has succeeded, because destroying an object that was never
  // initialised is undefined.
  bool has_actions = false;
  bool has_attr = false;

  ~SpawnSetup() {
    if (has_actions) posix_spawn_file_actions_destroy(&actions);
    if (has_attr) posix_spawnattr_destroy(&attr);
  }
};

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_pid(other.m_pid),
      m_stdin(other.m_stdin),
      m_stderr(other.m_stderr),
      m_errors(other.m_errors),
      m_error_bytes(other.m_error_bytes) {
  // With its handles at -1, the destructor of `other` neither kills the child nor closes
  // descriptors that now belong here.
  other.m_pid = -1;
  other.m_stdin = -1;
  other.m_stderr = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The child held so far is killed and reaped first; overwriting its number and descriptors
    // would leave nobody able to do so.
    kill_and_wait();
    close_errors();
    m_pid = other.m_pid;
    m_stdin = other.m_stdin;
    m_stderr = other.m_stderr;
    m_errors = other.m_errors;
    m_error_bytes = other.m_error_bytes;
    other.m_pid = -1;
    other.m_stdin = -1;
    other.m_stderr = -1;
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  kill_and_wait();
  close_errors();
}

std::expected<ChildProcess, std::string> ChildProcess::spawn(const std::string& program,
                                                             const std::vector<std::string>& args,
                                                             const std::vector<std::string>& env) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(system_text(errno));
  int errs[2];
  if (pipe2(errs, O_CLOEXEC | O_NONBLOCK) != 0) {
    // Kept before the close calls, which may change errno.
    const int failure = errno;
    close(fds[0]);
    close(fds[1]);
    return std::unexpected(system_text(failure));
  }
  // The child's end blocks as usual; only our reading end must not.
  fcntl(errs[1], F_SETFL, fcntl(errs[1], F_GETFL) & ~O_NONBLOCK);
  SpawnSetup setup;
  // These calls return the error number instead of setting errno. Each step runs only while
  // `error` is 0, so the first failure skips the rest, including the spawn, and reaches the shared
  // cleanup below.
  int error = posix_spawn_file_actions_init(&setup.actions);
  setup.has_actions = error == 0;
  // The copy made by dup2 isn't close-on-exec, so descriptor 0 survives the exec while the
  // original pipe ends vanish from the child.
  if (error == 0) error = posix_spawn_file_actions_adddup2(&setup.actions, fds[0], STDIN_FILENO);
  if (error == 0) error = posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (error == 0) error = posix_spawn_file_actions_adddup2(&setup.actions, errs[1], STDERR_FILENO);
  if (error == 0) {
    error = posix_spawnattr_init(&setup.attr);
    setup.has_attr = error == 0;
  }
  // An ignored SIGPIPE (brivel-cli ignores it) and the speaking thread's
  // blocked signals would otherwise pass on to the program.
  sigset_t defaults;
  sigset_t none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&none);
  if (error == 0) error = posix_spawnattr_setsigdefault(&setup.attr, &defaults);
  if (error == 0) error = posix_spawnattr_setsigmask(&setup.attr, &none);
  // Without these flags posix_spawn ignores both signal sets.
  if (error == 0) error = posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // The arrays borrow the characters of `program`, `args` and `env`, which outlive the spawn call.
  // Both must end with a null pointer, hence the extra places reserved.
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  pid_t pid = -1;
  if (error == 0) error = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
  // The child's ends must be closed here on success too. Holding errs[1] would keep drain_errors
  // from ever seeing the end of the pipe, and holding fds[0] would keep a write to a dead child
  // from failing with EPIPE.
  close(fds[0]);
  close(errs[1]);
  if (error != 0) {
    close(fds[1]);
    close(errs[0]);
    return std::unexpected(system_text(error));
  }
  ChildProcess child;
  child.m_pid = pid;
  child.m_stdin = fds[1];
  child.m_stderr = errs[0];
  return child;
}

// Writing blocks while the pipe is full. The caller must have SIGPIPE blocked or ignored, or a
// dead child would end this process before EPIPE could be returned.
void ChildProcess::feed(std::string_view bytes) {
  if (m_stdin < 0) return;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(m_stdin, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += size_t(wrote);
  }
  // Closing gives the program its end of file, which tells it that the text is complete; a second
  // feed then does nothing.
  close(m_stdin);
  m_stdin = -1;
}

void ChildProcess::drain_errors() {
  char buffer[4096];
  while (m_stderr >= 0) {
    const ssize_t got = read(m_stderr, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // The end (every writer gone) or an error: nothing more will come.
      if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) close_errors();
      return;
    }
    // With 4000 bytes kept and 500 just read, 96 are added. Once the buffer is full this is 0 and
    // the loop goes on reading only to empty the pipe.
    const size_t kept = std::min(MAX_ERROR_BYTES - m_error_bytes, static_cast<size_t>(got));
    std::memcpy(m_errors.data() + m_error_bytes, buffer, kept);
    m_error_bytes += kept;
  }
}

void ChildProcess::close_errors() {
  if (m_stderr >= 0) close(m_stderr);
  m_stderr = -1;
}

std::expected<std::optional<ChildExit>, std::string> ChildProcess::poll() {
  if (m_pid < 0) return std::unexpected(system_text(ECHILD));
  drain_errors();
  // WNOWAIT leaves an ended child unreaped, so its number names no other
  // process until kill_and_wait reaps it.
  siginfo_t info{};
  int got;
  do {
    got = waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    const int error = errno;
    // A child that can't be asked about is forgotten, so kill_and_wait won't signal a number that
    // may not be ours.
    m_pid = -1;
    return std::unexpected(system_text(error));
  }
  // With WNOHANG, waitid also succeeds when nothing has ended, and then si_pid is still 0.
  if (info.si_pid == 0) return std::optional<ChildExit>();
  // What it wrote before it ended is in the pipe by now.
  drain_errors();
  // An exit with status 3 gives {3, 0}; a death by SIGKILL gives {0, 9}, since si_status then
  // holds the signal.
  if (info.si_code == CLD_EXITED) return std::optional<ChildExit>(ChildExit{info.si_status, 0});
  return std::optional<ChildExit>(ChildExit{0, info.si_status});
}

void ChildProcess::kill_and_wait() {
  if (m_stdin >= 0) {
    close(m_stdin);
    m_stdin = -1;
  }
  if (m_pid < 0) return;
  // A child that has ended but isn't reaped still holds its number, so this signal can't hit
  // another process. The wait below blocks until the child is reaped.
  kill(m_pid, SIGKILL);
  int status = 0;
  while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
  }
  m_pid = -1;
}

}  // namespace brivel::engine::speech
