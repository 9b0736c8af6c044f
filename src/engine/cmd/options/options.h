#pragma once
// The options module: the user's settings (File › Options) with the user
// word list, and the overtype switch. Neither command changes the
// document, so neither leaves an undo step.

#include "engine/command.h"
#include "engine/prefs.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine::cmd::options {

/// The module's rows: "file.options", "text.overtype".
std::span<const CommandSpec> specs();

/// "file.options": checks every given setting, then applies them all (or,
/// with none given, asks the host to open the dialog at the pane); returns
/// the settings with "opened".
[[nodiscard]] CmdResult<json::Value> options(Session& session, const json::Value& params);

/// The settings object: every setting's current value and the user word
/// list.
json::Value current(const Session& session);

/// The words of "addWords" or "removeWords", trimmed; none for an absent or
/// null value.
[[nodiscard]] CmdResult<std::vector<std::string>> words_param(const json::Value& params, std::string_view key);

/// A boolean setting and the field of `Prefs` (or `FormattingMarks`) it sets.
template <typename Owner>
struct Flag {
  std::string_view key;
  bool Owner::*field;
};

/// The seven boolean `Prefs` settings in checking order.
inline constexpr std::array<Flag<Prefs>, 7> flags = {{
    {"typingReplacesSelection", &Prefs::typing_replaces_selection},
    {"insertKeyOvertype", &Prefs::insert_key_overtype},
    {"overtype", &Prefs::overtype},
    {"markGrammar", &Prefs::mark_grammar},
    {"ignoreUppercase", &Prefs::ignore_uppercase},
    {"ignoreNumbers", &Prefs::ignore_numbers},
    {"ignoreInternet", &Prefs::ignore_internet},
}};

/// The four members of "marks" in checking order.
inline constexpr std::array<Flag<FormattingMarks>, 4> mark_flags = {{
    {"tabs", &FormattingMarks::tabs},
    {"spaces", &FormattingMarks::spaces},
    {"paragraphs", &FormattingMarks::paragraphs},
    {"hidden", &FormattingMarks::hidden},
}};

/// A word list holds at most this many words, each of at most
/// MAX_WORD_CHARS characters.
inline constexpr size_t MAX_WORDS = 1000;
inline constexpr size_t MAX_WORD_CHARS = 64;
/// Stored initials keep at most this many characters.
inline constexpr size_t MAX_INITIALS = 9;

}  // namespace brivel::engine::cmd::options
