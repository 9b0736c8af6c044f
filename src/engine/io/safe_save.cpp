#include "engine/io/safe_save.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <csignal>
#include <fstream>
#include <limits>
#include <optional>
#include <vector>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace brivel::engine::io::safe_save {
namespace {

// Every attempt to create a temporary file takes the next value, so saves
// running at once in one process never pick the same name.
std::atomic<uint64_t> NEXT{0};

SaveError os_error(int code) { return SaveError{SaveError::Kind::System, code, std::strerror(code)}; }

int sys_create(int folder, const char* name, int flags, mode_t mode) { return ::openat(folder, name, flags, mode); }
ssize_t sys_write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int sys_fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int sys_fsync(int fd) { return ::fsync(fd); }
int sys_close(int fd) { return ::close(fd); }
int sys_rename(int folder, const char* from, const char* to) { return ::renameat(folder, from, folder, to); }

// The folder part of a path ("" for a bare name) and its last component.
std::pair<std::string_view, std::string_view> split_path(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {std::string_view{}, path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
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
void sync_folder(int folder) { (void)::fsync(folder); }

// The temporary file while it is written: closed if still open, and
// deleted unless it became the target.
class Temporary {
 public:
  Temporary(int folder, std::string name, int fd, const Steps& steps)
      : m_folder(folder), m_name(std::move(name)), m_fd(fd), m_steps(steps) {}
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  ~Temporary() {
    if (m_fd >= 0) (void)m_steps.close(m_fd);
    if (!m_persisted) (void)::unlinkat(m_folder, m_name.c_str(), 0);
  }

  int fd() const { return m_fd; }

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
  int m_folder;
  std::string m_name;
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
  // The target path itself names the file (not a link to it).
  bool direct = false;
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
};

SaveError not_regular() {
  return SaveError{SaveError::Kind::InvalidInput, 0, "the target is not a regular file"};
}

// What the target path holds now. A link at its end is looked through only
// to judge it: the save replaces the link, never what it points to.
[[nodiscard]] std::expected<Kept, SaveError> look_at_target(int folder, const std::string& name,
                                                             const FollowLink& follow) {
  Kept kept;
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return kept;
    return std::unexpected(os_error(errno));
  }
  kept.direct = !S_ISLNK(info.st_mode);
  if (S_ISLNK(info.st_mode)) {
    if (const int code = follow(info); code != 0) {
      // A dangling link names no file to keep anything of.
      if (code == ENOENT) return kept;
      return std::unexpected(os_error(code));
    }
  }
  // A folder, a named pipe, a device or a socket would be replaced by a
  // plain file, and what it stood for lost.
  if (!S_ISREG(info.st_mode)) return std::unexpected(not_regular());
  kept.regular = true;
  kept.mode = info.st_mode & 07777;
  kept.uid = info.st_uid;
  kept.gid = info.st_gid;
  return kept;
}

constexpr std::string_view TEMPORARY_MARK = ".brivel-save-";

// ".{name}.brivel-save-", the start of every temporary name for the target.
std::string temporary_prefix(std::string_view target_name) {
  std::string out = ".";
  out += target_name.substr(0, MAX_NAME_IN_TEMPORARY);
  out += TEMPORARY_MARK;
  return out;
}

// The process id of a temporary name's "{pid}-{n}.tmp" tail.
std::optional<pid_t> temporary_pid(std::string_view tail) {
  if (!tail.ends_with(".tmp")) return std::nullopt;
  tail.remove_suffix(4);
  const size_t dash = tail.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == tail.size()) return std::nullopt;
  uint64_t pid = 0;
  for (size_t k = 0; k < tail.size(); ++k) {
    const char c = tail[k];
    if (k == dash) continue;
    if (c < '0' || c > '9') return std::nullopt;
    if (k < dash) {
      pid = pid * 10 + static_cast<uint64_t>(c - '0');
      if (pid > UINT32_MAX) return std::nullopt;
    }
  }
  if (pid == 0 || pid > static_cast<uint64_t>(std::numeric_limits<pid_t>::max())) return std::nullopt;
  return static_cast<pid_t>(pid);
}

// Deletes the temporary files that earlier saves into the folder left
// behind when they were killed, whatever file they were saving: those
// named like a save's temporary file whose process no longer runs, that are
// regular files made by this user (or, for this target, given its owner,
// as a save does). Best effort: a save never fails here.
void remove_stale_temporaries(int folder, std::string_view target_name, const Kept& kept) {
  // The listing reads through its own descriptor of the folder.
  const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;
  DIR* dir = ::fdopendir(listed);
  if (!dir) {
    ::close(listed);
    return;
  }
  const std::string own_prefix = temporary_prefix(target_name);
  const pid_t self = ::getpid();
  const uid_t user = ::geteuid();
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    // ".{name}.brivel-save-{pid}-{n}.tmp": the mark is looked for from the
    // end, since the saved file's own name may hold it too.
    const size_t mark = name.rfind(TEMPORARY_MARK);
    if (!name.starts_with('.') || mark == std::string_view::npos || mark == 0) continue;
    const std::optional<pid_t> pid = temporary_pid(name.substr(mark + TEMPORARY_MARK.size()));
    // Our own process's saves may be running on other threads.
    if (!pid || *pid == self) continue;
    // Alive, or alive under another user: not stale.
    if (::kill(*pid, 0) == 0 || errno != ESRCH) continue;
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode)) continue;
    const bool for_target = mark + TEMPORARY_MARK.size() == own_prefix.size() && name.starts_with(own_prefix);
    if (info.st_uid != user && !(for_target && kept.regular && info.st_uid == kept.uid)) continue;
    (void)::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace

const Steps& Steps::system() {
  static const Steps steps{sys_create, sys_write, sys_fchmod, sys_fsync, sys_close, sys_rename};
  return steps;
}

uint64_t peek_counter() { return NEXT.load(); }

std::string temporary_name(std::string_view target_name, uint64_t counter) {
  return fmt::format("{}{}-{}.tmp", temporary_prefix(target_name), static_cast<uint32_t>(::getpid()), counter);
}

std::expected<void, SaveError> write(const std::string& target, std::span<const uint8_t> bytes) {
  return write(target, bytes, Steps::system());
}

std::expected<void, SaveError> write(const std::string& target, std::span<const uint8_t> bytes,
                                     const Steps& steps) {
  // 1. A name to replace, in a folder opened once: every later step works
  // inside that descriptor, whatever happens to the folder's path.
  const auto [folder, name] = split_path(target);
  if (name.empty() || name == "." || name == "..") {
    return std::unexpected(SaveError{SaveError::Kind::InvalidInput, 0, "save destination needs a file name"});
  }
  const std::string folder_path = folder.empty() ? std::string(".") : std::string(folder);
  const int dir = ::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return std::unexpected(os_error(errno));
  const std::string name_text(name);
  const FollowLink follow = [dir, &name_text](struct stat& out) {
    return ::fstatat(dir, name_text.c_str(), &out, 0) == 0 ? 0 : errno;
  };
  auto wrote = write_at(dir, name, bytes, steps, follow);
  ::close(dir);
  return wrote;
}

namespace {

// Fills the open temporary file; the save's one step that differs between
// content given whole and content made as it is written.
using Fill = std::function<std::expected<void, SaveError>(int fd)>;

[[nodiscard]] std::expected<void, SaveError> write_filled(int folder, std::string_view name_view, const Fill& fill,
                                                          const Steps& steps, const FollowLink& follow);

// Pieces of made content are gathered up to this size before a write.
constexpr size_t PRODUCED_CHUNK = size_t{1} << 20;

}  // namespace

std::expected<void, SaveError> write_at(int folder, std::string_view name, std::span<const uint8_t> bytes,
                                        const Steps& steps, const FollowLink& follow) {
  return write_filled(folder, name, [&](int fd) { return write_all(steps, fd, bytes); }, steps, follow);
}

std::expected<void, SaveError> write_at(int folder, std::string_view name, const Produce& produce,
                                        const Steps& steps, const FollowLink& follow) {
  const Fill fill = [&](int fd) -> std::expected<void, SaveError> {
    std::vector<uint8_t> chunk;
    chunk.reserve(PRODUCED_CHUNK);
    std::optional<SaveError> failed;
    const auto flush = [&] {
      auto wrote = write_all(steps, fd, chunk);
      chunk.clear();
      if (!wrote) failed = std::move(wrote).error();
      return !failed;
    };
    const Put put = [&](std::span<const uint8_t> piece) {
      if (failed) return false;
      if (chunk.size() + piece.size() > PRODUCED_CHUNK) {
        if (!chunk.empty() && !flush()) return false;
        // A piece as large as a chunk goes out as it is.
        if (piece.size() >= PRODUCED_CHUNK) {
          auto wrote = write_all(steps, fd, piece);
          if (!wrote) failed = std::move(wrote).error();
          return !failed;
        }
      }
      chunk.insert(chunk.end(), piece.begin(), piece.end());
      return true;
    };
    const bool made = produce(put);
    if (failed) return std::unexpected(std::move(*failed));
    if (!made)
      return std::unexpected(SaveError{SaveError::Kind::System, 0, "the content to save was not made whole"});
    if (!chunk.empty() && !flush()) return std::unexpected(std::move(*failed));
    return {};
  };
  return write_filled(folder, name, fill, steps, follow);
}

namespace {

[[nodiscard]] std::expected<void, SaveError> write_filled(int folder, std::string_view name_view, const Fill& fill,
                                            const Steps& steps, const FollowLink& follow) {
  const std::string name(name_view);
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    return std::unexpected(SaveError{SaveError::Kind::InvalidInput, 0, "save destination needs a file name"});
  }

  // 2. What the target name holds, and what to keep of it.
  auto looked = look_at_target(folder, name, follow);
  if (!looked) return std::unexpected(std::move(looked).error());
  const Kept kept = *looked;
  // Replacing a file needs only the right to write its folder; the save
  // also asks for the right to write the file itself, as writing it in
  // place would, so that a file made read-only is not replaced. A link at
  // the target is replaced, not written through, and is not judged so.
  if (kept.regular && kept.direct &&
      ::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0) {
    const int code = errno;
    return std::unexpected(SaveError{SaveError::Kind::System, code,
                                     fmt::format("cannot replace a file this user may not write ({})",
                                                 std::strerror(code))});
  }
  remove_stale_temporaries(folder, name, kept);

  // 3. The temporary file, beside the target so that the rename stays on
  // one file system.
  for (int attempt = 0; attempt < MAX_ATTEMPTS; ++attempt) {
    const std::string temp_name = temporary_name(name, NEXT.fetch_add(1));
    // Private until it has the target's mode; never an existing file or a
    // link planted under the name.
    const int fd = steps.create(folder, temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(os_error(errno));
    }
    Temporary temp(folder, temp_name, fd, steps);

    // The mode goes on before the content, so the bytes are never readable
    // by more people than the finished file will allow. The owner and group
    // are kept; a save that cannot keep them (another user's file that this
    // user may write) is refused rather than handing the file to this user.
    if (kept.regular) {
      struct stat own {};
      if (::fstat(fd, &own) != 0) return std::unexpected(os_error(errno));
      // A link at the target is replaced by a file of this user's, as
      // before: only a file named itself is another user's to keep.
      if ((own.st_uid != kept.uid || own.st_gid != kept.gid) && ::fchown(fd, kept.uid, kept.gid) != 0 &&
          kept.direct) {
        const int code = errno;
        return std::unexpected(SaveError{SaveError::Kind::System, code,
                                         fmt::format("cannot keep the owner of a file another user owns ({})",
                                                     std::strerror(code))});
      }
    }
    const mode_t mode = kept.regular ? kept.mode : new_file_mode();
    if (steps.fchmod(fd, mode) != 0) return std::unexpected(os_error(errno));

    if (auto wrote = fill(fd); !wrote) return std::unexpected(std::move(wrote).error());
    if (steps.fsync(fd) != 0) return std::unexpected(os_error(errno));
    if (auto closed = temp.close(); !closed) return std::unexpected(std::move(closed).error());
    // The rename replaces a link at the target name itself.
    if (steps.rename(folder, temp_name.c_str(), name.c_str()) != 0) return std::unexpected(os_error(errno));
    temp.persist();
    sync_folder(folder);
    return {};
  }
  return std::unexpected(
      SaveError{SaveError::Kind::AlreadyExists, 0, "could not create a save temporary file"});
}

}  // namespace

}  // namespace brivel::engine::io::safe_save
