#include "formats/html/white_space.h"

#include "unicode/unicode.h"

namespace brivel::formats::html {
namespace {

// ASCII answers without the property table; the rest asks it.
bool white(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  return unicode::is_white_space(c);
}

}  // namespace

std::string_view trim_space(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    const unicode::Decoded d = unicode::decode_utf8(text, start);
    if (!white(d.cp)) break;
    start += d.len;
  }
  size_t end = text.size();
  while (end > start) {
    // Splits ill-formed bytes as reading forwards would.
    const unicode::Decoded d = unicode::decode_utf8_before(text, end);
    if (!white(d.cp)) break;
    end -= d.len;
  }
  return text.substr(start, end - start);
}

bool is_blank(std::string_view text) { return trim_space(text).empty(); }

}  // namespace brivel::formats::html
