#pragma once
// io::FileAccess: where the paths given to commands may reach, and the one
// way a command opens or writes a file by such a path.
//
// A session's access is open (the command line: any file the user may
// reach, paths relative to the working folder) or confined beneath one
// folder (the MCP server: the folder it was started in). Confined, a path
// is made relative to the folder (an absolute path must name a place
// inside it, compared component by component) and then opened beneath the
// folder's descriptor in one step, so a link swapped in after any check
// cannot lead out:
//
//   openat2(folder, path, RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS) where
//   the kernel has it → otherwise a walk, component by component, each
//   opened with O_NOFOLLOW beneath the one before ("." skipped, ".." only
//   back up to the folder, every link refused).
//
// A path that leads out of the folder (by "..", an absolute name, a link,
// or /proc's magic links) is refused with one message, whether or not the
// file it names exists, so the refusal tells nothing about outside files.
//
// Reading: the file is first opened as a bare handle (O_PATH: no device is
// opened, no pipe waits) and judged by its kind; only a regular file is
// then opened for reading, by the same path and rule, and must be the same
// file. The caller checks the size it is given before reading a byte.
//
// Writing: the folder the file goes in is opened by the same rule, and the
// save (safe_save::write_at) makes its temporary file and renames it onto
// the name inside that folder's descriptor. A link already at the name is
// judged by the same rule; one that leads out is refused.

#include "engine/io/safe_save.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace brivel::engine::io {

/// An open file descriptor, closed when the last copy goes.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd);
  int get() const { return m_fd ? *m_fd : -1; }
  explicit operator bool() const { return m_fd != nullptr; }

 private:
  std::shared_ptr<const int> m_fd;
};

/// Why a file could not be opened. `text` is the whole message, beginning
/// with the path as given ("a.docx: No such file or directory") except for
/// the refusals, which have their own wording.
struct FileError {
  enum class Kind : uint8_t {
    /// The path leads out of the folder the access is confined to.
    Outside,
    /// A NUL in the path (the system would read a shorter path).
    Nul,
    /// The path names a folder.
    Directory,
    /// A pipe, a device or a socket.
    NotRegular,
    /// The folder a file would be written in is not there.
    NoFolder,
    /// The path names no file to write ("", ".", "..", "a/").
    NoName,
    /// A system call failed: `os_error` is its errno.
    System,
  };
  Kind kind = Kind::System;
  int os_error = 0;
  std::string text;
};

/// A regular file opened for reading, with its size when opened.
struct OpenedFile {
  Fd fd;
  uint64_t size = 0;
};

/// The folder a file is to be written in, and the file's name there.
struct WritePlace {
  Fd folder;
  std::string name;
};

/// How a confined access resolves a path beneath its folder.
enum class Resolve : uint8_t {
  /// openat2 where the kernel has it, else Walk.
  Best,
  /// Component by component with O_NOFOLLOW (tests choose it to check the
  /// fallback on kernels that have openat2).
  Walk,
};

class FileAccess {
 public:
  /// Any file the user may reach.
  FileAccess() = default;
  /// Only files beneath `folder`, which is made a real path here; a folder
  /// that does not resolve allows nothing. `what` names the folder in the
  /// refusal ("the folder this server was started in").
  static FileAccess beneath(const std::filesystem::path& folder, std::string what, Resolve resolve = Resolve::Best);

  bool confined() const { return m_confined; }
  /// The real path of the folder (empty when open, or when it did not resolve).
  const std::string& folder() const { return m_folder; }

  /// The regular file `path` names, opened for reading.
  [[nodiscard]] std::expected<OpenedFile, FileError> open_regular(std::string_view path) const;
  /// The folder `path` would be written in (opened), and the name there.
  [[nodiscard]] std::expected<WritePlace, FileError> place_for_write(std::string_view path) const;
  /// The folder holding the file `path` names, as an access confined
  /// beneath it (for the files a document names beside itself), with the
  /// folder's real path; none when it does not open.
  [[nodiscard]] std::expected<FileAccess, FileError> folder_of(std::string_view path) const;
  /// A bare handle (O_PATH) of what `path` names, following links by this
  /// access's rule.
  [[nodiscard]] std::expected<Fd, FileError> open_handle(std::string_view path) const;

  /// Writes `bytes` to `path` through safe_save::write_at inside the
  /// folder this access opens for it. The message begins with the path.
  [[nodiscard]] std::expected<void, std::string> write(std::string_view path, std::span<const uint8_t> bytes) const;
  /// The same with the content made while it is written (safe_save's
  /// streamed write_at).
  [[nodiscard]] std::expected<void, std::string> write(std::string_view path, const safe_save::Produce& produce) const;

 private:
  template <typename Content>
  [[nodiscard]] std::expected<void, std::string> write_content(std::string_view path, const Content& content) const;
  /// Opens `path`; messages name `shown` (the path as given) when not empty.
  [[nodiscard]] std::expected<Fd, FileError> open_at(std::string_view path, int flags,
                                                     std::string_view shown = {}) const;
  static std::optional<FileError> nul_refusal(std::string_view path);
  FileError refusal(std::string_view path) const;

  bool m_confined = false;
  Resolve m_resolve = Resolve::Best;
  Fd m_root;
  std::string m_folder;
  std::string m_what;
};

/// Reads the whole of an opened regular file, at most `limit` bytes (a file
/// that grew past the limit after the check fails with "too large").
[[nodiscard]] std::expected<std::vector<uint8_t>, int> read_all(const OpenedFile& file, uint64_t limit);

}  // namespace brivel::engine::io
