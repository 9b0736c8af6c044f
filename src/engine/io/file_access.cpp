#include "engine/io/file_access.h"

#include "engine/io/safe_save.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fmt/format.h>

namespace brivel::engine::io {
namespace {

// Set once openat2 answered ENOSYS: the kernel is older than 5.6 (or a
// sandbox filters the call), and every later open walks instead.
std::atomic<bool> g_no_openat2{false};

int open_beneath_openat2(int root, const char* path, int flags) {
  struct open_how how {};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(::syscall(SYS_openat2, root, path, &how, sizeof how));
}

// Closes the descriptors of a walk that are still open.
struct WalkStack {
  std::vector<int> fds;
  ~WalkStack() {
    for (const int fd : fds) ::close(fd);
  }
};

// The walk: every component opened beneath the one before with O_NOFOLLOW.
// Links are refused whatever they point to, since following one would be a
// second lookup outside this walk; ".." leads back only as far as the root.
// A way out fails with EXDEV, as openat2 does.
int open_beneath_walk(int root, std::string_view path, int flags) {
  std::vector<std::string_view> parts;
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  WalkStack stack;
  const auto current = [&] { return stack.fds.empty() ? root : stack.fds.back(); };
  // What a refused component is: a link is a way out, anything else the
  // system's own error.
  const auto refuse_link = [&](int dir, const std::string& name, int code) {
    struct stat info {};
    if (::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) code = EXDEV;
    errno = code;
    return -1;
  };
  for (size_t k = 0; k < parts.size(); ++k) {
    const bool last = k + 1 == parts.size();
    if (parts[k] == "..") {
      if (stack.fds.empty()) {
        errno = EXDEV;
        return -1;
      }
      ::close(stack.fds.back());
      stack.fds.pop_back();
      if (last) return ::openat(current(), ".", flags | O_CLOEXEC);
      continue;
    }
    const std::string name(parts[k]);
    if (!last) {
      const int fd = ::openat(current(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) return refuse_link(current(), name, errno);
      stack.fds.push_back(fd);
      continue;
    }
    const int fd = ::openat(current(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return refuse_link(current(), name, errno);
    // O_PATH with O_NOFOLLOW opens a link itself rather than failing.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISLNK(info.st_mode)) {
      ::close(fd);
      errno = EXDEV;
      return -1;
    }
    return fd;
  }
  return ::openat(current(), ".", flags | O_CLOEXEC);
}

int open_beneath(int root, const std::string& path, int flags, Resolve resolve) {
  if (resolve == Resolve::Best && !g_no_openat2.load(std::memory_order_relaxed)) {
    int fd = open_beneath_openat2(root, path.c_str(), flags);
    // The kernel answers EAGAIN when a rename elsewhere raced a ".." lookup;
    // asking again settles it.
    for (int retry = 0; fd < 0 && errno == EAGAIN && retry < 16; ++retry) {
      fd = open_beneath_openat2(root, path.c_str(), flags);
    }
    if (fd >= 0 || errno != ENOSYS) return fd;
    g_no_openat2.store(true, std::memory_order_relaxed);
  }
  return open_beneath_walk(root, path, flags);
}

std::string system_text(std::string_view path, int code) { return fmt::format("{}: {}", path, std::strerror(code)); }

FileError system_error(std::string_view path, int code) {
  return FileError{FileError::Kind::System, code, system_text(path, code)};
}

// The components of a slash-separated path, empty ones left out.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The real path of an open descriptor, empty when /proc cannot say.
std::string real_path_of(int fd) {
  char buffer[PATH_MAX];
  const std::string link = fmt::format("/proc/self/fd/{}", fd);
  const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

// The folder part of a path ("." for a bare name, "/" for a name in the
// root) and its last component.
std::pair<std::string, std::string_view> split_last(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {".", path};
  return {slash == 0 ? std::string("/") : std::string(path.substr(0, slash)), path.substr(slash + 1)};
}

}  // namespace

Fd::Fd(int fd) : m_fd(std::shared_ptr<const int>(new int(fd), [](const int* p) {
                   ::close(*p);
                   delete p;
                 })) {}

FileAccess FileAccess::beneath(const std::filesystem::path& folder, std::string what, Resolve resolve) {
  FileAccess access;
  access.m_confined = true;
  access.m_resolve = resolve;
  access.m_what = std::move(what);
  if (folder.empty()) return access;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return access;
  access.m_root = Fd(fd);
  access.m_folder = real_path_of(fd);
  // Without its real path an absolute path could not be judged.
  if (access.m_folder.empty()) access.m_root = Fd();
  return access;
}

FileError FileAccess::refusal(std::string_view path) const {
  return FileError{FileError::Kind::Outside, EXDEV,
                   fmt::format("`{}` is outside {} ({}); it reads and writes files only there", path, m_what,
                               m_folder)};
}

std::optional<FileError> FileAccess::nul_refusal(std::string_view path) {
  // The system would read the path only up to a NUL: the file reached would
  // not be the one named, checked and shown.
  if (path.find('\0') == std::string_view::npos) return std::nullopt;
  std::string shown;
  for (const char c : path) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
  return FileError{FileError::Kind::Nul, EINVAL, fmt::format("`{}`: a path cannot hold a NUL character", shown)};
}

std::expected<Fd, FileError> FileAccess::open_at(std::string_view path, int flags, std::string_view shown) const {
  if (shown.empty()) shown = path;
  if (auto refused = nul_refusal(shown)) return std::unexpected(std::move(*refused));
  if (!m_confined) {
    const int fd = ::open(std::string(path).c_str(), flags | O_CLOEXEC);
    if (fd < 0) return std::unexpected(system_error(shown, errno));
    return Fd(fd);
  }
  if (!m_root) return std::unexpected(refusal(shown));
  // An absolute path must name a place in the folder; what follows the
  // folder's own components is looked up beneath it.
  std::string relative;
  if (path.starts_with('/')) {
    const std::vector<std::string_view> named = components(path);
    const std::vector<std::string_view> root = components(m_folder);
    if (named.size() < root.size() || !std::equal(root.begin(), root.end(), named.begin())) {
      return std::unexpected(refusal(shown));
    }
    for (size_t k = root.size(); k < named.size(); ++k) {
      if (!relative.empty()) relative += '/';
      relative += named[k];
    }
  } else {
    relative = std::string(path);
  }
  if (relative.empty()) relative = ".";
  const int fd = open_beneath(m_root.get(), relative, flags, m_resolve);
  if (fd < 0) {
    const int code = errno;
    // A way out, an absolute link, a magic link: refused alike.
    if (code == EXDEV || code == ELOOP) return std::unexpected(refusal(shown));
    return std::unexpected(system_error(shown, code));
  }
  return Fd(fd);
}

std::expected<Fd, FileError> FileAccess::open_handle(std::string_view path) const { return open_at(path, O_PATH); }

std::expected<OpenedFile, FileError> FileAccess::open_regular(std::string_view path) const {
  // Judged on a bare handle first, so that no device is opened and no pipe
  // waits for a writer.
  auto handle = open_at(path, O_PATH);
  if (!handle) return std::unexpected(std::move(handle).error());
  struct stat judged {};
  if (::fstat(handle->get(), &judged) != 0) return std::unexpected(system_error(path, errno));
  if (S_ISDIR(judged.st_mode)) {
    return std::unexpected(FileError{FileError::Kind::Directory, EISDIR, system_text(path, EISDIR)});
  }
  if (!S_ISREG(judged.st_mode)) {
    return std::unexpected(FileError{FileError::Kind::NotRegular, 0, fmt::format("{}: not a regular file", path)});
  }
  auto opened = open_at(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (!opened) return std::unexpected(std::move(opened).error());
  struct stat info {};
  if (::fstat(opened->get(), &info) != 0) return std::unexpected(system_error(path, errno));
  // The name was given another file between the two opens.
  if (info.st_dev != judged.st_dev || info.st_ino != judged.st_ino || !S_ISREG(info.st_mode)) {
    return std::unexpected(
        FileError{FileError::Kind::NotRegular, 0, fmt::format("{}: the file changed while it was opened", path)});
  }
  return OpenedFile{std::move(*opened), static_cast<uint64_t>(info.st_size)};
}

std::expected<WritePlace, FileError> FileAccess::place_for_write(std::string_view path) const {
  if (auto refused = nul_refusal(path)) return std::unexpected(std::move(*refused));
  const auto [folder, name] = split_last(path);
  if (name.empty() || name == "." || name == "..") {
    // Judged by the rule first: a way out is refused as such.
    if (m_confined) {
      if (auto handle = open_at(path, O_PATH); !handle && handle.error().kind == FileError::Kind::Outside) {
        return std::unexpected(std::move(handle).error());
      }
    }
    return std::unexpected(
        FileError{FileError::Kind::NoName, 0, fmt::format("{}: save destination needs a file name", path)});
  }
  auto dir = open_at(folder, O_RDONLY | O_DIRECTORY, path);
  if (!dir) {
    FileError error = std::move(dir).error();
    // Confined, a missing folder is named as such, but only once the path
    // is known to stay inside (the error above would have said otherwise).
    if (m_confined && error.kind == FileError::Kind::System &&
        (error.os_error == ENOENT || error.os_error == ENOTDIR)) {
      return std::unexpected(
          FileError{FileError::Kind::NoFolder, error.os_error, fmt::format("`{}`: the folder does not exist", path)});
    }
    if (error.kind == FileError::Kind::Nul || error.kind == FileError::Kind::Outside) return std::unexpected(error);
    return std::unexpected(system_error(path, error.os_error));
  }
  WritePlace place{std::move(*dir), std::string(name)};
  if (m_confined) {
    // A link at the name is replaced by the save, but one that leads out is
    // refused as a file outside would be.
    struct stat info {};
    if (::fstatat(place.folder.get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
      auto handle = open_at(path, O_PATH);
      if (!handle && handle.error().kind == FileError::Kind::Outside) return std::unexpected(std::move(handle).error());
    }
  }
  return place;
}

std::expected<FileAccess, FileError> FileAccess::folder_of(std::string_view path) const {
  const std::string folder = split_last(path).first;
  auto dir = open_at(folder, O_RDONLY | O_DIRECTORY);
  if (!dir) return std::unexpected(std::move(dir).error());
  FileAccess access;
  access.m_confined = true;
  access.m_resolve = m_resolve;
  access.m_what = "the document's folder";
  access.m_folder = real_path_of(dir->get());
  if (!access.m_folder.empty()) access.m_root = std::move(*dir);
  return access;
}

// Saves through safe_save's write_at inside the folder this access opens,
// with `content` either the bytes or what makes them.
template <typename Content>
std::expected<void, std::string> FileAccess::write_content(std::string_view path, const Content& content) const {
  auto place = place_for_write(path);
  if (!place) return std::unexpected(std::move(place).error().text);
  // What a link at the name leads to, judged by this access's rule: only
  // its kind, mode and owner are read, to be kept by the saved file.
  const safe_save::FollowLink follow = [this, path](struct stat& out) -> int {
    auto handle = open_at(path, O_PATH);
    if (!handle) return handle.error().kind == FileError::Kind::System ? handle.error().os_error : ENOENT;
    return ::fstat(handle->get(), &out) == 0 ? 0 : errno;
  };
  auto wrote = safe_save::write_at(place->folder.get(), place->name, content, safe_save::Steps::system(), follow);
  if (!wrote) return std::unexpected(fmt::format("{}: {}", path, wrote.error().text));
  return {};
}

std::expected<void, std::string> FileAccess::write(std::string_view path, std::span<const uint8_t> bytes) const {
  return write_content(path, bytes);
}

std::expected<void, std::string> FileAccess::write(std::string_view path, const safe_save::Produce& produce) const {
  return write_content(path, produce);
}

std::expected<std::vector<uint8_t>, int> read_all(const OpenedFile& file, uint64_t limit) {
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(std::min(file.size, limit)));
  uint8_t chunk[65536];
  for (;;) {
    const ssize_t got = ::read(file.fd.get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (got == 0) break;
    // A file that grew after the check is still held to the limit.
    if (bytes.size() + static_cast<size_t>(got) > limit) return std::unexpected(EFBIG);
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  return bytes;
}

}  // namespace brivel::engine::io
