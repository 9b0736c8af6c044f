#pragma once
// The added-fonts module: font files a user adds to the process-wide font
// database, listed and removed again. Fonts belong to no document, so the
// commands change none and take no undo step; they only have the session
// lay its document out afresh.

#include "engine/command.h"

#include <span>

namespace brivel::fonts {
struct UserFont;
}

namespace brivel::engine::cmd::font {

/// The module's rows in their fixed order.
std::span<const CommandSpec> specs();

/// {"faces", "families", "file", "path"} of an added font.
json::Value font_json(const fonts::UserFont& font);

}  // namespace brivel::engine::cmd::font
