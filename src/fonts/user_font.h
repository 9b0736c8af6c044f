#pragma once
// Fonts the user adds while the engine runs: checking and unpacking the file
// (TrueType, OpenType, collections, WOFF and WOFF2), the name it is recorded
// under, and the errors shown to the user. The faces of an added font join
// the database's loaded faces until the font is removed.

#include "fonts/sfnt.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::fonts {

struct UserFont;

/// Why a font could not be added or removed; `text()` is what the user sees.
struct UserFontError {
  enum class Kind { Empty, TooLarge, NotAFont, BadWebFont, Unreadable, AlreadyAvailable, TooMany, NotAdded };
  Kind kind = Kind::Empty;
  uint64_t size = 0;       ///< TooLarge: the size in bytes
  uint64_t limit_mb = 50;  ///< TooLarge: the limit that was passed, in MB
  std::string detail;      ///< BadWebFont, Unreadable: the reason; NotAdded: the name
  std::vector<std::string> families;  ///< AlreadyAvailable
  std::string text() const;
  friend bool operator==(const UserFontError&, const UserFontError&) = default;
};

namespace user {

/// The most bytes a font file may have.
inline constexpr uint64_t MAX_FILE_BYTES = 50ull * 1024 * 1024;
/// The most bytes a web font may unpack to.
inline constexpr uint64_t MAX_UNPACKED_BYTES = 128ull * 1024 * 1024;
/// The most fonts added at once.
inline constexpr size_t MAX_USER_FONTS = 1000;
/// The most faces (named instances included) of one added file.
inline constexpr size_t MAX_FACES_PER_FILE = 256;
/// The most characters of a recorded file name's stem.
inline constexpr size_t MAX_STEM_CHARS = 64;

enum class Kind { TrueType, Cff, Collection, Woff, Woff2 };

/// The kind of font data by its first four bytes.
std::optional<Kind> sniff(Bytes data);
/// Checks the size and kind of a font file and unpacks a web font.
[[nodiscard]] std::expected<std::vector<uint8_t>, UserFontError> decode_font_file(Bytes data);
/// The name a font is recorded under, from the name it came with.
std::string stored_name(std::string_view given, Bytes font_data);
/// The name made unique among the added fonts' names (ASCII
/// case-insensitively) by a number before the extension.
std::string unique_name(const std::string& name, std::span<const UserFont> added);
/// Unpacks a WOFF file into the font it holds; the text is the reason.
[[nodiscard]] std::expected<std::vector<uint8_t>, std::string> unpack_woff(Bytes data);
/// Unpacks a WOFF2 file into the font it holds; the text is the reason.
[[nodiscard]] std::expected<std::vector<uint8_t>, std::string> unpack_woff2(Bytes data);

}  // namespace user

}  // namespace brivel::fonts
