#include "unicode/unicode.h"

#include <unicode/uchar.h>

namespace brivel::unicode {

bool is_white_space(char32_t c) {
  if (c > 0x10FFFF) return false;
  return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

void append_utf8(std::string& out, char32_t c) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = REPLACEMENT_CHARACTER;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

size_t count_chars(std::string_view s) {
  size_t n = 0;
  for (size_t pos = 0; pos < s.size(); pos += decode_utf8(s, pos).len) ++n;
  return n;
}

size_t char_offset(std::string_view s, size_t n) {
  size_t pos = 0;
  for (; n > 0 && pos < s.size(); --n) pos += decode_utf8(s, pos).len;
  return pos;
}

std::string_view trim_start(std::string_view s) {
  size_t pos = 0;
  while (pos < s.size()) {
    const Decoded d = decode_utf8(s, pos);
    if (!is_white_space(d.cp)) break;
    pos += d.len;
  }
  return s.substr(pos);
}

std::string_view trim_end(std::string_view s) {
  // Forward, so that ill-formed bytes split exactly as decode_utf8 splits them.
  size_t keep = 0;
  for (size_t pos = 0; pos < s.size();) {
    const Decoded d = decode_utf8(s, pos);
    pos += d.len;
    if (!is_white_space(d.cp)) keep = pos;
  }
  return s.substr(0, keep);
}

std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

}  // namespace brivel::unicode
