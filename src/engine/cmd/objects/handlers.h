#pragma once
// The objects module's handlers, one per command row.

#include "doc/object/inline_object.h"
#include "doc/props/color.h"
#include "engine/command.h"

#include <span>

namespace brivel::engine::cmd::objects {

[[nodiscard]] CmdResult<json::Value> selection_pane(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> select_objects(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> add_object(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> picture_alt_text(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> object_alt_text(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> shape_fill(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> shape_outline(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> shape_effects(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> shape_change(Session& session, const json::Value& params);

[[nodiscard]] CmdResult<json::Value> picture_size(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> picture_crop(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> picture_corrections(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> picture_color(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> picture_icon_color(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> picture_effects(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> picture_transparency(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> picture_remove_background(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> picture_compress(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> picture_reset(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> picture_change(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> picture_style(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> picture_border(Session& session, const json::Value& params);

/// Rebuilds the drawing of a chart or diagram that "picture.size" resized,
/// in the document's theme colours; other objects are left alone.
void redraw_resized(doc::InlineObject& object, std::span<const doc::Rgb> theme);

/// {"object": the object's JSON form}.
json::Value object_result(const doc::InlineObject& object);

}  // namespace brivel::engine::cmd::objects
