#pragma once
// DrawState: the Draw tab's tool state of a session (the active tool, the
// settings of the three pen tools, the pen gallery, Ink to Shape), kept in
// the view state. Not part of the document; written to JSON only.

#include "doc/props/color.h"
#include "json/value.h"

#include <cstdint>
#include <vector>

namespace brivel::engine::cmd::draw {

/// The three pen tools.
// FIXME: becomes the model's ink tool once freeform ink has its own record.
enum class PenTool : uint8_t { Pen, Pencil, Highlighter };

/// The active tool: select, lasso, eraser, or a pen tool.
struct DrawMode {
  enum class Kind : uint8_t { Select, Lasso, Eraser, Pen };
  Kind kind = Kind::Select;
  /// The pen tool when kind is Pen.
  PenTool tool = PenTool::Pen;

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
  PenTool kind = PenTool::Pen;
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

  /// {"highlighter", "inkToShape", "mode", "pen", "pencil", "pens"}: the
  /// mode as "select", "lasso", "eraser" or {"pen": tool}; a tool's
  /// settings as {"color": [r, g, b], "width": n}; a gallery pen as
  /// {"color": "RRGGBB", "kind": tool, "width": n}.
  json::Value to_value() const;

  friend bool operator==(const DrawState&, const DrawState&) = default;
};

}  // namespace brivel::engine::cmd::draw
