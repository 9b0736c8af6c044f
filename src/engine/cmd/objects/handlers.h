#pragma once
// The objects module's handlers, one per command row.

#include "doc/fwd.h"
#include "doc/object/inline_object.h"
#include "doc/props/color.h"
#include "engine/command.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

namespace brivel::layout::page {
struct DocLayout;
struct ObjectHit;
}  // namespace brivel::layout::page

namespace brivel::engine {
class PageLayout;
}  // namespace brivel::engine

namespace brivel::engine::cmd::objects {

/// The distance from the text an inline object gets when it starts to
/// float with none, points.
inline constexpr float FLOAT_DIST = 9;
/// The least side of an object, and of a shape carrying text, points.
inline constexpr float MIN_SIDE = 4;
inline constexpr float MIN_BOX_SIDE = 18;

using Shape = doc::InlineObject::Shape;
using Group = doc::InlineObject::Group;

/// The length of an object's anchor character in its paragraph's text.
inline constexpr uint64_t ANCHOR_LEN = 3;
/// The largest side an object is given, and the largest offset moves and
/// steps store, points.
inline constexpr float SIDE_LIMIT = 4000;
inline constexpr float OFFSET_LIMIT = 4000;

inline constexpr std::string_view NOT_LAID_OUT = "the object isn't laid out";

/// The first selected object; "no picture or shape selected" when none is.
[[nodiscard]] CmdResult<std::pair<doc::Pos, doc::InlineObject>> first_selected(const Session& session);

/// The session's page layout, kept alive by the holder; `doc` is null
/// without page layout.
struct Pages {
  std::shared_ptr<const PageLayout> holder;
  const layout::page::DocLayout* doc = nullptr;
};
Pages pages_of(Session& session);

/// Where the object at `pos` is laid out, the preferred page first.
[[nodiscard]] CmdResult<layout::page::ObjectHit> placed(const Pages& pages, const doc::Pos& pos, size_t preferred);

/// Whether an object at `pos` can be moved about its page: a body paragraph
/// outside tables, or one in a header or footer.
bool movable_story(const doc::Document& document, const doc::Pos& pos);

/// The JSON form of the object at `pos`, null when there is none.
json::Value read_back(const Session& session, const doc::Pos& pos);

/// The placement of a picture, graphic, shape or group; nullptr for other
/// kinds.
doc::Float* placement_of(doc::InlineObject& object);
const doc::Float* placement_of(const doc::InlineObject& object);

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
[[nodiscard]] CmdResult<json::Value> arrange_rotate(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> arrange_rotation(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> arrange_wrap(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> arrange_wrap_text(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> arrange_move_with_text(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> arrange_position(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> arrange_bring_forward(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> arrange_send_backward(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> arrange_align(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> arrange_bounds(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> arrange_nudge(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> arrange_group(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> arrange_ungroup(Session& session, const json::Value& params);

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
