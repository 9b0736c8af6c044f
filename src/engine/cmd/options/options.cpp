/*
 * Reads, changes and reports the user's settings, and switches overtype. `options` has `read`
 * check all the parameters into one `Given` record before the session is touched, so a malformed
 * value changes nothing. It then writes the given values to the session and the user dictionary
 * and asks for a new layout, or, when no setting was given, asks the host to open the dialog. Both
 * ways the reply comes from `current`, which reads the session after the changes. The boolean
 * settings run through the `flags` and `mark_flags` tables, so checking, applying and reporting
 * follow the same lists.
 */
#include "engine/cmd/options/options.h"

#include "engine/cmd/file/file.h"
#include "engine/session.h"
#include "engine/p.h"
#include "proof/user_words.h"
#include "unicode/unicode.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace brivel::engine::cmd::options {
namespace {

// The names "pane" accepts. The error message joins this table, but the parameter text of
// "file.options" spells the names out and has to be kept in step by hand.
constexpr std::array<std::string_view, 8> PANES = {"general",  "display",       "proofing", "save",
                                                   "language", "accessibility", "advanced", "agents"};
// These names are repeated in the error message in `read` and in the parameter text of
// "file.options", so a new unit has to be added there too.
constexpr std::array<std::string_view, 5> UNITS = {"inches", "centimeters", "millimeters", "points", "picas"};

// True for U+0000 to U+001F and for U+007F to U+009F. The space at U+0020 and the no-break space
// at U+00A0 are not controls.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The member, or nothing when it is absent or null (which counts as not
// given) or the parameters are not an object.
const json::Value* given(const json::Value& params, std::string_view key) {
  if (!params.is_object()) return nullptr;
  const json::Value* v = p::get(params, key);
  return v && !v->is_null() ? v : nullptr;
}

CmdError not_boolean(std::string_view key) { return CmdError::bad_params(fmt::format("`{}` must be true or false", key)); }

// `path` leads from the parameters to the object read ("marks"), so that
// the message names the key as the caller wrote it.
[[nodiscard]] CmdResult<std::optional<bool>> boolean(const json::Value& params, std::string_view key,
                                                     std::string_view path = {}) {
  const json::Value* v = given(params, key);
  // Success with an empty optional means "leave this setting alone", which callers must keep apart
  // from a given false.
  if (!v) return std::optional<bool>();
  if (!v->is_bool()) return std::unexpected(not_boolean(p::key_path(path, key)));
  return std::optional<bool>(v->bool_value());
}

// Trimmed, controls removed, at most MAX_INITIALS characters.
std::string kept_initials(std::string_view text) {
  const std::string_view trimmed = unicode::trim(text);
  std::string out;
  size_t chars = 0;
  for (auto [cp, off, len] : unicode::Utf8Chars(trimmed)) {
    if (is_control(cp)) continue;
    // Tested after controls are skipped, so they don't use up the limit: nine letters with a tab
    // among them keep all nine letters.
    if (chars == MAX_INITIALS) break;
    // Copies the whole byte sequence of the character, so a multi-byte one is never cut in half.
    out.append(trimmed, off, len);
    chars += 1;
  }
  return out;
}

// A word is non-empty and free of white space and controls. Its length is counted in code points,
// not bytes: 64 two-byte letters take 128 bytes and still pass.
bool is_word(std::string_view word) {
  if (word.empty()) return false;
  size_t chars = 0;
  for (auto [cp, off, len] : unicode::Utf8Chars(word)) {
    if (unicode::is_white_space(cp) || is_control(cp)) return false;
    chars += 1;
  }
  return chars <= MAX_WORD_CHARS;
}

// Everything "file.options" was given, checked.
struct Given {
  std::string_view pane = "general";
  std::optional<std::string> author;
  std::optional<std::string> initials;
  std::optional<std::string> units;
  // Entry k belongs to `flags[k]`, as `mark_values` does to `mark_flags`. An empty entry was not
  // given.
  std::array<std::optional<bool>, flags.size()> flag_values;
  std::array<std::optional<bool>, mark_flags.size()> mark_values;
  std::optional<bool> check_spelling;
  std::vector<std::string> add;
  std::vector<std::string> remove;

  // Counts what was given, not whether it differs: "checkSpelling" set to false, or an empty
  // author, is a change. A pane alone or an empty word list is not, so with those the dialog still
  // opens.
  bool changes_settings() const {
    if (author || initials || units || check_spelling || !add.empty() || !remove.empty()) return true;
    for (const auto& v : flag_values) {
      if (v) return true;
    }
    for (const auto& v : mark_values) {
      if (v) return true;
    }
    return false;
  }
};

// Stops at the first fault in the order below, and has no access to the session.
[[nodiscard]] CmdResult<Given> read(const json::Value& params) {
  Given g;
  // A pane that is not a string counts as not given and leaves "general". An unknown name is
  // refused even when settings come with it.
  if (const json::Value* pane = given(params, "pane"); pane && pane->is_string()) {
    const std::string& text = pane->string_value();
    auto found = std::find(PANES.begin(), PANES.end(), text);
    if (found == PANES.end()) {
      return std::unexpected(
          CmdError::bad_params(fmt::format("unknown pane `{}`; one of {}", text, fmt::join(PANES, ", "))));
    }
    // Views the table's own literal rather than the parameter's text, so it doesn't depend on how
    // long the parameters live.
    g.pane = *found;
  }
  if (const json::Value* author = given(params, "author")) {
    if (!author->is_string()) return std::unexpected(CmdError::bad_params("`author` must be a string"));
    g.author = author->string_value();
  }
  if (const json::Value* initials = given(params, "initials")) {
    if (!initials->is_string()) return std::unexpected(CmdError::bad_params("`initials` must be a string"));
    // Text of nothing but spaces or controls becomes an empty string here, which still counts as
    // given and replaces the stored initials.
    g.initials = kept_initials(initials->string_value());
  }
  if (const json::Value* units = given(params, "units")) {
    const std::string* text = units->as_string();
    // `text` is null for a value that is not a string, so a wrong type and an unknown unit share
    // one message.
    if (!text || std::find(UNITS.begin(), UNITS.end(), *text) == UNITS.end()) {
      return std::unexpected(
          CmdError::bad_params("`units` is one of inches, centimeters, millimeters, points, picas"));
    }
    g.units = *text;
  }
  for (size_t k = 0; k < flags.size(); ++k) {
    auto value = boolean(params, flags[k].key);
    if (!value) return std::unexpected(std::move(value).error());
    g.flag_values[k] = *value;
  }
  if (const json::Value* marks = given(params, "marks")) {
    if (!marks->is_object()) return std::unexpected(CmdError::bad_params("`marks` must be an object of true/false"));
    // Looks up the known keys only; other members of "marks" are passed over without an error.
    for (size_t k = 0; k < mark_flags.size(); ++k) {
      auto value = boolean(*marks, mark_flags[k].key, "marks");
      if (!value) return std::unexpected(std::move(value).error());
      g.mark_values[k] = *value;
    }
  }
  auto spelling = boolean(params, "checkSpelling");
  if (!spelling) return std::unexpected(std::move(spelling).error());
  g.check_spelling = *spelling;
  auto add = words_param(params, "addWords");
  if (!add) return std::unexpected(std::move(add).error());
  g.add = std::move(*add);
  auto remove = words_param(params, "removeWords");
  if (!remove) return std::unexpected(std::move(remove).error());
  g.remove = std::move(*remove);
  return g;
}

// "text.overtype": sets a given boolean, else switches.
[[nodiscard]] CmdResult<json::Value> overtype(Session& session, const json::Value& params) {
  const json::Value* value = p::get(params, "value");
  // Anything but a boolean, such as a string or a number, switches the mode just as a missing
  // value does.
  session.prefs.overtype = value && value->is_bool() ? value->bool_value() : !session.prefs.overtype;
  return json::Value::object({{"value", json::Value(session.prefs.overtype)}});
}

const std::array<CommandSpec, 2> SPECS = {{
    {"file.options", "Options", "File", "",
     R"~({"pane"?: "general|display|proofing|save|language|accessibility|advanced|agents", "author"?: string, "initials"?: string, "units"?: "inches|centimeters|millimeters|points|picas", "typingReplacesSelection"?: bool, "insertKeyOvertype"?: bool, "overtype"?: bool, "marks"?: {"tabs"?: bool, "spaces"?: bool, "paragraphs"?: bool, "hidden"?: bool}, "checkSpelling"?: bool, "markGrammar"?: bool, "ignoreUppercase"?: bool, "ignoreNumbers"?: bool, "ignoreInternet"?: bool, "addWords"?: [string], "removeWords"?: [string]} — with any setting it changes them and opens nothing; without, it opens File › Options (at `pane`). Returns the settings.)~",
     always, options, false},
    {"text.overtype", "Overtype", "File › Options › Advanced", "", R"~({"value"?: bool (default: toggle)})~", always,
     overtype, false},
}};

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

// One bad item refuses the whole list, so a caller never gets part of it. Order and duplicates are
// kept as given.
CmdResult<std::vector<std::string>> words_param(const json::Value& params, std::string_view key) {
  std::vector<std::string> out;
  const json::Value* value = given(params, key);
  if (!value) return out;
  const json::Array* list = value->as_array();
  const auto not_list = [&] { return CmdError::bad_params(fmt::format("`{}` must be a list of words", key)); };
  if (!list) return std::unexpected(not_list());
  // Checked before the items are looked at: 1000 words pass, and 1001 are refused whatever they
  // are.
  if (list->size() > MAX_WORDS) {
    return std::unexpected(CmdError::bad_params(fmt::format("`{}` takes at most {} words", key, MAX_WORDS)));
  }
  out.reserve(list->size());
  for (const json::Value& item : *list) {
    const std::string* text = item.as_string();
    if (!text) return std::unexpected(not_list());
    // Trimming comes before the test, so " word " is accepted as "word", while "two words" and a
    // blank string are refused.
    const std::string_view word = unicode::trim(*text);
    if (!is_word(word)) {
      return std::unexpected(CmdError::bad_params(fmt::format("`{}`: {} isn't a single word of at most {} characters",
                                                              key, json::Value(word).to_compact(), MAX_WORD_CHARS)));
    }
    out.emplace_back(word);
  }
  return out;
}

json::Value current(const Session& session) {
  json::Value out = json::Value::object({
      {"author", json::Value(session.user_name)},
      {"initials", json::Value(session.user_initials())},
      {"units", json::Value(session.prefs.units)},
      {"checkSpelling", json::Value(session.view.proofing)},
  });
  // Member access binds tighter than `.*`, so this takes the member pointer from the table row and
  // applies it to the prefs.
  for (const auto& flag : flags) out.set(flag.key, json::Value(session.prefs.*flag.field));
  json::Value marks = json::Value::object();
  for (const auto& flag : mark_flags) marks.set(flag.key, json::Value(session.prefs.marks.*flag.field));
  out.set("marks", std::move(marks));
  json::Value words = json::Value::array();
  for (std::string& word : proof::user_dictionary()) words.push(json::Value(std::move(word)));
  out.set("dictionary", std::move(words));
  return out;
}

// Apart from checking, the work runs in a fixed order: author, other settings, dictionary, then
// layout or dialog, and the reply last.
CmdResult<json::Value> options(Session& session, const json::Value& params) {
  auto read_given = read(params);
  if (!read_given) return std::unexpected(std::move(read_given).error());
  const Given& g = *read_given;
  const bool changing = g.changes_settings();

  // The author goes first because it is the one step after checking that can return an error. A
  // refusal here leaves the other settings and the dictionary untouched.
  if (g.author) {
    auto set = file::set_author(session, json::Value::object({{"name", json::Value(*g.author)}}));
    if (!set) return std::unexpected(std::move(set).error());
  }
  if (g.initials) session.initials = *g.initials;
  if (g.units) session.prefs.units = *g.units;
  for (size_t k = 0; k < flags.size(); ++k) {
    if (g.flag_values[k]) session.prefs.*flags[k].field = *g.flag_values[k];
  }
  for (size_t k = 0; k < mark_flags.size(); ++k) {
    if (g.mark_values[k]) session.prefs.marks.*mark_flags[k].field = *g.mark_values[k];
  }
  if (g.check_spelling) session.view.proofing = *g.check_spelling;
  for (const std::string& word : g.add) proof::add_word(word);
  // Removals follow additions, so for a word named in both lists the removal has the last say.
  for (const std::string& word : g.remove) proof::remove_word(word);

  // One layout request covers all the changes of the call. It is made even if the new values equal
  // the old ones.
  if (changing) {
    session.relayout();
  } else {
    session.request_ui(json::Value::object({{"open", json::Value("options")}, {"pane", json::Value(g.pane)}}));
  }
  json::Value out = current(session);
  out.set("opened", json::Value(!changing));
  return out;
}

}  // namespace brivel::engine::cmd::options
