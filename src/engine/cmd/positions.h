#pragma once
// Positions in command parameters and results: one way for every command
// module to read a position or a story and to report the selection.
// None of these fails or looks anything up in the document: an unreadable
// input is absent (or the caret's story), and callers clamp or refuse.

#include "doc/core/position.h"
#include "engine/cmd_error.h"
#include "engine/fwd.h"
#include "json/value.h"

#include <optional>
#include <string>
#include <string_view>

namespace brivel::engine::cmd {

/// A full position ({"story", "path", "off"}, or [story, path, off]), else
/// the body shorthand {"block": n} or {"block": n, "off": m} (an unusable
/// "off" is 0); nothing otherwise. A block index beyond 32 bits is no
/// position.
std::optional<doc::Pos> parse_pos(const json::Value& value);

/// Why `value`, given under the parameter path `key`, is no position, the
/// member at fault named by its full path: "`pos.story`: missing field
/// `story`", or "a position is an object or an array" for the value itself.
std::string pos_fault(std::string_view key, const json::Value& value);

/// BadParams "bad `{key}`" for callers that refuse what `parse_pos` leaves
/// absent, with `pos_fault` after it: "bad `pos`: `pos.story`: missing
/// field `story`".
CmdError pos_error(std::string_view key, const json::Value& value);

/// {"off": n, "path": [...], "story": "body" | {"part": n}}.
json::Value pos_json(const doc::Pos& pos);

/// The story named by the parameters' "story" ("body" or {"part": n}),
/// else the story of the caret.
doc::StoryRef story_param(const Session& session, const json::Value& params);

/// {"anchor": pos, "focus": pos} of the session's selection, not reordered.
json::Value sel_result(const Session& session);

}  // namespace brivel::engine::cmd
