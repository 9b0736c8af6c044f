#pragma once
// Base64 as Word XML files carry it: pictures of Word 2003 documents and
// binary parts of Flat OPC files.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::docx::base64 {

/// Standard Base64 with "=" padding, cut into lines of `line` characters
/// joined by line feeds (no line feed before the first or after the last);
/// `line` 0 writes one line.
std::string encode(std::span<const uint8_t> bytes, size_t line = 0);

/// Decodes standard Base64 written without padding (trailing "=" must be
/// removed first): nothing for a character outside the alphabet, a length
/// that leaves one character over, or non-zero unused bits in the last
/// character.
std::optional<std::vector<uint8_t>> decode_unpadded(std::string_view text);

/// `text` with trailing "=" removed.
inline std::string_view strip_padding(std::string_view text) {
  while (text.ends_with('=')) text.remove_suffix(1);
  return text;
}

/// Whether a byte is one of the white-space characters Base64 text may be
/// broken with: space, tab, line feed, form feed, carriage return.
constexpr bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

}  // namespace brivel::docx::base64
