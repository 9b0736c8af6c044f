#pragma once
// The Draw tab: tools and pens, ink strokes drawn at page points, the lasso
// and the eraser, turning strokes into shapes, and Ink Replay.
//
// How it works
// ------------
// The tool state (DrawState, draw_state.h) lives in the session's view
// state; the tool commands only change it. An ink stroke becomes a floating
// freeform shape whose freeform carries the ink tool and a drawing-order
// number, anchored at the start of the body paragraph beginning nearest
// above its first point (offsets from that paragraph, measured against the
// layout after insertion) or, with no paragraph on the page, at the nearest
// line (offsets from the page). Everything that finds ink by page points
// (the eraser's hit test, the lasso, replay) reads the laid-out pages: the
// placed object items name the anchors, and the model gives the freeform.
// The lasso keeps its pick with the change count it holds for, so that any
// other change of the document makes it stale without anyone clearing it;
// the commands that change the picked objects store it again with the
// count their own change will have. Recognition (cmd/ink_shape) is pure
// geometry on the stroke's points in the drawing's own box.

#include "engine/command.h"

#include <span>

namespace brivel::engine::cmd::draw {

/// The module's rows in their fixed order.
std::span<const CommandSpec> specs();

}  // namespace brivel::engine::cmd::draw
