/*
 * Edits a paragraph's line-break offsets in place according to two independent switches. The first
 * either filters out offsets next to listed punctuation or adds one between neighbouring wide
 * characters; the second may then add offsets inside words. Additions go at the end of the list,
 * so a final sort restores order and removes repeats.
 */
#include "layout/para/kinsoku.h"

#include "unicode/unicode.h"

#include <algorithm>
#include <array>

namespace brivel::layout::kinsoku {

namespace {

// Closing punctuation, iteration marks, small and full-width stops.
constexpr std::array<char32_t, 40> NOT_AT_START = {
    0x3001, 0x3002, 0xFF0C, 0xFF0E, 0x30FB, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF01, 0x309B, 0x309C, 0x30FD, 0x30FE, 0x309D,
    0x309E, 0x3005, 0x303B, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x3017, 0x3019, 0x301B, 0x301E, 0x301F,
    0xFF09, 0xFF3D, 0xFF5D, 0xFF60, 0xFF61, 0xFF63, 0xFF64, 0xFF65, 0xFF9E, 0xFF9F, 0xFF05, 0xFFE0,
};

// Opening brackets and currency signs that lead what follows.
constexpr std::array<char32_t, 18> NOT_AT_END = {
    0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0x3014, 0x3016, 0x3018, 0x301A,
    0x301D, 0xFF08, 0xFF3B, 0xFF5B, 0xFF5F, 0xFF62, 0xFF04, 0xFFE1, 0xFFE5,
};

// Wide letters are excluded, so the word-wrap step, which runs after the kinsoku filter, cannot
// bring back a break beside a listed character.
bool is_word_char(char32_t c) { return (unicode::is_alphabetic(c) || unicode::is_numeric(c)) && !is_wide(c); }

void sort_unique(std::vector<uint64_t>& v) {
  if (v.size() <= 20) {
    for (size_t i = 1; i < v.size(); ++i)
      for (size_t j = i; j > 0 && v[j - 1] > v[j]; --j) std::swap(v[j - 1], v[j]);
  } else if (!std::is_sorted(v.begin(), v.end())) {
    std::sort(v.begin(), v.end());
  }
  // std::unique drops only neighbouring equals, so the sort must come first.
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

bool cannot_begin_line(char32_t c) { return std::find(NOT_AT_START.begin(), NOT_AT_START.end(), c) != NOT_AT_START.end(); }

bool cannot_end_line(char32_t c) { return std::find(NOT_AT_END.begin(), NOT_AT_END.end(), c) != NOT_AT_END.end(); }

bool is_wide(char32_t c) {
  // The gaps matter: the ideographic space U+3000, the combining sound marks U+3099 and U+309A,
  // and Hangul syllables are not wide.
  return (c >= 0x2E80 && c <= 0x2FFF) || (c >= 0x3001 && c <= 0x303F) || (c >= 0x3040 && c <= 0x3098) ||
         (c >= 0x309B && c <= 0x30FF) || (c >= 0x3100 && c <= 0x312F) || (c >= 0x3190 && c <= 0x31FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF01 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

void apply(std::string_view text, std::vector<uint64_t>& opportunities, Kinsoku kinsoku, WordWrap word_wrap) {
  if (kinsoku == Kinsoku::On) {
    // Both lists hold East Asian characters only: an ASCII byte beside the
    // break is an ASCII character that neither list holds.
    const auto ascii = [&](uint64_t at) { return static_cast<uint8_t>(text[at]) < 0x80; };
    std::erase_if(opportunities, [&](uint64_t b) {
      if (b > text.size()) return false;
      // At b == text.size() no character follows, so the length test must precede the byte read.
      // In "あ。" offset 3 decodes to U+3002 and is erased.
      if (b < text.size() && !ascii(b) && cannot_begin_line(unicode::decode_utf8(text, b).cp)) return true;
      return b > 0 && !ascii(b - 1) && cannot_end_line(unicode::decode_utf8_before(text, b).cp);
    });
  } else {
    // Any two East Asian characters, punctuation included, may part.
    bool prev_wide = false;
    for (auto [cp, off, len] : unicode::Utf8Chars(text)) {
      const bool wide = is_wide(cp);
      // The offset is where the second character starts: "あい" adds 3, and offset 0 is never added.
      if (wide && prev_wide) opportunities.push_back(off);
      prev_wide = wide;
    }
  }
  if (word_wrap == WordWrap::Off) {
    // Between any two grapheme clusters that begin with word characters.
    const unicode::GraphemeBoundaries boundaries(text);
    const std::vector<size_t>& starts = boundaries.offsets();
    // Starts at 1 because each step reads the preceding cluster, and skips the last entry: starts
    // 0, 1, 2 test only offset 1.
    for (size_t i = 1; i + 1 < starts.size(); ++i) {
      if (is_word_char(unicode::decode_utf8(text, starts[i - 1]).cp) &&
          is_word_char(unicode::decode_utf8(text, starts[i]).cp))
        opportunities.push_back(starts[i]);
    }
  }
  sort_unique(opportunities);
}

}  // namespace brivel::layout::kinsoku
