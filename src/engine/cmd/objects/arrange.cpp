// Turning, mirroring, text wrapping, stacking and horizontal alignment of
// the selected object: each changes only the object's placement.

#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/objects/handlers.h"
#include "engine/cmd/objects/objects.h"
#include "engine/cmd/sections.h"
#include "engine/p.h"
#include "engine/session.h"
#include "geom/geom.h"
#include "json/codec.h"

#include <fmt/format.h>

#include <string>

namespace brivel::engine::cmd::objects {
namespace {

// Turns command parameters into an edit of a doc::Float and applies it to the first selected
// object. The handlers check their parameters first, then hand a lambda through edit_selected to
// edit_float, whose changed object becomes the reply. arrange_align calls edit_float itself,
// because it needs the object's size as well as its position. Handlers that may take an object out
// of the text line share float_as. With nothing selected they end in a not-available error before
// any edit.
[[nodiscard]] CmdResult<doc::Pos> first_pos(const Session& session) {
  auto first = selected(session);
  if (!first) return std::unexpected(CmdError::not_available("no picture or shape selected"));
  return first->first;
}

// The callback gets the placement to change in place. A failure to find the object or to edit it
// is passed on by TRY, so a reply means the edit went through.
[[nodiscard]] CmdResult<json::Value> edit_selected(Session& session, const std::function<void(doc::Float&)>& edit) {
  const doc::Pos pos = TRY(first_pos(session));
  const doc::InlineObject changed = TRY(edit_float(session, pos, edit));
  return object_result(changed);
}

// Makes an inline object float with `wrap`, giving it the usual distance
// from the text when it had none. Its height is then measured from its
// paragraph: an inline object's column is no vertical reference a file
// can name (it is placed as from the paragraph either way), so a saved
// file gives the same object back.
void float_as(doc::Float& f, doc::Wrap wrap) {
  // Has to be read before the next line overwrites the wrap, since both adjustments below depend
  // on it.
  const bool was_inline = f.wrap == doc::Wrap::Inline;
  f.wrap = wrap;
  // A distance already set is kept, and an object that floats already may keep a distance of 0.
  if (was_inline && wrap != doc::Wrap::Inline && f.dist == 0) f.dist = FLOAT_DIST;
  if (was_inline && wrap != doc::Wrap::Inline && f.v_rel == doc::Anchor::Column) f.v_rel = doc::Anchor::Paragraph;
}

}  // namespace

[[nodiscard]] CmdResult<json::Value> arrange_rotate(Session& session, const json::Value& params) {
  const std::string_view direction = p::str(params, "direction").value_or("right");
  enum class Turn { Right, Left, MirrorH, MirrorV };
  Turn turn;
  if (direction == "right") {
    turn = Turn::Right;
  } else if (direction == "left") {
    turn = Turn::Left;
  } else if (direction == "flipHorizontal" || direction == "flipH") {
    turn = Turn::MirrorH;
  } else if (direction == "flipVertical" || direction == "flipV") {
    turn = Turn::MirrorV;
  } else {
    return std::unexpected(CmdError::bad_params(fmt::format("unknown direction `{}`", direction)));
  }
  // Turns add to the present angle, so two calls with "right" turn an object from 0 to 180
  // degrees.
  return edit_selected(session, [&](doc::Float& f) {
    const float r = geom::normalize_degrees(f.rot);
    switch (turn) {
      case Turn::Right:
        f.rot = geom::normalize_degrees(r + 90);
        break;
      case Turn::Left:
        // Adding 270 gives the same direction as taking away 90: from 90 the sum is 360, a full
        // turn.
        f.rot = geom::normalize_degrees(r + 270);
        break;
      case Turn::MirrorH:
        // A mirrored object turns the other way.
        f.rot = geom::normalize_degrees(-r);
        f.flip_h = !f.flip_h;
        break;
      case Turn::MirrorV:
        f.rot = geom::normalize_degrees(-r);
        f.flip_v = !f.flip_v;
        break;
    }
  });
}

// Sets the angle outright, where arrange_rotate adds to it. A flip that isn't given stays as it
// is, and setting one here doesn't negate the angle.
[[nodiscard]] CmdResult<json::Value> arrange_rotation(Session& session, const json::Value& params) {
  const float degrees = TRY(p::req_f32(params, "degrees"));
  const std::optional<bool> flip_h = p::boolean(params, "flipH");
  const std::optional<bool> flip_v = p::boolean(params, "flipV");
  return edit_selected(session, [&](doc::Float& f) {
    f.rot = geom::normalize_degrees(degrees);
    if (flip_h) f.flip_h = *flip_h;
    if (flip_v) f.flip_v = *flip_v;
  });
}

[[nodiscard]] CmdResult<json::Value> arrange_wrap(Session& session, const json::Value& params) {
  const json::Value* given = p::get(params, "wrap");
  // A missing wrap goes through the same decoding as a given one, as "square".
  auto wrap = json::from_value<doc::Wrap>(given ? *given : json::Value("square"));
  if (!wrap) return std::unexpected(p::nested_error("wrap", wrap.error()));
  return edit_selected(session, [&](doc::Float& f) { float_as(f, *wrap); });
}

[[nodiscard]] CmdResult<json::Value> arrange_wrap_text(Session& session, const json::Value& params) {
  const std::string_view side = p::str(params, "side").value_or("bothSides");
  const auto* it = std::find(doc::WRAP_TEXT_NAMES.begin(), doc::WRAP_TEXT_NAMES.end(), side);
  if (it == doc::WRAP_TEXT_NAMES.end()) return std::unexpected(CmdError::bad_params(fmt::format("unknown side {}", side)));
  // The name's index becomes the enum value, so WRAP_TEXT_NAMES must list the names in the order
  // of WrapText's enumerators.
  const auto value = static_cast<doc::WrapText>(it - doc::WRAP_TEXT_NAMES.begin());
  return edit_selected(session, [&](doc::Float& f) { f.wrap_text = value; });
}

// Sets the wrap and nothing that orders objects among themselves, so a second call changes nothing
// more. An inline object starts to float.
[[nodiscard]] CmdResult<json::Value> arrange_bring_forward(Session& session, const json::Value&) {
  return edit_selected(session, [](doc::Float& f) { float_as(f, doc::Wrap::InFrontOfText); });
}

[[nodiscard]] CmdResult<json::Value> arrange_send_backward(Session& session, const json::Value&) {
  return edit_selected(session, [](doc::Float& f) { float_as(f, doc::Wrap::BehindText); });
}

[[nodiscard]] CmdResult<json::Value> arrange_align(Session& session, const json::Value& params) {
  const std::string_view value = p::str(params, "value").value_or("center");
  const float tw = text_width(session);
  auto first = selected(session);
  if (!first) return std::unexpected(CmdError::not_available("no picture or shape selected"));
  const float w = obj_size(first->second).first;
  // With a text width of 450 and an object 150 wide, right gives 300 and centre 150. A value other
  // than left or right centres. An object wider than the text gets a negative x when centred: 500
  // wide gives -25.
  const float x = value == "left" ? 0 : value == "right" ? tw - w : (tw - w) / 2;
  const doc::InlineObject changed = TRY(edit_float(session, first->first, [&](doc::Float& f) {
    // An inline object has to float to have an x of its own; one that floats already keeps its
    // wrap.
    float_as(f, f.wrap == doc::Wrap::Inline ? doc::Wrap::Square : f.wrap);
    f.h_rel = doc::Anchor::Margin;
    // x was worked out from the left margin, so the anchor is set to match and no named alignment
    // is left beside it.
    f.h_align.reset();
    f.x = x;
  }));
  return object_result(changed);
}

}  // namespace brivel::engine::cmd::objects
