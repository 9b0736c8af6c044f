#pragma once
// brivel::unicode: the engine's one door to Unicode data.
//
// Character properties come from ICU, which only unicode.cpp includes; this
// header stays free of ICU so that users don't inherit its headers. UTF-8
// decoding and encoding are plain inline code here.
//
// Decoding never fails: a byte sequence that is not well-formed UTF-8 decodes
// as U+FFFD, one replacement per maximal ill-formed subpart (the W3C/Unicode
// "substitution of maximal subparts" practice), so every byte is consumed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::unicode {

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// ---------------------------------------------------------------- properties

/// The White_Space property (the same set as Rust's char::is_whitespace).
bool is_white_space(char32_t c);
/// The Alphabetic property.
bool is_alphabetic(char32_t c);
/// A numeric general category: Nd, Nl or No.
bool is_numeric(char32_t c);
/// The Uppercase and Lowercase properties.
bool is_uppercase(char32_t c);
bool is_lowercase(char32_t c);
/// True when the character's Grapheme_Cluster_Break is Other: it neither
/// joins the character before it nor the one after it, so a text of such
/// characters has a grapheme boundary between every two.
bool is_plain_grapheme(char32_t c);

/// Appends the full upper-case mapping of `c` (which may be several
/// characters: U+00DF becomes "SS"), without regard to any language.
void append_upper(std::string& out, char32_t c);

// ---------------------------------------------------------------- UTF-8

/// One decoded character: its code point and how many bytes it took (1 to 4).
struct Decoded {
  char32_t cp;
  uint32_t len;
};

/// The character of two to four bytes (or the ill-formed byte) that starts
/// at byte `pos`; `decode_utf8` without its ASCII case.
constexpr Decoded decode_utf8_multibyte(std::string_view s, size_t pos) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t b0 = byte(pos);
  size_t need;
  char32_t cp;
  uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1; cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2; cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;       // no overlongs
    else if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3; cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;       // no overlongs
    else if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return {REPLACEMENT_CHARACTER, 1};
  }
  uint32_t len = 1;
  for (size_t k = 0; k < need; ++k) {
    const size_t i = pos + 1 + k;
    if (i >= s.size()) return {REPLACEMENT_CHARACTER, len};
    const uint8_t b = byte(i);
    if (k == 0 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return {REPLACEMENT_CHARACTER, len};
    cp = (cp << 6) | (b & 0x3F);
    ++len;
  }
  return {cp, len};
}

/// Decodes the character that starts at byte `pos` (pos < s.size()).
/// ASCII, most characters of most text, is decoded in place; the longer
/// forms are left to a call.
[[gnu::always_inline]] constexpr Decoded decode_utf8(std::string_view s, size_t pos) {
  const auto b0 = static_cast<uint8_t>(s[pos]);
  if (b0 < 0x80) [[likely]] return {b0, 1};
  return decode_utf8_multibyte(s, pos);
}

/// Decodes the character that ends at byte `pos` (0 < pos <= s.size()),
/// splitting ill-formed bytes exactly as decoding forwards from the start of
/// `s` would.
constexpr Decoded decode_utf8_before(std::string_view s, size_t pos) {
  // A character of two or more bytes is a lead byte and continuation bytes
  // only, and every byte that is no continuation byte starts a character; so
  // the nearest such byte within four is the only candidate.
  const size_t lowest = pos >= 4 ? pos - 4 : 0;
  for (size_t start = pos; start > lowest;) {
    --start;
    if ((static_cast<uint8_t>(s[start]) & 0xC0) != 0x80) {
      const Decoded d = decode_utf8(s, start);
      if (start + d.len == pos) return d;
      break;
    }
  }
  return {REPLACEMENT_CHARACTER, 1};
}

/// Appends the UTF-8 form of `c`; a surrogate or a value above U+10FFFF
/// appends U+FFFD.
void append_utf8(std::string& out, char32_t c);

/// The number of characters (decoded as above) in `s`.
size_t count_chars(std::string_view s);

/// The byte offset at which the character numbered `n` (from 0) starts, or
/// s.size() when `s` has at most n characters.
size_t char_offset(std::string_view s, size_t n);

/// Iterates the characters of a UTF-8 text: `for (auto [cp, off, len] : Utf8Chars(s))`.
class Utf8Chars {
 public:
  struct Item {
    char32_t cp;
    size_t off;  // byte offset of the character
    uint32_t len;
  };
  class iterator {
   public:
    constexpr iterator(std::string_view s, size_t pos) : m_s(s), m_pos(pos) {}
    constexpr Item operator*() const {
      const Decoded d = decode_utf8(m_s, m_pos);
      return {d.cp, m_pos, d.len};
    }
    constexpr iterator& operator++() {
      m_pos += decode_utf8(m_s, m_pos).len;
      return *this;
    }
    constexpr bool operator==(const iterator& o) const { return m_pos == o.m_pos; }

   private:
    std::string_view m_s;
    size_t m_pos;
  };

  constexpr explicit Utf8Chars(std::string_view s) : m_s(s) {}
  constexpr iterator begin() const { return {m_s, 0}; }
  constexpr iterator end() const { return {m_s, m_s.size()}; }

 private:
  std::string_view m_s;
};

// ---------------------------------------------------------------- graphemes

/// The extended grapheme cluster boundaries (UAX #29) of one text, as byte
/// offsets. The start and the end of the text count as boundaries, so an
/// empty text has the single boundary 0. Ill-formed bytes segment as the
/// U+FFFD characters they decode to.
class GraphemeBoundaries {
 public:
  explicit GraphemeBoundaries(std::string_view text);

  bool is_boundary(size_t off) const;
  /// The first boundary greater than `off`, if any.
  std::optional<size_t> next_after(size_t off) const;
  /// The last boundary less than `off`, if any.
  std::optional<size_t> prev_before(size_t off) const;
  /// Every boundary, ascending.
  const std::vector<size_t>& offsets() const { return m_offsets; }

 private:
  std::vector<size_t> m_offsets;
};

// ---------------------------------------------------------------- number rules

/// Which of ICU's rule-based number formats to use: the spelled-out numbers
/// of a language, or the algorithmic numbering systems (roman numerals and
/// the like, under the locale "root").
enum class NumberRules : uint8_t { SpellOut, NumberingSystem };

/// `n` written by the rule set `rule_set` (such as "%spellout-cardinal" or
/// "%roman-lower") of the locale's rules of that kind, as ICU's rule-based
/// number formatting writes it; nothing when ICU has no such rules. An
/// independent source to check the engine's own number texts against.
std::optional<std::string> rule_based_number(NumberRules rules, std::string_view locale, std::string_view rule_set,
                                             uint64_t n);

// ---------------------------------------------------------------- trimming

/// `s` without leading White_Space characters.
std::string_view trim_start(std::string_view s);
/// `s` without trailing White_Space characters.
std::string_view trim_end(std::string_view s);
/// `s` without White_Space at both ends (Rust's str::trim).
std::string_view trim(std::string_view s);
/// A text as messages show it: in double quotation marks, with backslash,
/// quotation mark, NUL, tab, carriage return and line feed as \\, \", \0,
/// \t, \r, \n and the other control characters (C0, DEL, C1) as \u{hex}.
std::string debug_quoted(std::string_view s);

}  // namespace brivel::unicode
