/*
 * Turns the Draw tab's tool state into JSON and maps a pen tool to its settings.
 * DrawState::to_value builds its object from the small converters above it, while settings_of
 * picks the field of a DrawState that holds a tool's settings. default_settings runs the same
 * mapping on a freshly built state, so the member initialisers of DrawState are the one source of
 * defaults.
 */
#include "engine/cmd/draw/draw_state.h"

#include <cmath>

namespace brivel::engine::cmd::draw {
namespace {

// The enum value is the index, so INK_TOOL_NAMES must keep the order of InkTool.
json::Value tool_value(doc::InkTool tool) { return json::Value(doc::INK_TOOL_NAMES[static_cast<size_t>(tool)]); }

json::Value mode_value(const DrawMode& mode) {
  switch (mode.kind) {
    case DrawMode::Kind::Select: return json::Value("select");
    case DrawMode::Kind::Lasso: return json::Value("lasso");
    case DrawMode::Kind::Eraser: return json::Value("eraser");
    case DrawMode::Kind::Pen: return json::Value::object({{"pen", tool_value(mode.tool)}});
  }
  return json::Value("select");
}

json::Value rgb_value(doc::Rgb c) { return json::Value::array({json::Value(c.r), json::Value(c.g), json::Value(c.b)}); }

json::Value settings_value(const PenSettings& s) {
  return json::Value::object({{"color", rgb_value(s.color)}, {"width", json::Value(s.width)}});
}

}  // namespace

PenSettings& settings_of(DrawState& state, doc::InkTool tool) {
  switch (tool) {
    case doc::InkTool::Pencil: return state.pencil;
    case doc::InkTool::Highlighter: return state.highlighter;
    case doc::InkTool::Pen: break;
  }
  // Pen leaves the switch to end up here, and so would a value outside the enum.
  return state.pen;
}

PenSettings default_settings(doc::InkTool tool) {
  DrawState fresh;
  return settings_of(fresh, tool);
}

// JSON has no number for NaN or infinity, hence the null width.
json::Value pen_value(const CustomPen& pen) {
  return json::Value::object({{"kind", tool_value(pen.kind)},
                              {"color", json::Value(pen.color.hex())},
                              {"width", std::isfinite(pen.width) ? json::Value(pen.width) : json::Value()}});
}

json::Value DrawState::to_value() const {
  json::Array gallery;
  for (const CustomPen& pen : pens) gallery.push_back(pen_value(pen));
  return json::Value::object({
      {"mode", mode_value(mode)},
      {"pen", settings_value(pen)},
      {"pencil", settings_value(pencil)},
      {"highlighter", settings_value(highlighter)},
      {"pens", json::Value(std::move(gallery))},
      {"inkToShape", json::Value(ink_to_shape)},
  });
}

}  // namespace brivel::engine::cmd::draw
