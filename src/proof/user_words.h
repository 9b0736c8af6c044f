#pragma once
// The user's word list: words the user added to the dictionary, shared by
// every session of the process for as long as it runs. Words are kept in
// lower case; every effective change raises DICTIONARY_GENERATION
// (proof_lang.h) so that layout knows its proofing marks are stale. Safe to
// call from any thread.

#include <string>
#include <string_view>
#include <vector>

namespace brivel::proof {

/// Adds the word in lower case; raises the generation when it was new.
void add_word(std::string_view word);
/// Removes the word's lower case; raises the generation when it was there.
void remove_word(std::string_view word);
/// Every word, sorted ascending by bytes.
std::vector<std::string> user_dictionary();
/// Whether the word, exactly as given (callers pass it lower-cased), is in
/// the list.
bool in_user_dictionary(std::string_view word);

}  // namespace brivel::proof
