#pragma once
// safe_save::write: the one way every save reaches the disk.
//
// The target is either left exactly as it was or replaced as a whole:
//
//   look at the target path without following a link at its end (only a
//   regular file, a link to one, a dangling link or nothing may be there;
//   anything else is refused untouched) → refuse a regular file this user
//   may not write → keep the mode and owner of the regular file → remove
//   stale temporary files that killed saves left in the folder (their
//   process is gone) → create a private (0600) temporary
//   file ".{name}.brivel-save-{pid}-{n}.tmp" beside the target, never over
//   an existing file → give it the kept owner (or refuse the save when the
//   owner cannot be kept) and mode before any content goes in →
//   write every byte → flush it to the device → rename it onto the target
//   path in one step → flush the folder, so the rename itself survives a
//   crash.
//
// Every step after the target's folder is opened works inside that
// folder's descriptor (write_at), so a folder renamed or replaced by a link
// meanwhile cannot send the file elsewhere; FileAccess::write opens the
// folder by its own rule and saves through write_at.
//
// A failure at any step closes and deletes the temporary file and returns
// the error; the target is not touched until the rename, which either
// happens whole or not at all. A symbolic link named as the target is
// replaced by the saved file, never followed: a link planted in a shared
// folder cannot turn a save into a write over the file it points to.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace brivel::engine::io::safe_save {

/// Why a save failed: the engine's own kinds, or the system's errno.
struct SaveError {
  enum class Kind : uint8_t {
    /// "save destination needs a file name", or "the target is not a
    /// regular file" (a folder, a named pipe, a device, or a link to one)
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
  int (*create)(int folder, const char* name, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*fchmod)(int fd, mode_t mode);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(int folder, const char* from, const char* to);

  /// The real system calls.
  static const Steps& system();
};

/// At most this many temporary names are tried per save.
inline constexpr int MAX_ATTEMPTS = 128;

/// What a link at the target leads to: fills the status and answers 0, or
/// answers the errno of the failure (ENOENT: a dangling link).
using FollowLink = std::function<int(struct stat&)>;

/// Writes `bytes` to `target` as described above.
[[nodiscard]] std::expected<void, SaveError> write(const std::string& target, std::span<const uint8_t> bytes);
/// The same through the given system calls.
[[nodiscard]] std::expected<void, SaveError> write(const std::string& target, std::span<const uint8_t> bytes,
                                                   const Steps& steps);
/// The same for the file `name` inside the open folder `folder`: every step
/// (the look at the target, the temporary file, the rename, the clean-up
/// and the flush) works inside that descriptor, and a link at the name is
/// judged through `follow`.
[[nodiscard]] std::expected<void, SaveError> write_at(int folder, std::string_view name, std::span<const uint8_t> bytes,
                                                      const Steps& steps, const FollowLink& follow);

/// Takes the next piece of the content to save; false when it could not be
/// written (the save then fails with that write's error).
using Put = std::function<bool(std::span<const uint8_t>)>;
/// Makes the content to save, handing it to `put` piece by piece, in
/// order; false when it stopped short.
using Produce = std::function<bool(const Put&)>;

/// The same as `write_at` with the content made while it is written, so
/// that a large file is never held whole: the pieces are gathered into
/// large writes. Content that stops short fails the save like a failed
/// write; the target is then left as it was.
[[nodiscard]] std::expected<void, SaveError> write_at(int folder, std::string_view name, const Produce& produce,
                                                      const Steps& steps, const FollowLink& follow);

/// The counter value the next temporary name will use (nothing is taken).
uint64_t peek_counter();
/// The temporary file name of a save to a file named `target_name` (the
/// last component of the target path) for a counter value in this process:
/// ".{target_name}.brivel-save-{pid}-{n}.tmp", the target's name cut to its
/// first MAX_NAME_IN_TEMPORARY bytes so that the whole fits in a file name.
std::string temporary_name(std::string_view target_name, uint64_t counter);

/// The most bytes of the target's name that a temporary name repeats.
inline constexpr size_t MAX_NAME_IN_TEMPORARY = 200;

}  // namespace brivel::engine::io::safe_save
