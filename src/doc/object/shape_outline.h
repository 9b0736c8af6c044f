#pragma once
// The preset outline of a drawn shape, which stands in for its rectangle
// when text wraps tightly around a shape or through it and no edited wrap
// polygon is stored.

#include "doc/object/shape_kind.h"
#include "doc/object/wrap.h"

#include <optional>
#include <vector>

namespace brivel::doc::wrap {

/// The outline of a `kind` shape of width × height (any unit; only the ratio
/// matters) in unit coordinates, in polygon order without repeating the
/// first point; none for rectangles, lines, text boxes, freeforms and
/// connectors. Sizes that are not finite count as 0; each is clamped into
/// 0..1000000.
std::optional<std::vector<UnitPoint>> shape_outline(ShapeKind kind, float width, float height);

}  // namespace brivel::doc::wrap
