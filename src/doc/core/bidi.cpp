/*
 * Classifies code points by fixed ranges, with Unicode property lookups added for letters and
 * digits. has_rtl decodes UTF-8 text and applies the right-to-left test to one code point at a
 * time.
 */
#include "doc/core/bidi.h"

#include "unicode/unicode.h"

namespace brivel::doc::bidi {

bool is_word_char(char32_t c) {
  if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) return true;
  if (unicode::is_alphabetic(c) || unicode::is_numeric(c)) return true;
  switch (c) {
    case 0x0027:  // apostrophe (the typographic U+2019 is punctuation)
    case 0x005F:  // low line
    case 0x0640:  // Arabic tatweel
    case 0x0670:  // Arabic superscript alef
    case 0x200C:  // zero-width non-joiner
    case 0x200D:  // zero-width joiner
      return true;
    default:
      break;
  }
  // Combining marks count as word characters, so "e" followed by U+0301 stays one word instead of
  // ending before the accent.
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) ||
         (c >= 0x06D6 && c <= 0x06DC) || (c >= 0x06DF && c <= 0x06E8) || (c >= 0x06EA && c <= 0x06ED) ||
         (c >= 0x08D3 && c <= 0x08FF);
}

bool is_complex_script(char32_t c) {
  return (c >= 0x0590 && c <= 0x0EFF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
         (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

namespace {
// Differs from is_complex_script only in its first range, which stops at U+08FF: Devanagari U+0905
// needs complex shaping but isn't right-to-left.
bool is_rtl(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
         (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}
}  // namespace

bool has_rtl(std::string_view text) {
  for (auto [cp, off, len] : unicode::Utf8Chars(text)) {
    (void)off;
    (void)len;
    // The first hit decides; empty text gives false.
    if (is_rtl(cp)) return true;
  }
  return false;
}

}  // namespace brivel::doc::bidi
