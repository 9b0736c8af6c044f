/*
 * Holds the words in one process-wide hash set behind a reader-writer lock: adding and removing
 * take it alone, listing and lookup share it. Both writers lower-case the word themselves, while
 * lookup compares it as given. They raise the counter only when the set really changed, so adding
 * a word twice counts once.
 */
#include "proof/user_words.h"

#include "proof/proof_lang.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>

namespace brivel::proof {
namespace {

struct UserWords {
  std::shared_mutex lock;
  std::unordered_set<std::string> words;
};

UserWords& user_words() {
  // Built on first use; the language makes that initialisation thread-safe.
  static UserWords words;
  return words;
}

std::string lowered(std::string_view word) {
  std::string out;
  out.reserve(word.size());
  for (auto [cp, off, len] : unicode::Utf8Chars(word)) unicode::append_lower(out, cp);
  return out;
}

}  // namespace

void add_word(std::string_view word) {
  UserWords& u = user_words();
  bool added = false;
  {
    std::unique_lock guard(u.lock);
    added = u.words.insert(lowered(word)).second;
  }
  // After the lock is released: a reader that sees the new count finds the
  // change in the set.
  if (added) DICTIONARY_GENERATION.fetch_add(1);
}

void remove_word(std::string_view word) {
  UserWords& u = user_words();
  bool removed = false;
  {
    std::unique_lock guard(u.lock);
    removed = u.words.erase(lowered(word)) > 0;
  }
  if (removed) DICTIONARY_GENERATION.fetch_add(1);
}

std::vector<std::string> user_dictionary() {
  UserWords& u = user_words();
  std::vector<std::string> out;
  {
    std::shared_lock guard(u.lock);
    out.assign(u.words.begin(), u.words.end());
  }
  // The hash set has no order, so the copy is sorted, after the lock is released.
  std::sort(out.begin(), out.end());
  return out;
}

bool in_user_dictionary(std::string_view word) {
  UserWords& u = user_words();
  std::shared_lock guard(u.lock);
  return u.words.contains(std::string(word));
}

}  // namespace brivel::proof
