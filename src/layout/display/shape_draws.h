#pragma once
// Draws of drawn shapes (outlines, lines and connectors with arrowheads,
// freeforms and ink) and of the vector items of charts and diagrams. The
// object's own rotation and flips are not applied here: callers wrap the
// result with `spun`.

#include "layout/display/draw.h"

#include "doc/graphics/freeform.h"
#include "doc/graphics/graphic.h"

#include <optional>
#include <string_view>

namespace brivel::layout::display {

/// The arrowhead flags of a shape's extra record.
struct Arrows {
  bool start = false;
  bool end = false;
  friend bool operator==(const Arrows&, const Arrows&) = default;
};

/// max(7, 3.5 × width clamped to 0.25..200); 7 for a non-finite width.
float arrow_length(float width);

/// Everything one shape draws, in order, appended to `out`. `arrows` is
/// absent when the shape has no extra record (then it gets no arrowheads).
void shape_draws(const geom::Rect& rect, doc::ShapeKind kind, std::optional<Rgb> fill, std::optional<Rgb> line,
                 float width, const doc::ShapeEffects& effects, const doc::Freeform* freeform,
                 std::optional<Arrows> arrows, bool hide_ink, DrawList& out, const doc::ShapeLook* look = nullptr);

/// The items of a chart or diagram scaled into `box`, one draw per drawable
/// item in item order. Text items naming no font use `default_font`.
DrawList graphic_draws(std::string_view default_font, const doc::Graphic& graphic, const geom::Rect& box,
                       float alpha);

}  // namespace brivel::layout::display
