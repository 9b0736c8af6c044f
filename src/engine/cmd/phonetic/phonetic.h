#pragma once
// The phonetic-guide module: ruby text over plain text, made, changed and
// taken away by one command, which answers what the guide at the selection
// looks like.

#include "doc/core/position.h"
#include "engine/command.h"

#include <optional>
#include <span>

namespace brivel::doc {
class Document;
}

namespace brivel::engine::cmd::phonetic {

/// The module's one row, "format.phonetic".
std::span<const CommandSpec> specs();

/// The anchor of the guide at the selection: under or just before a caret,
/// or exactly selected.
std::optional<doc::Pos> ruby_at(const Session& session);

/// The base text's font size at a position, clamped to 1..1584 (10.5 without
/// a paragraph there).
float base_size(const doc::Document& document, const doc::Pos& at);

/// {"align", "base", "existing", "offset", "ruby", "size"} of the guide at
/// the selection, or of the guide a new one there would be.
json::Value state(const Session& session);

}  // namespace brivel::engine::cmd::phonetic
