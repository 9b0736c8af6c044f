#pragma once
// The list-definition module: a whole list definition read and written as
// JSON, nine levels at a time.
//
// "list.get" reports the nine levels of a list as level objects;
// "list.define" makes a new list from up to nine such objects (or rewrites
// an existing list's abstract definition in place), links paragraph styles
// to its levels and by default numbers the selected paragraphs with it.
// Every key a level object leaves out, or gives with an unusable type,
// keeps the base level's value: the old level of a list changed in place,
// the default numbered level of a new list.
//
// Paragraphs whose look depends on a changed definition (items of any num
// on the rewritten abstract list, paragraphs of a newly linked style) get a
// new edit stamp so that caches keyed on stamps see the change.

#include "doc/style/numbering.h"
#include "engine/command.h"

#include <array>
#include <optional>
#include <span>

namespace brivel::doc {
class Document;
}  // namespace brivel::doc

namespace brivel::engine::cmd::lists {

/// The module's rows in their fixed order.
std::span<const CommandSpec> specs();

/// Makes or rewrites a list from {"levels": [...], "num"?, "apply"?,
/// "name"?}; returns the selection with "num", the list's id. Fails with
/// "`levels` (array) is required" or "no such list" (bad parameters).
[[nodiscard]] CmdResult<json::Value> define(Session& session, const json::Value& params);
/// {"levels": [nine level objects], "num"} of the list "num" names, else
/// of the caret's list. Fails with "not in a list", or "no such list" (bad
/// parameters).
[[nodiscard]] CmdResult<json::Value> get(Session& session, const json::Value& params);

/// A level as its JSON object, keys in alphabetical order.
json::Value level_json(const doc::Level& level);
/// `base` with what the level object `value` gives (index: the level's
/// 0-based number, which decides how "restartAfter" is stored).
doc::Level level_from(const doc::Level& base, uint8_t index, const json::Value& value);
/// The level a new list has at `index`: the default numbered list's, or the
/// plain default level past the ninth.
doc::Level default_level(size_t index);
/// The nine levels of a list as they take effect, without start overrides;
/// defaults where the list gives none.
std::array<doc::Level, 9> levels_of(const doc::Document& doc, uint32_t num);
/// The list of the paragraph a reader sees at the caret (seen_props): its
/// own numbering, else its style's; nothing outside lists (num 0 included).
std::optional<uint32_t> caret_list(const Session& session);

}  // namespace brivel::engine::cmd::lists
