#pragma once
// ShapeKind: which shape a drawn shape object shows. Also the kind of the
// shape items of chart and diagram drawings, and of command parameters that
// name a shape.

#include "json/fwd.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace brivel::doc {

enum class ShapeKind : uint8_t {
  Rectangle,
  RoundedRectangle,
  Ellipse,
  /// Apex at the middle of the top edge, base along the bottom edge.
  Triangle,
  /// Touches the middle of each side of the box.
  Diamond,
  /// Drawn as a line: never filled; arrowheads apply.
  Line,
  /// A block arrow pointing right.
  Arrow,
  /// Five-pointed.
  Star,
  Heart,
  /// A rectangle that exists to show the text of its story.
  TextBox,
  /// The paths of the shape's freeform.
  Freeform,
  /// The connectors are drawn as lines, never filled; arrowheads apply and
  /// their ends may be glued to other shapes.
  StraightConnector,
  ElbowConnector,
  CurvedConnector,
};

/// JSON names in declaration order.
constexpr std::array<std::string_view, 14> SHAPE_KIND_NAMES = {
    "rectangle",      "roundedRectangle",
    "ellipse",        "triangle",
    "diamond",        "line",
    "arrow",          "star",
    "heart",          "textBox",
    "freeform",       "straightConnector",
    "elbowConnector", "curvedConnector",
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::ShapeKind)
