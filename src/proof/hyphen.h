#pragma once
// brivel::proof hyphenation: where a word may be broken with a hyphen.
//
// Per word (a run of letters and apostrophes, apostrophes trimmed at both
// ends), lower-cased character by character:
//   English (and untagged text): the compiled-in word list, also through a
//     stripped "'s", "s", "es", "ed" or "d" ending; then the US English
//     patterns; then a vowel heuristic for words the patterns cannot spell
//     (an "ñ", say).
//   Polish: the exceptions of the Polish patterns, the patterns, then a
//     Polish vowel heuristic.
//   Any other language: nothing. English rules would break German or
//     French words at plainly wrong places; soft hyphens still work there.
// The limits then drop breaks too near a word's ends, short words,
// capitalised words (on request) and all-capital ones (unless asked for:
// those then get the breaks of their lower-case form). Positions are
// character indices into the text: the break falls before that character.

#include "proof/proof_lang.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace brivel::proof {

/// What `hyphen::hyphen_points_in` keeps. Line layout and the manual
/// hyphenation command pass 5, 2, 2, true and the document's setting for
/// words in capitals.
struct HyphenLimits {
  /// A word needs at least max(min_word, 2) letters.
  unsigned min_word = 5;
  /// Letters that must stand before a break (at least 1).
  unsigned min_before = 2;
  /// Letters that must follow a break (at least 1).
  unsigned min_after = 2;
  /// Whether words beginning with an upper-case letter are hyphenated.
  bool capitalized = true;
  /// Whether words written all in capitals ("NATO", "INTERNATIONAL") are
  /// hyphenated; they then take the breaks of their lower-case form. The
  /// document setting "hyphenate words in capitals" sets it.
  bool all_capitals = false;
};

/// The breaks of a lower-cased word from the word list (positions 1 to 63,
/// ascending), found as itself or through a stripped ending whose stem has
/// 2 characters or more; none when neither is listed. A listed word with
/// no breaks gives an empty list, which callers take as the answer. A
/// listed word with a letter the English patterns cannot spell (the list's
/// breaks come from them) counts as not listed.
std::optional<std::vector<uint32_t>> core_breaks(std::string_view word);

namespace hyphen {

/// The pattern texts built into the program.
std::string_view en_us_pat();
std::string_view pl_pat();

/// Vowels: a e i o u y and every non-ASCII letter except 32 consonants
/// with diacritics ("ł", "ñ", "ß" ...); upper case counts as lower.
bool is_vowel(char32_t c);
/// Syllable breaks of a lower-cased word of 4 letters or more (nothing
/// for shorter words or words with a non-letter).
std::vector<uint32_t> heuristic_points(std::span<const char32_t> word);
std::vector<uint32_t> heuristic_points_pl(std::span<const char32_t> word);

/// The candidate breaks of every word of the text, before the limits.
std::vector<uint64_t> word_breaks_in(std::string_view text, ProofLang lang);
/// The breaks the limits allow, ascending character indices.
std::vector<uint64_t> hyphen_points_in(std::string_view text, const HyphenLimits& limits, ProofLang lang);
/// `hyphen_points_in` for English.
std::vector<uint64_t> hyphen_points(std::string_view text, const HyphenLimits& limits);

}  // namespace hyphen
}  // namespace brivel::proof
