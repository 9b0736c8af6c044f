#pragma once
// The style inspector: where the formatting at the selection comes from, at
// four levels (the paragraph style, direct paragraph formatting, the
// character style, direct character formatting), and clearing one level.
//
// Direct formatting is reported only where it makes a difference: each
// directly set property is resolved alone over the style and compared with
// what the style alone gives, so a property that repeats the style's value
// is left out. The character part describes the run at the start of a
// range, or for a caret what typing there would produce.

#include "engine/command.h"

#include <span>

namespace brivel::engine::cmd::inspector {

/// The module's rows in their fixed order.
std::span<const CommandSpec> specs();

/// {"paragraph": {"style", "styleName", "direct"}, "character": {"style",
/// "styleName", "direct"}}: the style ids (the character one null when
/// there is none) with their display names, and the direct properties
/// that differ from the style as [{"prop", "value"}] in key order.
json::Value inspect(const Session& session);

/// Clears the level named by "level" ("paragraphStyle",
/// "paragraphFormatting", "characterStyle" or "characterFormatting") over
/// the selection. Returns the selection, or for the character levels what
/// the character formatting road returns.
[[nodiscard]] CmdResult<json::Value> clear(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::inspector
