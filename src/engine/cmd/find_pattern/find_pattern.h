#pragma once
// Find patterns: what a user types into the Find what and Replace with
// boxes, made into something the search can run.
//
// How it works
// ------------
// `compile` turns the Find what text into one regular expression according
// to the options: plain text with ^-codes (the default), wildcards, literal
// text, or the user's own regular expression. The search presents a story to
// the expression as paragraph text ("\t" tab, "\n" line break, U+000C page
// break, U+000E column break, U+FFFC object anchor) with U+000D between the
// paragraphs of one search unit, or U+001D after a paragraph that ends a
// section; the codes are written in those terms. `parse_replace` cuts the
// Replace with text into pieces that `expand` fills in for every match.
// The expression itself runs on the engine in regex.h.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine::cmd::find_pattern {

/// The Find what text may hold at most this many characters.
inline constexpr size_t TEXT_LIMIT = 1024;
/// The largest repetition count of a wildcard pattern.
inline constexpr uint32_t COUNT_LIMIT = 1000;

/// The nine search options.
struct Options {
  bool match_case = false;
  bool whole_word = false;
  bool match_prefix = false;
  bool match_suffix = false;
  bool ignore_punct = false;
  bool ignore_space = false;
  bool wildcards = false;
  bool regex = false;
  bool special = true;

  friend bool operator==(const Options&, const Options&) = default;
};

struct Compiled {
  /// The regular-expression text.
  std::string pattern;
  bool case_insensitive = false;
  /// The pattern can match a paragraph or section mark, so runs of sibling
  /// paragraphs are searched as one text.
  bool spans_paragraphs = false;
  /// When the pattern matches exactly one text (case folded when
  /// case_insensitive), bounded by word edges as the two flags say: that
  /// text, so that the search may look for it directly.
  std::optional<std::string> literal;
  bool word_start = false;
  bool word_end = false;
};

/// The Find what text as a regular expression; fails with the user-facing
/// message.
[[nodiscard]] std::expected<Compiled, std::string> compile(std::string_view text, const Options& options);

/// One part of a parsed Replace with text.
struct Piece {
  enum class Kind : uint8_t { Text, Matched, Group, Clipboard };
  Kind kind = Kind::Text;
  /// The literal text of a Text piece.
  std::string text;
  /// 1 to 9 for a Group piece.
  uint32_t group = 0;

  friend bool operator==(const Piece&, const Piece&) = default;
};

/// The Replace with text as pieces; never fails: what is no code is text.
std::vector<Piece> parse_replace(std::string_view with, const Options& options);

/// One replacement: the pieces filled in from the matched text, its groups
/// (index 0 is group 1; none for a group that took no part) and the
/// clipboard's plain text. U+000D in the result is a paragraph break.
std::string expand(std::span<const Piece> pieces, std::string_view matched,
                   std::span<const std::optional<std::string_view>> groups, std::string_view clipboard);

/// The pattern text of a Find box code (the character after "^").
std::optional<std::string_view> find_code(char32_t c);

/// A numeric code: the character it names and how many characters after
/// the "^" it uses.
struct NumericCode {
  char32_t ch;
  size_t used;
};
/// The numeric code starting at `at` (just after a "^"), or none.
std::optional<NumericCode> numeric_code(std::u32string_view text, size_t at);

/// A regular expression matching exactly `c`.
std::string lit(char32_t c);

/// One side of a repetition count: none when blank, else the number or the
/// message of a bad side.
[[nodiscard]] std::expected<std::optional<uint32_t>, std::string> count(std::u32string_view side);

}  // namespace brivel::engine::cmd::find_pattern
