#pragma once
// brivel::proof::pl: Polish spelling, grammar and suggestions.
//
// How this works. The Polish dictionary is the first Hunspell pl_PL pair
// found on disk (hunspell.h lists the folders), read once per process on
// first use into a shared, immutable `AffixDict`; when none is found, or
// the one found cannot be read, the dictionary is empty for the rest of
// the process and every Polish word passes. A token is judged after
// quick tests that need no lookup (one character, digits, no letters,
// short all-capital words, no Latin letter); hyphenated tokens by their
// parts. Grammar needs no dictionary: seven rules over the text with
// Polish messages. Suggestions are cheap weighted edits of the word that
// the dictionary accepts (missing diacritics cost least), then, when too
// few are found, a scan of the stems with a weighted edit distance.

#include "proof/affix.h"
#include "proof/proof.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace brivel::proof::hunspell {
struct Environment;
}

namespace brivel::proof::pl {

/// The shared Polish dictionary, found and read on first use; the empty
/// dictionary when none could be. Logs under "brivel_proof::pl" once:
/// "Polish spelling: no Hunspell pl_PL dictionary installed" (information)
/// or "Polish spelling: {error}" (warning).
std::shared_ptr<const affix::AffixDict> dictionary();

/// The same dictionary by reference, without taking the lock once it is
/// stored (it is never replaced or freed while the process runs): for the
/// per-word path.
const affix::AffixDict& shared_dictionary();

/// Where `dictionary` will look, in place of the process's environment
/// and system folders; only takes effect before its first call. For tests.
void set_search_environment(const hunspell::Environment& env);

/// Whether a Polish word token is spelled correctly by `dict` (always true
/// for a dictionary without stems).
bool is_correct_with(const affix::AffixDict& dict, std::string_view token);
/// `is_correct_with` over the shared dictionary.
bool is_correct(std::string_view token);
/// Whether the dictionary (with case variants), the user's words or the
/// apostrophe rule (a capitalised name, an apostrophe, a Polish ending)
/// accept the word.
bool known(const affix::AffixDict& dict, std::string_view word);

namespace grammar {

/// The Polish grammar findings of a text, sorted by (start, end), stable.
std::vector<Issue> check(std::string_view text);
/// Whether the character is a letter other than a Polish (or common
/// foreign) vowel.
bool is_consonant(char32_t c);

}  // namespace grammar

namespace suggest {

/// The MAP group representative of a character, lower-cased first.
char32_t fold(char32_t c, const std::vector<std::u32string>& groups);
/// The other characters of every MAP group holding `c`, in group order.
std::u32string alternatives(char32_t c, const std::vector<std::u32string>& groups);
/// A restricted Damerau-Levenshtein distance in half units (a case or
/// diacritic difference costs 1, any other edit 2), capped at 5.
uint32_t weighted_distance(std::u32string_view m, std::u32string_view l, const std::vector<std::u32string>& groups);

/// Candidates tested against the dictionary, each at most once, keeping
/// the lowest cost of every accepted text.
class Collector {
 public:
  struct Entry {
    uint32_t cost;
    size_t order;
  };
  Collector(const affix::AffixDict& dict, std::string lowered) : m_dict(dict), m_lowered(std::move(lowered)) {}
  /// Tests a candidate (words separated by spaces) and keeps it when the
  /// dictionary accepts every word, capitalised words at one more.
  void offer(std::string_view candidate, uint32_t cost);
  /// Keeps a text without testing it, when it is new or cheaper.
  void put(std::string text, uint32_t cost);
  /// How many kept texts cost at most `cost`.
  size_t count_within(uint32_t cost) const;
  const std::map<std::string, Entry, std::less<>>& best() const { return m_best; }

 private:
  const affix::AffixDict& m_dict;
  std::string m_lowered;
  std::unordered_set<std::string> m_seen;
  size_t m_order = 0;
  std::map<std::string, Entry, std::less<>> m_best;
};

/// A suggestion with the cost it ranked by (lower is better).
struct Scored {
  std::string text;
  uint32_t cost;
  friend bool operator==(const Scored&, const Scored&) = default;
};

/// `suggest_in` with the cost of every suggestion.
std::vector<Scored> scored_in(const affix::AffixDict& dict, std::string_view word, size_t limit);
/// At most `limit` corrections of a misspelt Polish word, best first, in
/// the word's letter case.
std::vector<std::string> suggest_in(const affix::AffixDict& dict, std::string_view word, size_t limit);
/// `suggest_in` over the shared dictionary.
std::vector<std::string> suggest(std::string_view word, size_t limit);

}  // namespace suggest

}  // namespace brivel::proof::pl
