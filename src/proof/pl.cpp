// The shared Polish dictionary and the Polish spelling test.

#include "proof/pl.h"

#include "base/log.h"
#include "proof/hunspell.h"
#include "proof/user_words.h"
#include "unicode/unicode.h"

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <shared_mutex>

namespace brivel::proof::pl {

namespace {

constexpr std::string_view LOG_TARGET = "brivel_proof::pl";
constexpr std::array<std::string_view, 3> BASE_NAMES = {"pl_PL", "pl-PL", "pl"};
// What may follow an apostrophe after a foreign name ("Kennedy'ego").
constexpr std::array<std::string_view, 17> APOSTROPHE_ENDINGS = {
    "a", "e", "i", "m", "u", "y", "em", "om", "ą", "ę", "ach", "ami", "ego", "emu", "owi", "ów", "owie"};
// Tokens of up to this many characters in capitals are taken as acronyms.
constexpr size_t ACRONYM_CHARS = 6;

// The lock guards both fields. `dict` goes from null to a dictionary once and is not replaced;
// `env` matters only until then.
struct Slot {
  std::shared_mutex lock;
  std::shared_ptr<const affix::AffixDict> dict;
  std::optional<hunspell::Environment> env;
};

Slot& slot() {
  static Slot s;
  return s;
}

// Never returns null: a failed search gives an empty dictionary, which `dictionary` stores like a
// real one, so the folders are not searched again for each word.
std::shared_ptr<const affix::AffixDict> find_and_load(const hunspell::Environment& env) {
  for (const std::string& folder : hunspell::search_dirs(env)) {
    const std::optional<hunspell::FilePair> pair = hunspell::find_in(folder, BASE_NAMES);
    if (!pair) continue;
    // The first pair found is the user's choice, even when it cannot be read.
    auto loaded = hunspell::load(pair->aff, pair->dic);
    if (loaded) return std::make_shared<const affix::AffixDict>(std::move(*loaded));
    log::write(log::Level::Warn, LOG_TARGET, fmt::format("Polish spelling: {}", loaded.error().message));
    return std::make_shared<const affix::AffixDict>();
  }
  log::write(log::Level::Info, LOG_TARGET, "Polish spelling: no Hunspell pl_PL dictionary installed");
  return std::make_shared<const affix::AffixDict>();
}

bool pl_letter_or_digit(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  return unicode::is_alphabetic(c) || unicode::is_numeric(c);
}
bool pl_apostrophe(char32_t c) { return c == '\'' || c == 0x2019; }
// Setting bit 0x20 folds ASCII capitals onto small letters; the neighbours "@" and "[" become 0x60
// and 0x7B, just outside a to z.
bool pl_alphabetic(char32_t c) {
  return c < 0x80 ? ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') : unicode::is_alphabetic(c);
}
bool pl_lowercase(char32_t c) { return c < 0x80 ? (c >= 'a' && c <= 'z') : unicode::is_lowercase(c); }
// The ranges cover the Latin blocks below U+0250 and Latin Extended Additional; a Cyrillic or
// Greek letter is alphabetic but fails here.
bool pl_latin_letter(char32_t c) {
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  return (c < 0x250 || (c >= 0x1E00 && c <= 0x1EFF)) && unicode::is_alphabetic(c);
}

/// The token without surrounding punctuation, then without apostrophes at
/// either end.
std::string_view pl_trimmed(std::string_view token) {
  // Apostrophes stop the first two loops and are removed by the last two, so those inside a word
  // stay: "(Kennedy'ego)," becomes "Kennedy'ego".
  while (!token.empty()) {
    const unicode::Decoded d = unicode::decode_utf8(token, 0);
    if (pl_letter_or_digit(d.cp) || pl_apostrophe(d.cp)) break;
    token.remove_prefix(d.len);
  }
  while (!token.empty()) {
    const unicode::Decoded d = unicode::decode_utf8_before(token, token.size());
    if (pl_letter_or_digit(d.cp) || pl_apostrophe(d.cp)) break;
    token.remove_suffix(d.len);
  }
  while (!token.empty()) {
    const unicode::Decoded d = unicode::decode_utf8(token, 0);
    if (!pl_apostrophe(d.cp)) break;
    token.remove_prefix(d.len);
  }
  while (!token.empty()) {
    const unicode::Decoded d = unicode::decode_utf8_before(token, token.size());
    if (!pl_apostrophe(d.cp)) break;
    token.remove_suffix(d.len);
  }
  return token;
}

}  // namespace

std::shared_ptr<const affix::AffixDict> dictionary() {
  Slot& s = slot();
  std::optional<hunspell::Environment> env;
  {
    std::shared_lock guard(s.lock);
    if (s.dict) return s.dict;
    // Copied so that the lock can be released before the slow disk work.
    env = s.env;
  }
  // Found and read without a lock: threads racing here each read their
  // own, and the first one stored stays.
  std::shared_ptr<const affix::AffixDict> found = find_and_load(env ? *env : hunspell::Environment::process());
  std::unique_lock guard(s.lock);
  // Another thread may have stored its dictionary since the first test; replacing it would break
  // the references `shared_dictionary` has given out.
  if (!s.dict) s.dict = std::move(found);
  return s.dict;
}

const affix::AffixDict& shared_dictionary() {
  static std::atomic<const affix::AffixDict*> stored{nullptr};
  // The acquire load pairs with the release store below, so a thread that sees the pointer also
  // sees the finished dictionary. Threads racing past this test store the same pointer, as
  // `dictionary` gives them all one object.
  if (const affix::AffixDict* dict = stored.load(std::memory_order_acquire)) return *dict;
  // The slot keeps the dictionary alive for the rest of the process.
  const affix::AffixDict* dict = dictionary().get();
  stored.store(dict, std::memory_order_release);
  return *dict;
}

void set_search_environment(const hunspell::Environment& env) {
  Slot& s = slot();
  std::unique_lock guard(s.lock);
  s.env = env;
}

bool is_correct(std::string_view token) { return is_correct_with(shared_dictionary(), token); }

bool is_correct_with(const affix::AffixDict& dict, std::string_view token) {
  // Without stems every word would look misspelt, so nothing is judged.
  if (dict.stem_count() == 0) return true;
  const std::string_view w = pl_trimmed(token);
  size_t chars = 0;
  bool digit = false, letter = false, lower = false, latin = false;
  for (auto [cp, off, len] : unicode::Utf8Chars(w)) {
    ++chars;
    if (cp >= '0' && cp <= '9') digit = true;
    if (pl_alphabetic(cp)) {
      letter = true;
      if (pl_latin_letter(cp)) latin = true;
    }
    if (pl_lowercase(cp)) lower = true;
  }
  // Also passes a token that was nothing but punctuation, as `chars` is then 0.
  if (chars <= 1 || digit || !letter) return true;
  // "NATO" passes unseen, while "WARSZAWA" with its 8 characters is looked up.
  if (!lower && chars <= ACRONYM_CHARS) return true;
  if (!latin) return true;
  std::string word;
  word.reserve(w.size());
  for (auto [cp, off, len] : unicode::Utf8Chars(w)) {
    // `known` and its ending rule look for the ASCII apostrophe only.
    if (cp == 0x2019)
      word.push_back('\'');
    else
      word.append(w.substr(off, len));
  }
  if (word.find('-') == std::string::npos) return known(dict, word);
  const std::string_view parts = word;
  // For "polsko-niemiecki" the dash is at 6 and then at the size, 16; `at` becomes 17 and ends the
  // loop.
  for (size_t at = 0; at <= parts.size();) {
    const size_t dash = std::min(parts.find('-', at), parts.size());
    const std::string_view part = parts.substr(at, dash - at);
    // Empty and one-character parts pass, so of "e-mail" only "mail" is looked up.
    if (unicode::count_chars(part) >= 2 && !known(dict, part)) return false;
    at = dash + 1;
  }
  return true;
}

// Goes from the dictionary to the user's words to the apostrophe rule. That rule does not look the
// name up: "Kennedy'ego" passes because it starts with a capital, has at least two characters
// before the apostrophe and ends in a listed "ego".
bool known(const affix::AffixDict& dict, std::string_view word) {
  if (dict.check(word)) return true;
  if (in_user_dictionary(affix::lower(word))) return true;
  // The first apostrophe counts; a second one would be part of the ending, and no listed ending
  // holds one.
  const size_t apostrophe = word.find('\'');
  if (apostrophe == std::string_view::npos || apostrophe == 0) return false;
  const char32_t first = unicode::decode_utf8(word, 0).cp;
  if (!((first >= 'A' && first <= 'Z') || (first >= 0xC0 && unicode::is_uppercase(first)))) return false;
  if (unicode::count_chars(word.substr(0, apostrophe)) < 2) return false;
  const std::string_view ending = word.substr(apostrophe + 1);
  for (std::string_view e : APOSTROPHE_ENDINGS)
    if (ending == e) return true;
  return false;
}

}  // namespace brivel::proof::pl
