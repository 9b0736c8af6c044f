#pragma once
// DrawState: the Draw tab's tool state of a session (the active tool, the
// settings of the three pen tools, the pen gallery, Ink to Shape, the lasso
// selection and Ink Replay), kept in the view state. Not part of the
// document; written to JSON only, without the lasso selection and the
// replay flag.

#include "doc/core/position.h"
#include "doc/graphics/freeform.h"
#include "doc/props/color.h"
#include "json/value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace brivel::engine::cmd::draw {

/// Objects picked with the lasso: their anchors without duplicates in the
/// order found, the page the loop was drawn on, and the session's change
/// count for which the pick holds (any other change makes it stale).
struct LassoSelection {
  std::vector<doc::Pos> positions;
  size_t page = 0;
  uint64_t stamp = 0;

  friend bool operator==(const LassoSelection&, const LassoSelection&) = default;
};

/// The active tool: select, lasso, eraser, or a pen tool.
struct DrawMode {
  enum class Kind : uint8_t { Select, Lasso, Eraser, Pen };
  Kind kind = Kind::Select;
  /// The pen tool when kind is Pen.
  doc::InkTool tool = doc::InkTool::Pen;

  friend bool operator==(const DrawMode&, const DrawMode&) = default;
};

struct PenSettings {
  doc::Rgb color;
  /// Points.
  float width = 1.0f;

  friend bool operator==(const PenSettings&, const PenSettings&) = default;
};

/// A pen of the gallery.
struct CustomPen {
  doc::InkTool kind = doc::InkTool::Pen;
  doc::Rgb color;
  float width = 1.0f;

  friend bool operator==(const CustomPen&, const CustomPen&) = default;
};

struct DrawState {
  DrawMode mode;
  PenSettings pen{doc::Rgb{0x00, 0x00, 0x00}, 1.5f};
  PenSettings pencil{doc::Rgb{0x59, 0x59, 0x59}, 1.0f};
  PenSettings highlighter{doc::Rgb{0xFF, 0xFF, 0x00}, 12.0f};
  /// The pen gallery, oldest first.
  std::vector<CustomPen> pens;
  bool ink_to_shape = false;
  std::optional<LassoSelection> lasso_selection;
  /// Ink Replay was started and not stopped.
  bool replaying = false;

  /// {"highlighter", "inkToShape", "mode", "pen", "pencil", "pens"}: the
  /// mode as "select", "lasso", "eraser" or {"pen": tool}; a tool's
  /// settings as {"color": [r, g, b], "width": n}; a gallery pen as
  /// {"color": "RRGGBB", "kind": tool, "width": n} (a width that is not
  /// finite as null).
  json::Value to_value() const;

  friend bool operator==(const DrawState&, const DrawState&) = default;
};

/// The settings of a pen tool.
PenSettings& settings_of(DrawState& state, doc::InkTool tool);
/// The settings a tool has in a new session.
PenSettings default_settings(doc::InkTool tool);
/// A gallery pen as {"kind", "color": "RRGGBB", "width"} (a width that is
/// not finite as null).
json::Value pen_value(const CustomPen& pen);

}  // namespace brivel::engine::cmd::draw
