#pragma once
// The drawing canvas module: inserting a canvas, fitting, expanding and
// scaling it, editing its members, and putting a newly inserted picture,
// shape or text box into the selected canvas (add_member).
//
// A canvas is a group with a CanvasStyle. Its child space always equals its
// frame, so members show at their own size; every command keeps the frame
// within 9..4000 pt, member sides within 1..4000 and offsets within
// -4000..4000.

#include "doc/object/inline_object.h"
#include "engine/command.h"

#include <cstdint>
#include <optional>
#include <span>

namespace brivel::engine::cmd::canvas {

/// The module's rows in their fixed order.
std::span<const CommandSpec> specs();

/// Puts a new picture, graphic, shape or group into the selected drawing
/// canvas, fitted into the frame and placed near its centre; answers its
/// member index. Nothing when no canvas is selected: the caller inserts
/// the object at the caret. The selection stays on the canvas.
[[nodiscard]] CmdResult<std::optional<uint64_t>> add_member(Session& session, doc::InlineObject object);

}  // namespace brivel::engine::cmd::canvas
