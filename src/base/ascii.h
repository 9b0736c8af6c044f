#pragma once
// ASCII-only text helpers for names that file formats and the command line
// compare without regard to case: part names, extensions, keywords, colour
// and character codes. Bytes outside A–Z (UTF-8 included) pass unchanged,
// so these never depend on a locale and never split a multi-byte character.
// Text in a document, whose case rules are Unicode's, goes through
// unicode::to_lower instead.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brivel::ascii {

/// `c` with A–Z made a–z; every other byte unchanged.
constexpr char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// `text` with A–Z made a–z; every other byte unchanged.
inline std::string to_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = to_lower(c);
  return out;
}

/// Whether `a` and `b` are the same bytes once A–Z are made a–z.
constexpr bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (to_lower(a[i]) != to_lower(b[i])) return false;
  }
  return true;
}

/// The value of a hexadecimal digit (0–9, a–f, A–F), or nothing for any other byte.
constexpr std::optional<uint8_t> hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

}  // namespace brivel::ascii
