#pragma once
// The item painter: one display-list item as recorded paint steps.

#include "render/canvas.h"

#include "layout/display/draw.h"

#include "doc/fwd.h"
#include "doc/object/shape_kind.h"

namespace brivel::render {

/// A culling rectangle (x0, y0)–(x1, y1) in an item's own space.
struct Cull {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
  /// Whether the box (x0, y0)–(x1, y1) overlaps; touching edges count.
  bool overlaps(double bx0, double by0, double bx1, double by1) const {
    return bx0 <= x1 && bx1 >= x0 && by0 <= y1 && by1 >= y0;
  }
};

/// The bounding box of the cull's corners mapped by `m`.
Cull map_cull(const Transform& m, const Cull& cull);

/// Paints one item (and the items of a group) into the canvas.
void draw(Canvas& canvas, const doc::Document& doc, const layout::display::Draw& item, const Transform& transform,
          const Cull& cull, const RenderOptions& options);

/// The path of a wavy line: quadratic arches 2h long (h = max(1.2 × width,
/// 0.8)), the first one up, over at most 20000 points of length.
Path wavy_path(const layout::display::draw::Line& line);

/// The thickening of small glyphs, in pixels, for a size of `pixels`
/// pixels; 0 outside 0..72.
double dilation(double pixels);

/// The outline of a preset shape in the rectangle (x0, y0)–(x1, y1).
Path shape_path(doc::ShapeKind kind, double x0, double y0, double x1, double y1);

}  // namespace brivel::render
