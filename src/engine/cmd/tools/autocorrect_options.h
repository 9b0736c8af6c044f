#pragma once
// The AutoCorrect lists: the built-in replacement entries and
// abbreviations, the user's changes laid over them (AutoCorrectOptions in
// engine/prefs.h), the lookups typing uses, and "tools.autocorrect", which
// reads and edits them.

#include "engine/cmd_error.h"
#include "engine/fwd.h"
#include "engine/prefs.h"
#include "json/value.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine::cmd::tools {

/// A replacement entry: what is typed and what replaces it.
struct AutoCorrectEntry {
  std::string_view from;
  std::string_view to;
};

/// The built-in entries, in their fixed order.
std::span<const AutoCorrectEntry> builtin_entries();
/// The built-in abbreviations after which no sentence starts, in their
/// fixed order.
std::span<const std::string_view> builtin_exceptions();

/// Limits of the user's lists, in characters and items.
inline constexpr size_t MAX_FROM_CHARS = 255;
inline constexpr size_t MAX_TO_CHARS = 2000;
inline constexpr size_t MAX_EXCEPTION_CHARS = 255;
inline constexpr size_t MAX_USER_ITEMS = 10'000;

/// The replacement for a typed word: the user's entries exactly, then the
/// built-in ones (exactly, or capitalised for a capitalised word when the
/// entry is lower-case letters only); nothing when none applies.
std::optional<std::string> replacement(const AutoCorrectOptions& options, std::string_view word);
/// The effective abbreviations: the built-in ones not deleted, then the
/// user's, sorted by bytes without duplicates.
std::vector<std::string> exception_list(const AutoCorrectOptions& options);

/// One effective entry.
struct ListedEntry {
  std::string from;
  std::string to;
  bool built_in = false;
};
/// The effective entries, sorted by the lower-cased "from", then by the
/// "from"; the fraction entries whatever the "fractions" switch says.
std::vector<ListedEntry> entry_list(const AutoCorrectOptions& options);

/// "tools.autocorrect": sets the switches, adds or deletes an entry, adds
/// or deletes an exception, in that order, and returns every option and
/// list. A failing step keeps what the steps before it did.
[[nodiscard]] CmdResult<json::Value> autocorrect_options(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::tools
