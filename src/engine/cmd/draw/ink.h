#pragma once
// What the Draw module's files share: reading page points, ink on laid-out
// pages, placing and deleting objects, the lasso's validity, conversion,
// and the handlers of the command table.

#include "base/arc.h"
#include "doc/core/position.h"
#include "doc/graphics/freeform.h"
#include "doc/props/color.h"
#include "engine/cmd/ink_shape/ink_shape.h"
#include "engine/command.h"
#include "engine/fwd.h"
#include "geom/geom.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::doc {
struct InlineObject;
}

namespace brivel::layout::page {
struct DocLayout;
}

namespace brivel::engine {
class PageLayout;
}

namespace brivel::engine::cmd::draw {

/// An ink drawing as laid out on a page.
struct PlacedInk {
  /// The anchor character's position.
  doc::Pos pos;
  /// Degrees, and the flips, of the placed object.
  float rot = 0;
  bool flip_h = false;
  bool flip_v = false;
  Arc<doc::Freeform> freeform;
  /// The unrotated box on the page.
  geom::Rect rect;
  std::optional<doc::Rgb> stroke;
  float stroke_width = 0;
};

/// A page of the laid-out document; the holder keeps the layout alive.
struct LaidPage {
  size_t page = 0;
  std::shared_ptr<const PageLayout> holder;
  const layout::page::DocLayout* layout = nullptr;
  /// The largest x and y a point on it may have.
  float max_x = 1;
  float max_y = 1;
};

/// The freeform of a shape object when it is ink (has a tool); else null.
const doc::Freeform* ink_of(const doc::InlineObject& object);

/// "page" (a non-negative number, truncated) of the laid-out document:
/// "`page` (0-based) is required", or "no page {}" past the last.
[[nodiscard]] CmdResult<LaidPage> page_param(Session& session, const json::Value& params);
/// The usable [x, y] elements among the first 5000 of "points", clamped
/// into 0..max_x and 0..max_y; fails when "points" is not an array.
[[nodiscard]] CmdResult<std::vector<ink_shape::InkPoint>> points_param(const json::Value& params, float max_x,
                                                                       float max_y);
/// One more than the largest drawing order of the body's ink (saturating);
/// 1 when there is none.
uint32_t next_order(const Session& session);
/// Inserts the object at the start of the body paragraph of the page at
/// `anchor` (objects::anchor_paragraph; offsets from it, so that its box
/// lands at (x, y)), or at the line nearest to it (offsets from the page);
/// keeps the selection on its text. Returns the anchor.
[[nodiscard]] CmdResult<doc::Pos> place(Session& session, const LaidPage& laid, doc::InlineObject object, float x,
                                        float y, geom::Point anchor);
/// The ink drawings placed on the page, in the page's item order; empty
/// past the last page. Hide Ink plays no part.
std::vector<PlacedInk> ink_on(const Session& session, const layout::page::DocLayout& layout, size_t page);
/// The anchor of the ink drawing under the page point (the one placed last
/// wins); nothing while Hide Ink is on.
std::optional<doc::Pos> ink_at(Session& session, size_t page, float x, float y);
/// Every page's ink paired with the page, sorted stably by drawing order
/// (none counting as 0); empty while Hide Ink is on.
std::vector<std::pair<size_t, PlacedInk>> strokes_in_drawing_order(Session& session);
/// Deletes the object anchored at `pos`, keeping the selection on its text.
[[nodiscard]] CmdResult<void> delete_object(Session& session, const doc::Pos& pos);
/// Replaces a pen or pencil stroke at `pos` that looks like a shape with
/// that shape; the shape's name, or nothing when it stays as it is.
[[nodiscard]] CmdResult<std::optional<std::string_view>> convert_at(Session& session, const doc::Pos& pos);
/// A lasso selection is present, holds for the current change count and
/// is not empty.
bool lasso_valid(const Session& session);
/// Stores the lasso selection again for the change the running command
/// makes.
void refresh_lasso(Session& session);

// The handlers.
[[nodiscard]] CmdResult<json::Value> select(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> eraser(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> pen(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> pencil(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> highlighter(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> add_pen(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> remove_pen(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> ink_to_shape(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> hide_ink(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> stroke(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> lasso(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> lasso_move(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> lasso_delete(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> lasso_color(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> erase(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> convert_selection(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> replay(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::draw
