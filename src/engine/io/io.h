#pragma once
// io: opening and saving documents by format.
//
// How it works
// ------------
// Paths reach files through a FileAccess (file_access.h): the session's,
// or an open one for the overloads without.
//
// Opening a file: only a regular file is opened, and its size is checked
// before a byte is read (over 2 GiB is refused), the whole file is read, and the extension of its name picks
// the reader; a name without one, or with one no reader claims, is judged
// by its content (a compound file, a ZIP package, an RTF signature, plain
// text), and a file whose content matches nothing is refused. Plain text
// has lower limits (MAX_TEXT_FILE_SIZE, MAX_TEXT_LINES). An extension
// alone never makes bytes a document: each reader checks its own format.
// HTML opened from a path may load the pictures beside it (LocalImages).
// Every opened document is made non-empty.
//
// Saving: the extension picks the writer (plain text and the JSON document
// file here, the other formats through io_ext), a password encrypts Word
// packages and is refused for every other format, and the bytes reach the
// disk through safe_save::write, which never leaves a damaged target.
//
// Messages are plain texts; most begin with the path or name and a colon.

#include "doc/document/document.h"
#include "engine/io/file_access.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine::io {

/// Files larger than this are not read; exactly this size is.
inline constexpr uint64_t MAX_FILE_SIZE = uint64_t{2147483648};
/// Plain-text files larger than this are not opened, nor those of more
/// lines: every line becomes a paragraph of about a kilobyte, so these keep
/// an opened text file near a gigabyte of memory.
inline constexpr uint64_t MAX_TEXT_FILE_SIZE = uint64_t{64} << 20;
inline constexpr uint64_t MAX_TEXT_LINES = 1'000'000;

/// An opened document, whether it was a password-encrypted Word package, and
/// warnings for the user: what the reader passed over because it does not
/// read it yet ("in.docx: 2 pictures and drawings, 1 equation not read").
struct Opened {
  doc::Document doc;
  bool encrypted = false;
  std::vector<std::string> warnings;
};

/// What a save produced besides the file: warnings for the user, such as
/// what the format could not hold.
struct Saved {
  std::vector<std::string> warnings;
};

/// Bytes to write, with the warnings of producing them.
struct SavedBytes {
  std::vector<uint8_t> bytes;
  std::vector<std::string> warnings;
};

/// The text after the last "." of the name's last component ("/" and "\"
/// both separate components), ASCII letters lower-cased; empty when that
/// component has no "." or ends with one.
std::string extension(std::string_view name);

/// The refusal of a file of `size` bytes at `path`, or nothing when it may
/// be read.
std::optional<std::string> size_refusal(std::string_view path, uint64_t size);
/// The refusal of plain text too large to open, or nothing when it may be.
std::optional<std::string> text_refusal(std::string_view name, std::span<const uint8_t> bytes);

[[nodiscard]] std::expected<Opened, std::string> open_path_with(const std::string& path, std::optional<std::string_view> password);
/// The same through `access` (the file, and the pictures it names beside it).
[[nodiscard]] std::expected<Opened, std::string> open_path_with(const FileAccess& access, const std::string& path,
                                                                std::optional<std::string_view> password);
[[nodiscard]] std::expected<doc::Document, std::string> open_path(const std::string& path);
[[nodiscard]] std::expected<Opened, std::string> open_bytes_with(std::string_view name, std::span<const uint8_t> bytes,
                                                   std::optional<std::string_view> password);
[[nodiscard]] std::expected<doc::Document, std::string> open_bytes(std::string_view name, std::span<const uint8_t> bytes);
/// Opening by content alone; `extension` only shapes the message.
[[nodiscard]] std::expected<Opened, std::string> open_by_content(std::string_view name, std::string_view extension,
                                                   std::span<const uint8_t> bytes,
                                                   std::optional<std::string_view> password);
/// Text of unknown encoding, decoded as plain text files are.
std::string decode_text(std::span<const uint8_t> bytes);

/// Whether the extension names a Word package, the only files a password
/// can encrypt.
bool can_encrypt(std::string_view name);

[[nodiscard]] std::expected<Saved, std::string> save_path_with(const std::string& path, const doc::Document& document,
                                                 std::optional<std::string_view> password,
                                                 std::optional<bool> markup);
/// The same through `access`.
[[nodiscard]] std::expected<Saved, std::string> save_path_with(const FileAccess& access, const std::string& path,
                                                               const doc::Document& document,
                                                               std::optional<std::string_view> password,
                                                               std::optional<bool> markup);
[[nodiscard]] std::expected<Saved, std::string> save_path(const std::string& path, const doc::Document& document);
[[nodiscard]] std::expected<SavedBytes, std::string> save_bytes_with(std::string_view name, const doc::Document& document,
                                                       std::optional<std::string_view> password,
                                                       std::optional<bool> markup);
/// The bytes of a save, never encrypted.
[[nodiscard]] std::expected<SavedBytes, std::string> save_bytes_opts(std::string_view name, const doc::Document& document,
                                                       std::optional<bool> markup);

}  // namespace brivel::engine::io
