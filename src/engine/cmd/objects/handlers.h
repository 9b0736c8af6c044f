#pragma once
// The objects module's handlers, one per command row.

#include "doc/object/inline_object.h"
#include "engine/command.h"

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
[[nodiscard]] CmdResult<json::Value> shape_text_direction(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> shape_align_text(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> shape_link(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> shape_break_link(Session& session, const json::Value& params);

/// {"object": the object's JSON form}.
json::Value object_result(const doc::InlineObject& object);

}  // namespace brivel::engine::cmd::objects
