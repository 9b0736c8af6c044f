/*
 * Lays the user's additions and deletions over fixed tables of replacements and abbreviations,
 * which themselves stay unchanged. The edit functions write only to the user's lists in the
 * session's AutoCorrectOptions, and the effective lists are worked out afresh on each call, so an
 * edit counts from the next lookup on. A built-in entry is hidden when its text is in the deleted
 * list or when the user has an entry for the same text; lookup and listing must apply the same
 * test. The command sets the switches, runs the edits in turn and returns the whole state as JSON.
 */
#include "engine/cmd/tools/autocorrect_options.h"

#include "base/ascii.h"
#include "engine/p.h"
#include "engine/session.h"
#include "json/writer.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>

namespace brivel::engine::cmd::tools {
namespace {

// The apostrophes are ASCII; ":|" gives U+1F610.
constexpr std::array<AutoCorrectEntry, 41> BUILTIN_ENTRIES = {{
    {"teh", "the"},
    {"adn", "and"},
    {"recieve", "receive"},
    {"recieved", "received"},
    {"seperate", "separate"},
    {"definately", "definitely"},
    {"occured", "occurred"},
    {"untill", "until"},
    {"wich", "which"},
    {"becuase", "because"},
    {"thier", "their"},
    {"alot", "a lot"},
    {"accomodate", "accommodate"},
    {"acheive", "achieve"},
    {"beleive", "believe"},
    {"calender", "calendar"},
    {"goverment", "government"},
    {"tommorow", "tomorrow"},
    {"wierd", "weird"},
    {"i", "I"},
    {"dont", "don't"},
    {"cant", "can't"},
    {"wont", "won't"},
    {"didnt", "didn't"},
    {"doesnt", "doesn't"},
    {"isnt", "isn't"},
    {"(c)", "\u00A9"},
    {"(r)", "\u00AE"},
    {"(tm)", "\u2122"},
    {"...", "\u2026"},
    {"->", "\u2192"},
    {"<-", "\u2190"},
    {"=>", "\u21D2"},
    {":)", "\u263A"},
    {":-)", "\u263A"},
    {":(", "\u2639"},
    {":-(", "\u2639"},
    {":|", "\U0001F610"},
    {"1/2", "\u00BD"},
    {"1/4", "\u00BC"},
    {"3/4", "\u00BE"},
}};

// Spelled in lower case because the sentence check lower-cases a word before looking it up, and
// exception_key does the same to what the user gives; an entry with a capital would never match.
// The order does not matter to lookups, since exception_list sorts its result.
constexpr std::array<std::string_view, 24> BUILTIN_EXCEPTIONS = {
    "e.g.", "i.e.", "etc.", "vs.", "cf.",  "mr.",  "mrs.", "ms.", "dr.", "st.",  "no.",  "approx.",
    "fig.", "p.",   "pp.",  "jr.", "sr.",  "ca.",  "inc.", "ltd.", "co.", "vol.", "a.m.", "p.m.",
};

// Names the entries that the `fractions` switch governs. A fraction added to BUILTIN_ENTRIES must
// be added here too, or it would be replaced even with the switch off.
bool is_fraction(std::string_view from) { return from == "1/2" || from == "1/4" || from == "3/4"; }

template <typename List>
bool holds(const List& list, std::string_view text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// True when the user's own entry masks a built-in one. The mask covers the capitalised form as
// well: with a user entry for "teh" alone, "Teh" is left as typed.
bool user_has(const AutoCorrectOptions& options, std::string_view from) {
  return std::any_of(options.user_entries.begin(), options.user_entries.end(),
                     [&](const auto& entry) { return entry.first == from; });
}

// Lower-case letters only (and at least one).
bool lower_letters(std::string_view text) {
  if (text.empty()) return false;
  for (size_t k = 0; k < text.size();) {
    const unicode::Decoded d = unicode::decode_utf8(text, k);
    if (!unicode::is_alphabetic(d.cp) || !unicode::is_lowercase(d.cp)) return false;
    k += d.len;
  }
  return true;
}

// `text` with its first character upper-cased when that is a lower-case
// letter.
std::string first_upper(std::string_view text) {
  if (text.empty()) return std::string(text);
  const unicode::Decoded d = unicode::decode_utf8(text, 0);
  if (!unicode::is_alphabetic(d.cp) || !unicode::is_lowercase(d.cp)) return std::string(text);
  std::string out;
  unicode::append_upper(out, d.cp);
  out.append(text.substr(d.len));
  return out;
}

// Counts code points by skipping UTF-8 continuation bytes, those of the form 10xxxxxx: "é" is C3
// A9, and only C3 counts. The limits on entries and exceptions are therefore in characters, not
// bytes.
size_t char_count(std::string_view text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

bool has_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool has_white_space(std::string_view text) {
  for (size_t k = 0; k < text.size();) {
    const unicode::Decoded d = unicode::decode_utf8(text, k);
    if (unicode::is_white_space(d.cp)) return true;
    k += d.len;
  }
  return false;
}

// The switches in their fixed order, by their parameter names.
struct Switch {
  std::string_view name;
  bool AutoCorrectOptions::*member;
};
// One table drives both reading and writing, so a switch is set and reported under the same name.
// A new option needs a row here, or the command can neither change nor show it.
constexpr std::array<Switch, 13> SWITCHES = {{
    {"enabled", &AutoCorrectOptions::enabled},
    {"replaceText", &AutoCorrectOptions::replace_text},
    {"capSentences", &AutoCorrectOptions::cap_sentences},
    {"capCells", &AutoCorrectOptions::cap_cells},
    {"capDays", &AutoCorrectOptions::cap_days},
    {"smartQuotes", &AutoCorrectOptions::smart_quotes},
    {"fractions", &AutoCorrectOptions::fractions},
    {"ordinals", &AutoCorrectOptions::ordinals},
    {"dashes", &AutoCorrectOptions::dashes},
    {"links", &AutoCorrectOptions::links},
    {"bullets", &AutoCorrectOptions::bullets},
    {"numbering", &AutoCorrectOptions::numbering},
    {"borderLines", &AutoCorrectOptions::border_lines},
}};

[[nodiscard]] CmdResult<void> add_entry(AutoCorrectOptions& options, const json::Value& add) {
  const json::Value* from = add.is_object() ? add.get("from") : nullptr;
  const json::Value* to = add.is_object() ? add.get("to") : nullptr;
  if (!from || !from->is_string() || !to || !to->is_string()) {
    return std::unexpected(CmdError::bad_params(R"(`add` is {"from": string, "to": string})"));
  }
  const std::string& from_text = from->string_value();
  const std::string& to_text = to->string_value();
  // Trimming serves only this test; the text is stored as given. An empty `to` passes, and such an
  // entry removes the typed word.
  if (unicode::trim(from_text).empty() || char_count(from_text) > MAX_FROM_CHARS || has_line_break(from_text) ||
      char_count(to_text) > MAX_TO_CHARS || has_line_break(to_text)) {
    return std::unexpected(CmdError::bad_params(fmt::format(
        "an entry replaces 1\u2013{} characters (one line) with at most {}", MAX_FROM_CHARS, MAX_TO_CHARS)));
  }
  // Erasing the old entry before the count lets a full list still take a changed one: with 10,000
  // entries, one of them for this text, 9,999 remain and the test passes, while a new text leaves
  // 10,000 and fails.
  std::erase_if(options.user_entries, [&](const auto& entry) { return entry.first == from_text; });
  if (options.user_entries.size() > MAX_USER_ITEMS - 1) {
    return std::unexpected(CmdError::bad_params("too many AutoCorrect entries"));
  }
  options.user_entries.emplace_back(from_text, to_text);
  std::erase(options.deleted_entries, from_text);
  return {};
}

// Removes the user's entry and the built-in one beneath it in a single call. If the user had
// mapped "teh" to something else, deleting "teh" also marks the built-in entry deleted, so the
// word is then left alone instead of falling back to "the".
[[nodiscard]] CmdResult<void> delete_entry(AutoCorrectOptions& options, const std::string& from) {
  const size_t removed =
      std::erase_if(options.user_entries, [&](const auto& entry) { return entry.first == from; });
  const bool built_in = std::any_of(BUILTIN_ENTRIES.begin(), BUILTIN_ENTRIES.end(),
                                    [&](const AutoCorrectEntry& entry) { return entry.from == from; });
  bool deleted = false;
  if (built_in && !holds(options.deleted_entries, from)) {
    options.deleted_entries.push_back(from);
    deleted = true;
  }
  // It is an error only when neither list changed, as when the same built-in entry is deleted
  // twice.
  if (removed == 0 && !deleted) {
    std::string quoted;
    json::append_escaped(quoted, from);
    return std::unexpected(CmdError::bad_params(fmt::format("no AutoCorrect entry {}", quoted)));
  }
  return {};
}

// Trimmed and lower-cased, as the exception lists keep abbreviations.
std::string exception_key(std::string_view text) { return unicode::to_lower(unicode::trim(text)); }

[[nodiscard]] CmdResult<void> add_exception(AutoCorrectOptions& options, std::string_view text) {
  const std::string key = exception_key(text);
  if (key.empty() || char_count(key) > MAX_EXCEPTION_CHARS || has_white_space(key)) {
    return std::unexpected(CmdError::bad_params(R"(an exception is one abbreviation, like "approx.")"));
  }
  // Adding a built-in abbreviation that was deleted brings it back, and the next line then
  // returns, since the user's list needs no copy of it.
  std::erase(options.deleted_exceptions, key);
  if (holds(BUILTIN_EXCEPTIONS, key)) return {};
  if (!holds(options.user_exceptions, key) && options.user_exceptions.size() <= MAX_USER_ITEMS - 1) {
    options.user_exceptions.push_back(key);
  }
  return {};
}

void delete_exception(AutoCorrectOptions& options, std::string_view text) {
  const std::string key = exception_key(text);
  std::erase(options.user_exceptions, key);
  if (holds(BUILTIN_EXCEPTIONS, key) && !holds(options.deleted_exceptions, key)) {
    options.deleted_exceptions.push_back(key);
  }
}

json::Value options_json(const AutoCorrectOptions& options) {
  json::Value out = json::Value::object();
  for (const Switch& s : SWITCHES) out.set(s.name, json::Value(options.*s.member));
  json::Array entries;
  for (ListedEntry& entry : entry_list(options)) {
    entries.push_back(json::Value::object({{"builtIn", json::Value(entry.built_in)},
                                           {"from", json::Value(std::move(entry.from))},
                                           {"to", json::Value(std::move(entry.to))}}));
  }
  out.set("entries", json::Value(std::move(entries)));
  json::Array exceptions;
  for (std::string& text : exception_list(options)) exceptions.push_back(json::Value(std::move(text)));
  out.set("exceptions", json::Value(std::move(exceptions)));
  json::Value user = json::Value::array();
  for (const auto& [from, to] : options.user_entries) {
    json::Value pair = json::Value::array();
    pair.push(json::Value(from));
    pair.push(json::Value(to));
    user.push(std::move(pair));
  }
  out.set("user", std::move(user));
  return out;
}

}  // namespace

std::span<const AutoCorrectEntry> builtin_entries() { return BUILTIN_ENTRIES; }
std::span<const std::string_view> builtin_exceptions() { return BUILTIN_EXCEPTIONS; }

// A user's entry wins over a built-in one and must match the word exactly. For the built-in ones a
// capitalised word needs only its first letter in upper case, so "Teh" and "TEH" both lower-case
// to "teh" and give "The".
std::optional<std::string> replacement(const AutoCorrectOptions& options, std::string_view word) {
  for (const auto& [from, to] : options.user_entries) {
    if (from == word) return to;
  }
  for (const AutoCorrectEntry& entry : BUILTIN_ENTRIES) {
    if (holds(options.deleted_entries, entry.from) || user_has(options, entry.from)) continue;
    // Only the built-in fractions obey the switch; a user's entry for "1/2" has already returned
    // above.
    if (!options.fractions && is_fraction(entry.from)) continue;
    if (entry.from == word) return std::string(entry.to);
    // Entries with other characters match only as spelled: "(C)" does not match "(c)", while
    // "Dont" does reach "dont" and gives "Don't".
    if (word.empty() || !lower_letters(entry.from)) continue;
    const unicode::Decoded first = unicode::decode_utf8(word, 0);
    if (unicode::is_uppercase(first.cp) && unicode::is_alphabetic(first.cp) &&
        unicode::to_lower(word) == entry.from) {
      return first_upper(entry.to);
    }
  }
  return std::nullopt;
}

std::vector<std::string> exception_list(const AutoCorrectOptions& options) {
  std::vector<std::string> out;
  for (std::string_view text : BUILTIN_EXCEPTIONS) {
    const bool deleted = std::any_of(options.deleted_exceptions.begin(), options.deleted_exceptions.end(),
                                     [&](const std::string& gone) { return ascii::iequals(gone, text); });
    if (!deleted) out.emplace_back(text);
  }
  out.insert(out.end(), options.user_exceptions.begin(), options.user_exceptions.end());
  // starts_sentence runs a binary search over this list, so it must stay in this byte order;
  // std::unique, too, removes only duplicates that stand side by side.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<ListedEntry> entry_list(const AutoCorrectOptions& options) {
  std::vector<ListedEntry> out;
  for (const AutoCorrectEntry& entry : BUILTIN_ENTRIES) {
    if (holds(options.deleted_entries, entry.from) || user_has(options, entry.from)) continue;
    out.push_back(ListedEntry{std::string(entry.from), std::string(entry.to), true});
  }
  for (const auto& [from, to] : options.user_entries) out.push_back(ListedEntry{from, to, false});
  // Keys made once: lower-casing inside the comparison would repeat it.
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(out.size());
  for (size_t k = 0; k < out.size(); ++k) keys.emplace_back(unicode::to_lower(out[k].from), k);
  // Sorts the keys alone; `out` has to stay in place because the tie-break reads it by index.
  // "Teh" and "teh" share the key "teh", and then "Teh" comes first, as T is 0x54 and t is 0x74.
  std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return out[a.second].from < out[b.second].from;
  });
  std::vector<ListedEntry> sorted;
  sorted.reserve(out.size());
  for (const auto& key : keys) sorted.push_back(std::move(out[key.second]));
  return sorted;
}

CmdResult<json::Value> autocorrect_options(Session& session, const json::Value& params) {
  AutoCorrectOptions& options = session.prefs.autocorrect;
  for (const Switch& s : SWITCHES) {
    // A switch that is not given keeps its value, so a call without parameters only reads the
    // state.
    if (auto value = p::boolean(params, s.name)) options.*s.member = *value;
  }
  if (const json::Value* add = p::get(params, "add")) {
    if (auto added = add_entry(options, *add); !added) return std::unexpected(std::move(added).error());
  }
  // Runs after "add", so a call that adds and deletes the same text ends with it deleted.
  if (auto from = p::str(params, "delete")) {
    if (auto deleted = delete_entry(options, std::string(*from)); !deleted) {
      return std::unexpected(std::move(deleted).error());
    }
  }
  if (auto text = p::str(params, "addException")) {
    if (auto added = add_exception(options, *text); !added) return std::unexpected(std::move(added).error());
  }
  if (auto text = p::str(params, "deleteException")) delete_exception(options, *text);
  return options_json(options);
}

}  // namespace brivel::engine::cmd::tools
