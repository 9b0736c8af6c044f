#pragma once
// Liang hyphenation patterns in TeX notation: a table of letter sequences
// with the values of the gaps between their letters, and exception words
// written with their hyphens. A word's value in each gap is the largest
// value any matching pattern gives it; odd values allow a break.
//
// Text format read by `Patterns::parse`: lines (a CR before the LF
// dropped), trimmed; "#" lines skipped; "%" starts a comment; tokens split
// at white space. "\hyphenation{" (or the bare token "\hyphenation") starts
// exception mode, any other "\command{" ends it, and a token ending in "}"
// closes the group after it is read. Tokens holding "-" are exceptions in
// either mode. A pattern is letters with single ASCII digits in the gaps
// ("." is the word boundary). Nothing fails: unusable tokens are dropped.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brivel::proof::patterns {

/// A pattern's letter codes packed 6 bits each, the first letter highest,
/// with the number of letters in bits 120 to 127 (as two 64-bit halves).
struct Key {
  uint64_t lo = 0;
  uint64_t hi = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

/// A fast multiplicative hash: each 8-byte little-endian word w, then each
/// remaining byte b, gives h = (rotl(h, 5) ^ w) * 0x517cc1b727220a95.
class FxHasher {
 public:
  static constexpr uint64_t SEED = 0x517cc1b727220a95;
  void write_u64(uint64_t w) { m_hash = (rotl5(m_hash) ^ w) * SEED; }
  void write(std::span<const uint8_t> bytes);
  uint64_t finish() const { return m_hash; }
  /// A key is hashed as its low half, then its high half.
  size_t operator()(const Key& key) const {
    FxHasher h;
    h.write_u64(key.lo);
    h.write_u64(key.hi);
    return h.finish();
  }

 private:
  static uint64_t rotl5(uint64_t x) { return (x << 5) | (x >> 59); }
  uint64_t m_hash = 0;
};

/// Patterns longer than this many letters are dropped.
inline constexpr unsigned MAX_PATTERN_LETTERS = 20;
/// The last letter code a pattern set hands out ("." has 1).
inline constexpr uint8_t LAST_CODE = 62;

class Patterns {
 public:
  /// Reads a pattern text; never fails.
  static Patterns parse(std::string_view text);
  /// The process-wide US English and Polish tables, read on first use.
  static const Patterns& en_us();
  static const Patterns& pl();

  /// Adds one pattern ("ze4p3p"); false when it was dropped (no letters,
  /// more than 20 letters, or a letter beyond the last code).
  bool insert(std::string_view pattern);
  /// Adds one exception written with hyphens ("gdzie-nie-gdzie").
  void insert_exception(std::string_view word);

  /// The value of each gap of the word, n + 1 entries (entry k before
  /// character k, entry n after the last); none when a character is
  /// outside the alphabet.
  std::optional<std::vector<uint8_t>> values(std::span<const char32_t> word) const;
  /// The positions 1 to n - 1 with an odd value; none as for `values`.
  std::optional<std::vector<uint32_t>> points(std::span<const char32_t> word) const;
  /// The points of an exception word (lower case), or none.
  std::optional<std::vector<uint32_t>> exception(std::string_view word) const;

  size_t pattern_count() const { return m_patterns; }
  size_t exception_count() const { return m_exceptions.size(); }
  unsigned max_len() const { return m_max_len; }
  /// The letter code of a character; 0 when it is outside the alphabet.
  uint8_t code(char32_t c) const;

 private:
  struct Entry {
    std::vector<uint8_t> values;
    /// Set when the key is a pattern itself; an entry without it only
    /// tells that longer patterns begin with these letters.
    bool pattern = false;
  };
  std::array<uint8_t, 128> m_codes = initial_codes();
  std::vector<std::pair<char32_t, uint8_t>> m_wide_codes;
  uint8_t m_next_code = 2;
  std::unordered_map<Key, Entry, FxHasher> m_table;
  std::unordered_map<std::string, std::vector<uint32_t>> m_exceptions;
  unsigned m_max_len = 0;
  size_t m_patterns = 0;

  static constexpr std::array<uint8_t, 128> initial_codes() {
    std::array<uint8_t, 128> codes{};
    codes['.'] = 1;
    return codes;
  }
};

}  // namespace brivel::proof::patterns
