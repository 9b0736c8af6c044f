// Turning ink into shapes (Ink to Shape, Convert to Shapes) and Ink Replay.

#include "base/try.h"
#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/draw/draw_state.h"
#include "engine/cmd/draw/ink.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"

#include <algorithm>

namespace brivel::engine::cmd::draw {
namespace {

using Shape = doc::InlineObject::Shape;
using ink_shape::InkPoint;
using ink_shape::InkShape;

// A plain freeform of one path through the points, moved by -(dx, dy).
Arc<doc::Freeform> plain_freeform(const std::vector<InkPoint>& points, bool closed, float dx, float dy, float w,
                                  float h) {
  // Subtracting the top-left corner makes the points relative to the shape's own box: a line from
  // (10, 20) to (50, 60) with dx 10 and dy 20 is stored as (0, 0) to (40, 40). No ink tool is set,
  // so the result is an ordinary outline and no longer a stroke.
  doc::Freeform f;
  f.w = w;
  f.h = h;
  doc::FreePath path;
  path.closed = closed;
  for (const InkPoint& p : points) path.pts.push_back({p[0] - dx, p[1] - dy});
  f.paths.push_back(std::move(path));
  return Arc<doc::Freeform>(doc::Freeform::sanitized(std::move(f)));
}

}  // namespace

// Has three outcomes: an error when the paragraph cannot be reached, an empty value when the
// object there is not a stroke that can be converted, and the shape's name once it has been
// changed in place. The checks come before the first write, so an empty result leaves the shape as
// it was.
CmdResult<std::optional<std::string_view>> convert_at(Session& session, const doc::Pos& pos) {
  auto para = session.doc.para_mut(pos.story, pos.path);
  if (!para) return std::unexpected(CmdError::from(para.error()));
  auto hit = (*para)->object_at_mut(pos.off);
  auto* shape = hit ? std::get_if<Shape>(&hit->first->value) : nullptr;
  if (!shape || !shape->freeform) return std::nullopt;
  // This refers into shape->freeform, so it must not be read once the branches below have reset or
  // replaced that freeform.
  const doc::Freeform& ink = **shape->freeform;
  // Highlighter ink is meant to lie behind text, never as an outline.
  if (!ink.ink || *ink.ink == doc::InkTool::Highlighter || ink.paths.size() != 1) return std::nullopt;
  const doc::Float& f = shape->float_;
  // The stroke's points are only where they show while nothing turns or
  // mirrors them.
  if (f.rot != 0 || f.flip_h || f.flip_v) return std::nullopt;

  // Placing the stroke at (0, 0) yields points measured from the shape's own corner, which is why
  // the bounds found from them can later be added to its position.
  const auto placed = ink.placed(0, 0, shape->w, shape->h);
  if (placed.empty()) return std::nullopt;
  const std::optional<InkShape> found = ink_shape::recognise(placed.front().first);
  if (!found) return std::nullopt;
  const ink_shape::InkBox b = found->bounds();
  // A perfectly horizontal line has bounds of height 0; the floor of 1 keeps the shape from having
  // no extent.
  const float w = std::max(b.w, 1.0F);
  const float h = std::max(b.h, 1.0F);
  if (std::holds_alternative<InkShape::Rectangle>(found->value)) {
    shape->kind = doc::ShapeKind::Rectangle;
    shape->freeform.reset();
  } else if (std::holds_alternative<InkShape::Ellipse>(found->value)) {
    shape->kind = doc::ShapeKind::Ellipse;
    shape->freeform.reset();
  } else if (const auto* polygon = std::get_if<InkShape::Polygon>(&found->value)) {
    shape->kind = doc::ShapeKind::Freeform;
    shape->freeform = plain_freeform(polygon->corners, true, b.x, b.y, w, h);
  } else if (const auto* line = std::get_if<InkShape::Line>(&found->value)) {
    shape->kind = doc::ShapeKind::Freeform;
    shape->freeform = plain_freeform({line->from, line->to}, false, b.x, b.y, w, h);
  }
  shape->fill.reset();
  shape->w = w;
  shape->h = h;
  // The box shrinks or shifts to the recognised bounds, so the shape moves by the same amount to
  // stay in place: at (100, 50) with bounds starting at (5, 3) it goes to (105, 53).
  shape->float_.x += b.x;
  shape->float_.y += b.y;
  (*para)->rev = doc::para::next_rev();
  return found->name();
}

CmdResult<json::Value> convert_selection(Session& session, const json::Value&) {
  if (!lasso_valid(session)) return std::unexpected(CmdError::failed("nothing is selected with the lasso"));
  // The validity check above has to come first, as the selection is dereferenced here. The list
  // stays usable throughout the loop because convert_at changes objects in place and neither adds
  // nor removes any.
  const std::vector<doc::Pos> positions = session.view.draw.lasso_selection->positions;
  json::Value converted = json::Value::array();
  size_t count = 0;
  for (const doc::Pos& pos : positions) {
    const std::optional<std::string_view> name = TRY(convert_at(session, pos));
    if (!name) continue;
    converted.push(json::Value::object({{"pos", pos_json(pos)}, {"shape", json::Value(*name)}}));
    ++count;
  }
  if (count == 0) return std::unexpected(CmdError::failed("none of the selected strokes looks like a shape"));
  refresh_lasso(session);
  return json::Value::object({{"count", json::Value(count)}, {"converted", std::move(converted)}});
}

CmdResult<json::Value> replay(Session& session, const json::Value& params) {
  DrawState& draw = session.view.draw;
  const bool wanted = p::boolean(params, "value").value_or(!draw.replaying);
  json::Value strokes = json::Value::array();
  if (wanted) {
    const auto inks = strokes_in_drawing_order(session);
    // Returning here leaves `replaying` as it was, since the flag is written after the list has
    // been built. Stopping a replay skips this block and answers with an empty list.
    if (inks.empty()) return std::unexpected(CmdError::failed("there is no ink to replay"));
    for (const auto& [page, ink] : inks) {
      const doc::Freeform& f = *ink.freeform;
      size_t points = 0;
      for (const doc::FreePath& path : f.paths) points += path.pts.size();
      strokes.push(json::Value::object({
          {"page", json::Value(page)},
          {"pos", pos_json(ink.pos)},
          {"order", f.order ? json::Value(*f.order) : json::Value()},
          {"tool", f.ink ? json::Value(doc::INK_TOOL_NAMES[static_cast<size_t>(*f.ink)]) : json::Value()},
          {"points", json::Value(points)},
      }));
    }
  }
  draw.replaying = wanted;
  return json::Value::object({{"replaying", json::Value(wanted)}, {"strokes", std::move(strokes)}});
}

}  // namespace brivel::engine::cmd::draw
