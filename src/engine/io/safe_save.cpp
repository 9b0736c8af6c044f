#include "engine/io/safe_save.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <fstream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace brivel::engine::io::safe_save {
namespace {

// Every attempt to create a temporary file takes the next value, so saves
// running at once in one process never pick the same name.
std::atomic<uint64_t> NEXT{0};

// A chain of links longer than this is treated like the system treats one.
constexpr int MAX_LINK_HOPS = 40;

SaveError os_error(int code) { return SaveError{SaveError::Kind::System, code, std::strerror(code)}; }

int sys_create(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t sys_write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int sys_fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int sys_fsync(int fd) { return ::fsync(fd); }
int sys_close(int fd) { return ::close(fd); }
int sys_rename(const char* from, const char* to) { return ::rename(from, to); }

// The folder part of a path ("" for a bare name) and its last component.
std::pair<std::string_view, std::string_view> split_path(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {std::string_view{}, path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The path the target's chain of symbolic links finally names (the path
// itself when it is no link). The end of the chain need not exist yet: a
// dangling link is saved through, creating the file it points to.
[[nodiscard]] std::expected<std::string, SaveError> final_path(const std::string& target) {
  std::string path = target;
  for (int hop = 0; hop <= MAX_LINK_HOPS; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) return path;
      return std::unexpected(os_error(errno));
    }
    if (!S_ISLNK(info.st_mode)) return path;
    std::string link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
    const ssize_t got = ::readlink(path.c_str(), link.data(), link.size());
    if (got < 0) return std::unexpected(os_error(errno));
    // A link that grew between the two calls: read it again, bigger.
    if (static_cast<size_t>(got) >= link.size()) {
      link.resize(4096);
      const ssize_t again = ::readlink(path.c_str(), link.data(), link.size());
      if (again < 0) return std::unexpected(os_error(errno));
      if (static_cast<size_t>(again) >= link.size()) return std::unexpected(os_error(ENAMETOOLONG));
      link.resize(static_cast<size_t>(again));
    } else {
      link.resize(static_cast<size_t>(got));
    }
    if (!link.empty() && link.front() == '/') {
      path = std::move(link);
    } else {
      path = std::string(split_path(path).first) + link;
    }
  }
  return std::unexpected(os_error(ELOOP));
}

// The mode a newly created file gets from the process's file-creation
// mask. The mask is read from /proc rather than with umask(), which would
// have to change it for a moment under every other thread.
mode_t new_file_mode() {
  mode_t mask = 022;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
      break;
    }
  }
  return 0666 & ~mask;
}

// Flushes the folder's entry table, so that the rename survives a crash.
// Best effort: the target is already replaced when this runs, so a failure
// here must not be reported as a failed save.
void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  (void)::close(fd);
}

// The temporary file while it is written: closed if still open, and
// deleted unless it became the target.
class Temporary {
 public:
  Temporary(std::string path, int fd, const Steps& steps) : m_path(std::move(path)), m_fd(fd), m_steps(steps) {}
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  ~Temporary() {
    if (m_fd >= 0) (void)m_steps.close(m_fd);
    if (!m_persisted) (void)::unlink(m_path.c_str());
  }

  int fd() const { return m_fd; }
  const std::string& path() const { return m_path; }

  [[nodiscard]] std::expected<void, SaveError> close() {
    const int fd = m_fd;
    m_fd = -1;
    // The descriptor is gone whatever close answers; a failure (a delayed
    // write error on some file systems) still fails the save.
    if (m_steps.close(fd) != 0) return std::unexpected(os_error(errno));
    return {};
  }
  void persist() { m_persisted = true; }

 private:
  std::string m_path;
  int m_fd;
  const Steps& m_steps;
  bool m_persisted = false;
};

[[nodiscard]] std::expected<void, SaveError> write_all(const Steps& steps, int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = steps.write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error(errno));
    }
    if (wrote == 0) return std::unexpected(SaveError{SaveError::Kind::WriteZero, 0, "failed to write whole buffer"});
    done += static_cast<size_t>(wrote);
  }
  return {};
}

// What is kept of an existing target.
struct Kept {
  bool regular = false;
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
};

}  // namespace

const Steps& Steps::system() {
  static const Steps steps{sys_create, sys_write, sys_fchmod, sys_fsync, sys_close, sys_rename};
  return steps;
}

uint64_t peek_counter() { return NEXT.load(); }

std::string temporary_name(uint64_t counter) {
  return fmt::format(".brivel-save-{}-{}.tmp", static_cast<uint32_t>(::getpid()), counter);
}

std::expected<void, SaveError> write(const std::string& target, std::span<const uint8_t> bytes) {
  return write(target, bytes, Steps::system());
}

std::expected<void, SaveError> write(const std::string& target, std::span<const uint8_t> bytes,
                                     const Steps& steps) {
  // 1. The file actually replaced, and what to keep of it.
  auto resolved = final_path(target);
  if (!resolved) return std::unexpected(std::move(resolved).error());
  const std::string path = std::move(*resolved);
  Kept kept;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    kept.regular = S_ISREG(info.st_mode);
    kept.mode = info.st_mode & 07777;
    kept.uid = info.st_uid;
    kept.gid = info.st_gid;
  } else if (errno != ENOENT) {
    return std::unexpected(os_error(errno));
  }

  // 2. A name to replace.
  const auto [folder, name] = split_path(path);
  if (name.empty() || name == "." || name == "..") {
    return std::unexpected(SaveError{SaveError::Kind::InvalidInput, 0, "save destination needs a file name"});
  }

  // 3. The temporary file, beside the target so that the rename stays on
  // one file system.
  for (int attempt = 0; attempt < MAX_ATTEMPTS; ++attempt) {
    const std::string temp_path = std::string(folder) + temporary_name(NEXT.fetch_add(1));
    // Private until it has the target's mode; never an existing file or a
    // link planted under the name.
    const int fd = steps.create(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(os_error(errno));
    }
    Temporary temp(temp_path, fd, steps);

    // The mode goes on before the content, so the bytes are never readable
    // by more people than the finished file will allow. The owner is kept
    // where the system lets us (a save by another user than the file's).
    if (kept.regular) {
      struct stat own {};
      if (::fstat(fd, &own) == 0 && (own.st_uid != kept.uid || own.st_gid != kept.gid)) {
        (void)::fchown(fd, kept.uid, kept.gid);
      }
    }
    const mode_t mode = kept.regular ? kept.mode : new_file_mode();
    if (steps.fchmod(fd, mode) != 0) return std::unexpected(os_error(errno));

    if (auto wrote = write_all(steps, fd, bytes); !wrote) return std::unexpected(std::move(wrote).error());
    if (steps.fsync(fd) != 0) return std::unexpected(os_error(errno));
    if (auto closed = temp.close(); !closed) return std::unexpected(std::move(closed).error());
    if (steps.rename(temp_path.c_str(), path.c_str()) != 0) return std::unexpected(os_error(errno));
    temp.persist();
    sync_folder(std::string(folder));
    return {};
  }
  return std::unexpected(
      SaveError{SaveError::Kind::AlreadyExists, 0, "could not create a save temporary file"});
}

}  // namespace brivel::engine::io::safe_save
