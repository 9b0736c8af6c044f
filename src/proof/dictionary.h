#pragma once
// The compiled-in English word list with the hyphenation points of every
// word. It is stored front-coded ("TWHYPH1": a magic line, then per line
// one byte of prefix shared with the line before, the rest of the line and
// a line feed) and compressed as raw DEFLATE; a line is a lower-case word
// with "-" where it may be hyphenated. `Dictionary::en_us` inflates it once
// per process; a blob that cannot be read is logged once and becomes an
// empty list.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::proof {

namespace hyphen {
/// The compressed English list as built into the program.
std::span<const uint8_t> en_us_dic();
}  // namespace hyphen

namespace dict {

/// Why a word list could not be read; `message` is the whole text.
struct DictError {
  std::string message;
};

/// The line without its hyphens and the mask of its hyphenation points:
/// bit i (1 to 63) means a break may come after the i-th character.
std::pair<std::string, uint64_t> parse_hyphenated(std::string_view line);

class Dictionary;

/// The list of a compressed blob, or an empty one after logging why it
/// cannot be read (error level, target "brivel_proof::hyphen").
Dictionary read_or_log(std::span<const uint8_t> compressed);

/// A read-only word list, sorted by bytes.
class Dictionary {
 public:
  Dictionary();
  Dictionary(const Dictionary&);
  Dictionary(Dictionary&&) noexcept;
  Dictionary& operator=(const Dictionary&);
  Dictionary& operator=(Dictionary&&) noexcept;
  ~Dictionary();

  /// Reads a raw-DEFLATE compressed list in the format above.
  [[nodiscard]] static std::expected<Dictionary, DictError> from_bytes(std::span<const uint8_t> compressed);
  /// The process-wide English list, built on first use.
  static const Dictionary& en_us();

  size_t size() const { return m_points.size(); }
  /// Word `index` (below `size()`).
  std::string_view word(size_t index) const {
    return std::string_view(m_text).substr(m_ends[index], m_ends[index + 1] - m_ends[index]);
  }
  /// The hyphenation mask of word `index`.
  uint64_t points(size_t index) const { return m_points[index]; }
  /// The hyphenation mask of exactly this word, or none.
  std::optional<uint64_t> get(std::string_view word) const;
  /// Whether exactly this word is in the list.
  bool contains(std::string_view word) const { return get(word).has_value(); }

 private:
  std::string m_text;
  std::vector<uint32_t> m_ends;
  std::vector<uint64_t> m_points;
};

}  // namespace dict
}  // namespace brivel::proof
