#pragma once
// The English spelling test and English suggestions.
//
// A word is correct when it is in the compiled-in list, a small supplement
// of modern words, a list of common words or the user's words, or when one
// inflection rule ("-s", "-ed", "-ing", ...) or one prefix rule ("un-",
// "re-", ...) leads to a word of the list or the supplement. The rules do
// not combine. Suggestions are the list and supplement words within edit
// distance 2, ranked, in the letter case of the misspelt word.

#include "proof/proof.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace brivel::proof {

namespace dict {
class Dictionary;
}

/// Whether an English word is acceptable under the options.
bool is_correct_with(std::string_view word, const ProofOptions& options);
/// Whether the options or the word's shape (one character, no letter)
/// accept the word without a lookup; the word is trimmed first.
bool accepted_by_options(std::string_view word, bool ignore_uppercase, bool ignore_numbers);
/// Whether a lower-case word (apostrophes as "'") is known: listed, or
/// reached by one rule.
bool known_core(std::string_view word);
/// Whether exactly this word is in the list or the supplement.
bool base_known(const dict::Dictionary& dictionary, std::string_view word);
/// The supplement of modern words, built on first use.
const std::unordered_set<std::string_view>& extra_words();

/// At most `limit` English suggestions, best first.
std::vector<std::string> suggest(std::string_view word, size_t limit);

}  // namespace brivel::proof
