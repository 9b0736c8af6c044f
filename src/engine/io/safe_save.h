#pragma once
// safe_save::write: the one way every save reaches the disk.
//
// The target is either left exactly as it was or replaced as a whole:
//
//   follow the target's links to the path they finally name → look at that
//   file (a regular file's mode and owner are kept) → create a private
//   (0600) temporary file ".brivel-save-{pid}-{n}.tmp" beside it, never
//   over an existing file → give it the kept mode before any content goes
//   in → write every byte → flush it to the device → rename it over the
//   target in one step → flush the folder, so the rename itself survives a
//   crash.
//
// A failure at any step closes and deletes the temporary file and returns
// the error; the target is not touched until the rename, which either
// happens whole or not at all. A target that is a symbolic link stays a
// link: the file it points to is the one replaced.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <sys/types.h>

namespace brivel::engine::io::safe_save {

/// Why a save failed: the engine's own kinds, or the system's errno.
struct SaveError {
  enum class Kind : uint8_t {
    /// "save destination needs a file name"
    InvalidInput,
    /// "could not create a save temporary file"
    AlreadyExists,
    /// "failed to write whole buffer"
    WriteZero,
    /// A system call failed: `os_error` holds its errno, `text` its message.
    System,
  };

  Kind kind = Kind::System;
  int os_error = 0;
  std::string text;

  friend bool operator==(const SaveError&, const SaveError&) = default;
};

/// The system calls a save makes, so that tests can make any one of them
/// fail (or write less than asked) without needing a broken disk. Each has
/// the signature and the errno convention of the POSIX call it stands for.
struct Steps {
  int (*create)(const char* path, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*fchmod)(int fd, mode_t mode);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);

  /// The real system calls.
  static const Steps& system();
};

/// At most this many temporary names are tried per save.
inline constexpr int MAX_ATTEMPTS = 128;

/// Writes `bytes` to `target` as described above.
[[nodiscard]] std::expected<void, SaveError> write(const std::string& target, std::span<const uint8_t> bytes);
/// The same through the given system calls.
[[nodiscard]] std::expected<void, SaveError> write(const std::string& target, std::span<const uint8_t> bytes,
                                                   const Steps& steps);

/// The counter value the next temporary name will use (nothing is taken).
uint64_t peek_counter();
/// The temporary file name for a counter value in this process:
/// ".brivel-save-{pid}-{n}.tmp".
std::string temporary_name(uint64_t counter);

}  // namespace brivel::engine::io::safe_save
