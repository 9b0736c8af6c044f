/*
 * Reads a character by decoding the first code point of a string, and encodes it as UTF-8 alike
 * for the writer and for a value.
 */
#include "doc/json/char_json.h"

#include "unicode/unicode.h"

namespace brivel::doc {

namespace {

std::string char_text(char32_t c) {
  std::string s;
  unicode::append_utf8(s, c);
  return s;
}

}  // namespace

json::Result<char32_t> read_char(json::De& de) {
  auto s = de.read_string();
  if (!s) return std::unexpected(de.invalid_type("a character"));
  if (!s->empty()) {
    unicode::Decoded d = unicode::decode_utf8(*s, 0);
    // For "é" both sides are 2; for "ab" 1 differs from 2 and the read fails.
    if (d.len == s->size()) return d.cp;
  }
  return std::unexpected(json::Error::invalid_value(json::Unexpected::str(*s), "a character"));
}

void write_char(json::Writer& w, char32_t c) { w.string(char_text(c)); }

json::Value char_value(char32_t c) { return json::Value(char_text(c)); }

}  // namespace brivel::doc
