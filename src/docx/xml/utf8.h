#pragma once
// UTF-8 checks and repairs for XML input.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brivel::docx::xml {

/// Nothing when `s` is well-formed UTF-8; otherwise the description of the
/// first fault: "invalid utf-8 sequence of {n} bytes from index {i}" or
/// "incomplete utf-8 byte sequence from index {i}" (indexes within `s`,
/// plus `base` where `s` is a piece of a larger text).
std::optional<std::string> utf8_error(std::string_view s, size_t base = 0);

/// Whether `s` is well-formed UTF-8 (`utf8_error` gives nothing), without
/// making a description.
bool valid_utf8(std::string_view s);

/// The length of `s` less the incomplete character it ends in, when that
/// is its first fault; else the whole length.
size_t whole_characters(std::string_view s);

/// Appends `s`, each maximal ill-formed subpart replaced by U+FFFD.
void append_lossy(std::string& out, std::string_view s);

/// `s` with ill-formed subparts replaced by U+FFFD.
inline std::string lossy(std::string_view s) {
  std::string out;
  append_lossy(out, s);
  return out;
}

/// Decodes UTF-16 code units (after a byte-order mark) into UTF-8. Whole
/// 2-byte units only (an odd last byte is ignored); unpaired surrogates
/// become U+FFFD, and the unit after a lone high surrogate is decoded afresh.
std::string utf16_to_utf8(std::span<const uint8_t> units, bool big_endian);

/// Where `offset` lies in `text`, as a person looks for it: " at line {},
/// column {}" (lines from 1 at line feeds, characters from 1 counting UTF-8
/// lead bytes); an offset past the end is the end.
std::string text_place(std::string_view text, size_t offset);

}  // namespace brivel::docx::xml
