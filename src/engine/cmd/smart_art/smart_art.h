#pragma once
// The SmartArt module: inserting a diagram from a layout, an outline of
// items and a colour scheme, editing the outline, layout and colours of the
// selected diagram, and the Text Pane switch.
//
// How it works
// ------------
// A diagram is a graphic object whose Graphic carries a SmartArtSpec. The
// drawing items are never edited: every change copies the data, changes
// the copy, sanitizes it and has the SmartArt renderer draw it afresh at
// the object's size, and the new Graphic replaces the old one (undo
// snapshots still hold the old). The object's size, placement and
// alternative text stay.

#include "doc/graphics/graphic.h"
#include "engine/command.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace brivel::doc {
struct InlineObject;
struct Rgb;
}  // namespace brivel::doc

namespace brivel::engine::cmd::smart_art {

/// The module's rows in their fixed order.
std::span<const CommandSpec> specs();

/// Availability of the editing commands: nothing when the first selected
/// object is a diagram with its data, else the reason.
std::optional<std::string_view> has_smart_art(const Session& session);

/// A new diagram Graphic: the data sanitized and drawn at w × h.
doc::Graphic smart_art_graphic(doc::SmartArtSpec spec, std::span<const doc::Rgb> theme, float w, float h);

/// Draws a diagram object again at its own size; other objects stay.
void redraw(doc::InlineObject& object, std::span<const doc::Rgb> theme);

/// Parameter readers.
[[nodiscard]] CmdResult<std::vector<doc::SmartArtItem>> items_of(const json::Value& value);
[[nodiscard]] CmdResult<std::optional<doc::SmartArtLayout>> layout_of(const json::Value& params);
[[nodiscard]] CmdResult<std::optional<doc::SmartArtColors>> colors_of(const json::Value& params);

/// Puts a new graphic object of w × h in place of the selection, with the
/// typing properties the caret had, and selects it. Diagrams and charts
/// are inserted through it.
[[nodiscard]] CmdResult<void> insert_graphic(Session& session, doc::Graphic graphic, float w, float h);

/// The handler of "insert.smartArt".
[[nodiscard]] CmdResult<json::Value> insert(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::smart_art
