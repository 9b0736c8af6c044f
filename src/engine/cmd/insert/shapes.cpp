// Shapes and text boxes: insert.shape draws one of the shape kinds with
// its default size and colours, insert.textBox makes a new text-box story
// and the shape that shows it. Both go into the selected drawing canvas
// when there is one, else into the text at the selection.

#include "base/try.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/canvas/canvas.h"
#include "engine/cmd/insert/handlers.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"
#include "json/codec.h"

#include <fmt/format.h>

#include <algorithm>

namespace brivel::engine::cmd::insert {
namespace {

constexpr doc::Rgb ACCENT{0x15, 0x60, 0x82};
constexpr doc::Rgb OUTLINE{0x0E, 0x40, 0x5A};
constexpr float SHAPE_W = 108;
constexpr float SHAPE_H = 72;
constexpr float MIN_SHAPE_W = 4;
constexpr float MAX_SIDE = 2000;
constexpr float BOX_W = 144;
constexpr float BOX_H = 72;
constexpr float MIN_BOX_SIDE = 18;
constexpr float BOX_STROKE_WIDTH = 0.75f;

bool is_connector(doc::ShapeKind kind) {
  return kind == doc::ShapeKind::StraightConnector || kind == doc::ShapeKind::ElbowConnector ||
         kind == doc::ShapeKind::CurvedConnector;
}

bool unfilled(doc::ShapeKind kind) { return kind == doc::ShapeKind::Line || is_connector(kind); }

// The kind as its JSON form reads: a name or the record form; anything
// else fails with the reader's own words.
[[nodiscard]] CmdResult<doc::ShapeKind> kind_param(const json::Value& params) {
  const json::Value* given = p::get(params, "kind");
  if (!given) return doc::ShapeKind::Rectangle;
  auto read = json::from_value<doc::ShapeKind>(*given);
  if (!read) return std::unexpected(p::nested_error("kind", read.error()));
  return *read;
}

// Into the selected canvas, else in place of the selection and selected.
// The canvas's refusal is the command's.
[[nodiscard]] CmdResult<bool> into_canvas_or_text(Session& session, doc::InlineObject object) {
  if (TRY(canvas::add_member(session, object))) return true;
  const doc::CharProps props = content_props(session);
  const doc::Pos at = TRY(delete_for_insert(session));
  auto after = session.doc.insert_object(at, std::move(object), props);
  if (!after) return std::unexpected(CmdError::from(after.error()));
  session.sel = Selection{at, *after};
  return false;
}

}  // namespace

std::optional<std::string_view> outside_text_box(const Session& session) {
  const doc::StoryRef story = session.sel.focus.story;
  if (story.is_body()) return std::nullopt;
  const auto it = session.doc.parts.find(story.id);
  if (it != session.doc.parts.end() && it->second.kind == doc::PartKind::TextBox) {
    return "text boxes can't go inside a text box";
  }
  return std::nullopt;
}

CmdResult<json::Value> shape(Session& session, const json::Value& params) {
  const doc::ShapeKind kind = TRY(kind_param(params));
  const float w = std::clamp(p::f32(params, "width").value_or(SHAPE_W), MIN_SHAPE_W, MAX_SIDE);
  const float default_h = kind == doc::ShapeKind::Line ? 1.0f : SHAPE_H;
  const float h = std::clamp(p::f32(params, "height").value_or(default_h), is_connector(kind) ? 0.0f : 1.0f, MAX_SIDE);

  std::optional<doc::Rgb> fill;
  if (const auto text = p::str(params, "fill")) {
    fill = doc::Rgb::parse(*text);
  } else if (!unfilled(kind)) {
    fill = ACCENT;
  }
  doc::Rgb stroke = OUTLINE;
  if (const auto text = p::str(params, "stroke")) stroke = doc::Rgb::parse(*text).value_or(OUTLINE);

  doc::InlineObject::Shape made;
  if (const auto arrow = p::str(params, "arrow")) {
    if (*arrow == "start" || *arrow == "both") made.extra.arrow_start = true;
    if (*arrow == "end" || *arrow == "both") made.extra.arrow_end = true;
    if (*arrow != "none" && *arrow != "start" && *arrow != "end" && *arrow != "both") {
      return std::unexpected(CmdError::bad_params(fmt::format("`arrow`: none, start, end or both, not `{}`", *arrow)));
    }
  }
  made.kind = kind;
  made.w = w;
  made.h = h;
  made.fill = fill;
  made.stroke = stroke;
  made.stroke_width = 1;
  if (is_connector(kind)) {
    // Connectors float in front of the text, at the column's left edge
    // and the paragraph's top (a file names no column vertically).
    made.float_.wrap = doc::Wrap::InFrontOfText;
    made.float_.h_rel = doc::Anchor::Column;
    made.float_.v_rel = doc::Anchor::Paragraph;
  }
  (void)TRY(into_canvas_or_text(session, std::move(made)));
  return sel_result(session);
}

CmdResult<json::Value> text_box(Session& session, const json::Value& params) {
  const std::string_view text = p::str(params, "text").value_or("");
  const float w = std::clamp(p::f32(params, "width").value_or(BOX_W), MIN_BOX_SIDE, MAX_SIDE);
  const float h = std::clamp(p::f32(params, "height").value_or(BOX_H), MIN_BOX_SIDE, MAX_SIDE);

  // One paragraph however many line feeds: inside it a line feed is a
  // line break.
  doc::BlockList blocks;
  blocks.push_back(doc::para_block(doc::Paragraph::with_text(text, doc::CharProps{})));
  auto added = session.doc.add_part(doc::PartKind::TextBox, std::move(blocks));
  if (!added) return std::unexpected(CmdError::from(added.error()));
  const uint32_t id = *added;

  doc::InlineObject::Shape box;
  box.kind = doc::ShapeKind::TextBox;
  box.w = w;
  box.h = h;
  box.fill = doc::Rgb{0xFF, 0xFF, 0xFF};
  box.stroke = doc::Rgb{0, 0, 0};
  box.stroke_width = BOX_STROKE_WIDTH;
  box.story = id;
  (void)TRY(into_canvas_or_text(session, std::move(box)));
  session.sel = Selection::caret(session.doc.end_of(doc::StoryRef::part(id)));
  return json::Value::object({{"story", json::Value(uint64_t{id})}});
}

}  // namespace brivel::engine::cmd::insert
