#pragma once
// Outlines of named preset shapes: the polygon of a preset in a w × h box
// (points, origin at the box's top-left corner, y down), shaped by the
// preset's adjust values, and which presets the painters can draw at all.

#include "doc/object/shape_kind.h"
#include "geom/geom.h"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace brivel::doc::preset {

struct Outline {
  std::vector<geom::Point> points;
  /// False for the open outlines of lines.
  bool closed = true;
};

/// An adjust value by name, or the fallback given.
using AdjLookup = std::function<double(std::string_view name, double fallback)>;

/// The outline of a preset drawn as a polygon; nothing for a preset drawn
/// by its shape kind (rectangle, ellipse, heart, stars, lines, connectors)
/// and for a name it does not know.
std::optional<Outline> outline(std::string_view preset, float w, float h, const AdjLookup& adj);

/// The shape kind a preset is drawn as when it has no polygon outline;
/// nothing for a preset the painters cannot draw.
std::optional<ShapeKind> drawn_kind(std::string_view preset);

/// Whether the painters draw the preset as itself: by an outline or a kind.
bool drawable(std::string_view preset);

}  // namespace brivel::doc::preset
