// The Draw tab's command table and its tool commands: the active tool, the
// pen settings, the pen gallery, Ink to Shape and Hide Ink.

#include "engine/cmd/draw/draw.h"

#include "doc/document/document.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/draw/draw_state.h"
#include "engine/cmd/draw/ink.h"
#include "engine/p.h"
#include "engine/session.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <expected>
#include <string>

namespace brivel::engine::cmd::draw {
namespace {

// The flag after the handler is true for rows that change ink in the document and false for those
// that work on the view. Eraser and Ink to Shape carry false although they can lead to an edit:
// they reach it by running draw.erase or draw.convertInk through the session, so the edit happens
// under the row that declares it. Drawing a stroke is the one recorded change here; the other
// changing rows are marked refused, each with its own wording.
const std::array<CommandSpec, 17> SPECS = {{
    {"draw.select", "Select", "Draw › Tools", "",
     R"~({})~", always, select, false},
    {"draw.lasso", "Lasso Select", "Draw › Tools", "",
     R"~({"page"?: n, "points"?: [[x, y], …], "clear"?: bool}  (no points: use the lasso; points: select the ink inside that loop; clear: drop the selection))~", always, lasso, false},
    {"draw.lassoMove", "Move Selected Ink", "Draw › Tools", "",
     R"~({"dx": pt, "dy": pt})~", always, lasso_move, true, refused("moving ink")},
    {"draw.lassoDelete", "Delete Selected Ink", "Draw › Tools", "",
     R"~({})~", always, lasso_delete, true, refused("deleting ink")},
    {"draw.lassoColor", "Recolor Selected Ink", "Draw › Tools", "",
     R"~({"color": "RRGGBB"})~", always, lasso_color, true, refused("recoloring ink")},
    {"draw.eraser", "Eraser", "Draw › Tools", "",
     R"~({"page"?: n, "x"?: pt, "y"?: pt}  (no point: use the eraser; a point: delete the ink stroke there))~", always, eraser, false},
    {"draw.pen", "Pen", "Draw › Pens", "",
     R"~({"color"?: "RRGGBB", "width"?: pt})~", always, pen, false},
    {"draw.pencil", "Pencil", "Draw › Pens", "",
     R"~({"color"?: "RRGGBB", "width"?: pt})~", always, pencil, false},
    {"draw.highlighter", "Highlighter", "Draw › Pens", "",
     R"~({"color"?: "RRGGBB", "width"?: pt})~", always, highlighter, false},
    {"draw.addPen", "Add Pen", "Draw › Pens", "",
     R"~({"kind"?: "pen|pencil|highlighter", "color"?: "RRGGBB", "width"?: pt}  (adds the pen to the gallery and picks it up))~", always, add_pen, false},
    {"draw.removePen", "Remove Pen", "Draw › Pens", "",
     R"~({"index": n})~", always, remove_pen, false},
    {"draw.stroke", "Draw Ink", "Draw › Pens", "",
     R"~({"page": n, "points": [[x, y], …] (page points, at most 5000), "tool"?: "pen|pencil|highlighter", "color"?: "RRGGBB", "width"?: pt})~", always, stroke, true, RECORDED},
    {"draw.erase", "Erase Ink", "Draw › Tools", "",
     R"~({"page": n, "x": pt, "y": pt})~", always, erase, true, refused("erasing ink")},
    {"draw.inkToShape", "Ink to Shape", "Draw › Convert", "",
     R"~({"value"?: bool}  (no value: convert the lasso-selected strokes, or turn Ink to Shape on or off))~", always, ink_to_shape, false},
    {"draw.convertInk", "Convert to Shapes", "Draw › Convert", "",
     R"~({})~", always, convert_selection, true, refused("converting ink")},
    {"draw.replay", "Ink Replay", "Draw › Replay", "",
     R"~({"value"?: bool}  (starts or stops Ink Replay; returns the strokes in the order they were drawn))~", always, replay, false},
    {"review.hideInk", "Hide Ink", "Review › Ink", "",
     R"~({"value"?: bool})~", always, hide_ink, false},
}};

// Pen widths stay within these, points.
constexpr float LEAST_WIDTH = 0.25F;
constexpr float MOST_WIDTH = 72.0F;
// add_pen refuses once the gallery holds this many, so the highest index it hands out is 23.
constexpr size_t GALLERY_LIMIT = 24;

constexpr std::string_view BAD_COLOR = "`color` is RRGGBB";

// Brings a width into range instead of rejecting it: 0.1 becomes 0.25 and 100 becomes 72.
float clamp_width(float w) { return std::clamp(w, LEAST_WIDTH, MOST_WIDTH); }

json::Value state(const Session& session) { return session.view.draw.to_value(); }

// A gallery pen from parameters, or the message saying what is wrong.
[[nodiscard]] std::expected<CustomPen, std::string> custom_pen(const json::Value& params) {
  if (!params.is_object()) return std::unexpected(R"(a pen is {"kind", "color", "width"})");
  CustomPen out;
  if (auto kind = p::str(params, "kind")) {
    auto tool = doc::parse_ink_tool(*kind);
    if (!tool) return std::unexpected("`kind` is pen, pencil or highlighter");
    out.kind = *tool;
  }
  // The kind has to be settled before this, because the default colour and width depend on it. A
  // request for a highlighter without a colour gets the highlighter's colour, not the pen's.
  const PenSettings defaults = default_settings(out.kind);
  out.color = defaults.color;
  if (auto color = p::str(params, "color")) {
    auto rgb = doc::Rgb::parse(*color);
    if (!rgb) return std::unexpected(std::string(BAD_COLOR));
    out.color = *rgb;
  }
  out.width = clamp_width(p::f32(params, "width").value_or(defaults.width));
  return out;
}

[[nodiscard]] CmdResult<json::Value> pick_pen(Session& session, const json::Value& params, doc::InkTool tool) {
  // Everything is read before anything changes: a bad colour leaves the
  // tool and the mode as they were.
  std::optional<doc::Rgb> color;
  if (auto text = p::str(params, "color")) {
    color = doc::Rgb::parse(*text);
    if (!color) return std::unexpected(CmdError::bad_params(std::string(BAD_COLOR)));
  }
  const std::optional<float> width = p::f32(params, "width");
  DrawState& draw = session.view.draw;
  // A reference into the draw state, so what is written here stays with this tool. Keys left out
  // keep the tool's previous colour or width, and the other tools are not affected.
  PenSettings& settings = settings_of(draw, tool);
  if (color) settings.color = *color;
  if (width) settings.width = clamp_width(*width);
  draw.mode = DrawMode{DrawMode::Kind::Pen, tool};
  return state(session);
}

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

CmdResult<json::Value> select(Session& session, const json::Value&) {
  session.view.draw.mode = DrawMode{DrawMode::Kind::Select};
  return state(session);
}

// With a point this erases once and leaves the current tool alone; without one it makes the eraser
// the active tool. A request with just one of the keys is still passed on, which leaves judging an
// incomplete point to draw.erase.
CmdResult<json::Value> eraser(Session& session, const json::Value& params) {
  // Any of the point's keys, whatever its value, asks for erasing there.
  if (p::get(params, "page") || p::get(params, "x") || p::get(params, "y")) return session.run("draw.erase", params);
  session.view.draw.mode = DrawMode{DrawMode::Kind::Eraser};
  return state(session);
}

CmdResult<json::Value> pen(Session& session, const json::Value& params) {
  return pick_pen(session, params, doc::InkTool::Pen);
}

CmdResult<json::Value> pencil(Session& session, const json::Value& params) {
  return pick_pen(session, params, doc::InkTool::Pencil);
}

CmdResult<json::Value> highlighter(Session& session, const json::Value& params) {
  return pick_pen(session, params, doc::InkTool::Highlighter);
}

// The parameters and the gallery limit are both checked before anything is written, so a refused
// pen changes neither the gallery nor the active tool.
CmdResult<json::Value> add_pen(Session& session, const json::Value& params) {
  auto pen = custom_pen(params);
  if (!pen) return std::unexpected(CmdError::bad_params(std::move(pen).error()));
  DrawState& draw = session.view.draw;
  if (draw.pens.size() >= GALLERY_LIMIT)
    return std::unexpected(CmdError::failed(fmt::format("the pen gallery holds at most {} pens", GALLERY_LIMIT)));
  draw.pens.push_back(*pen);
  // The new pen's colour and width also become the current settings of its kind, replacing what
  // was there, so that picking it up draws with the values just added.
  PenSettings& settings = settings_of(draw, pen->kind);
  settings.color = pen->color;
  settings.width = pen->width;
  draw.mode = DrawMode{DrawMode::Kind::Pen, pen->kind};
  // The index is taken after the push, so the first pen added to an empty gallery reports index 0
  // and a count of 1.
  return json::Value::object(
      {{"pen", pen_value(*pen)}, {"index", json::Value(draw.pens.size() - 1)}, {"pens", json::Value(draw.pens.size())}});
}

CmdResult<json::Value> remove_pen(Session& session, const json::Value& params) {
  const std::optional<uint64_t> index = p::u64(params, "index");
  if (!index) return std::unexpected(CmdError::bad_params("`index` (0-based) is required"));
  std::vector<CustomPen>& pens = session.view.draw.pens;
  // Also covers an empty gallery, where even index 0 is refused.
  if (*index >= pens.size()) return std::unexpected(CmdError::bad_params(fmt::format("no pen {}", *index)));
  // Copied before the erase, because the slot is about to be taken by the next pen or to
  // disappear. Later pens move down by one: after removing index 1 of three, the pen that was at 2
  // is at 1, so indexes handed out earlier may no longer fit.
  const CustomPen removed = pens[*index];
  pens.erase(pens.begin() + static_cast<std::ptrdiff_t>(*index));
  return json::Value::object({{"removed", pen_value(removed)}, {"pens", json::Value(pens.size())}});
}

// An explicit value sets the mode and never converts. Without one, a valid lasso selection that
// still holds ink is converted, and in the remaining cases the mode is toggled.
CmdResult<json::Value> ink_to_shape(Session& session, const json::Value& params) {
  DrawState& draw = session.view.draw;
  if (auto value = p::boolean(params, "value")) {
    draw.ink_to_shape = *value;
    return json::Value::object({{"value", json::Value(*value)}});
  }
  if (lasso_valid(session)) {
    for (const doc::Pos& pos : draw.lasso_selection->positions) {
      const doc::Paragraph* para = session.doc.para(pos.story, pos.path);
      auto hit = para ? para->object_at(pos.off) : std::nullopt;
      // One stroke is enough to hand the whole selection to draw.convertInk. Returning at once
      // matters, as that command refreshes the lasso and this loop is walking the lasso's own list
      // of positions.
      if (hit && ink_of(*hit->first)) return session.run("draw.convertInk", json::Value::object());
    }
  }
  // Reached when there is no valid selection or when none of its objects is ink any more, for
  // instance after its strokes have all been converted.
  draw.ink_to_shape = !draw.ink_to_shape;
  return json::Value::object({{"value", json::Value(draw.ink_to_shape)}});
}

CmdResult<json::Value> hide_ink(Session& session, const json::Value& params) {
  // Bound by reference so that the assignment reaches the view. Without a value, the new state is
  // the opposite of the one read before the write.
  bool& hidden = session.view.hide_ink;
  hidden = p::boolean(params, "value").value_or(!hidden);
  return json::Value::object({{"value", json::Value(hidden)}});
}

}  // namespace brivel::engine::cmd::draw
