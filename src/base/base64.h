#pragma once
// Base64 (the standard alphabet) for every place bytes travel as text:
// encryption descriptors and protection hashes, Word XML pictures and
// Flat OPC parts, and the "data" parameters of commands. Writing is the
// same everywhere; reading differs by how forgiving the source may be.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::base64 {

/// Standard Base64 with "=" padding, cut into lines of `line` characters
/// joined by line feeds (none before the first or after the last); `line` 0
/// writes one line.
std::string encode(std::span<const uint8_t> bytes, size_t line = 0);

enum class Decode : uint8_t {
  /// A length that is a multiple of four, "=" padding only at the end, the
  /// unused bits of the last character zero; white space is refused.
  /// Each byte sequence has exactly one accepted spelling.
  Strict,
  /// As Strict but written without padding (remove trailing "=" first): a
  /// length leaving one character over is refused.
  Unpadded,
  /// Both the standard and the URL-safe alphabet; tabs, line feeds,
  /// carriage returns and spaces are skipped wherever they stand; padding
  /// may be missing. An "=" ends the group of four it stands in, so the
  /// next symbol starts a new one ("Zg==Zg==" is "ff"); bits that make no
  /// whole byte are dropped unchecked, but a group of one symbol, at the
  /// end or before "=", is refused: it is text cut short. For text people
  /// paste.
  Lenient,
};

/// The bytes, or nothing when `text` does not read under `how`.
std::optional<std::vector<uint8_t>> decode(std::string_view text, Decode how);

/// `text` with trailing "=" removed.
inline std::string_view strip_padding(std::string_view text) {
  while (text.ends_with('=')) text.remove_suffix(1);
  return text;
}

/// Whether a byte is one of the white-space characters Base64 text may be
/// broken with: space, tab, line feed, form feed, carriage return.
constexpr bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

}  // namespace brivel::base64
