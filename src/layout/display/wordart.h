#pragma once
// WordArt geometry shared by the raster and PDF painters: text warps that
// bend glyph outlines into a preset shape, and the ordered paint layers
// (reflection, shadow bands, glow, fill, outline) that turn an `ArtText`
// item into plain fills and strokes.
//
// How this works. A `Warp` maps the unit square onto a box: `Shape` warps
// move the top and bottom edges of the text by a shape function of the
// horizontal position, `Arc` warps lay the text along an elliptical band.
// `warp_path` normalises an outline against the unwarped text's bounding
// box, flattens it into short straight pieces and maps every point, so the
// bent result has only move, line and close elements. `art_layers` is pure
// geometry and colour: each painter decides how a layer reaches its
// output, but both paint the same layers in the same order.

#include "layout/display/draw.h"

#include "doc/graphics/shape_effects.h"
#include "doc/graphics/text_effects.h"
#include "doc/graphics/text_warp.h"

#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace brivel::layout::display {

enum class WarpKind : uint8_t { Shape, Arc, None };

/// The shape functions of `Shape` warps: (t, amount) → (top, bottom) as
/// fractions of the box height.
enum class WarpShape : uint8_t {
  Wave,
  Deflate,
  Inflate,
  ChevronUp,
  ChevronDown,
  SlantUp,
  SlantDown,
  TriangleUp,
  TriangleDown,
};

/// The edges (top, bottom) of the warped text at `t` across the box.
std::pair<float, float> warp_edges(WarpShape shape, float t, float amount);

/// A prepared warp for one box.
struct Warp {
  WarpKind kind = WarpKind::None;
  /// `Arc`: the text's top edge lies on the outer ellipse.
  bool inward = false;
  /// `Arc`: where the text starts, radians.
  float start = 0;
  /// `Arc`: the sweep in radians (signed); `Shape`: the shape function.
  std::variant<float, WarpShape> sweep_or_shape = 0.0f;
  geom::Rect rect;
  /// `Shape`: the bend amount.
  float amount = 0;
  /// `Arc`: the radial share of the box taken by the text.
  float thickness = 0;

  /// The warp of a preset for `rect`; `ratio` is the unwarped text's
  /// height over its width. Boxes of 0.5 pt or less and presets that do
  /// not bend text give `WarpKind::None`.
  static Warp make(const doc::TextWarp& warp, geom::Rect rect, float ratio);
  /// A box-relative point (0, 0 top-left; 1, 1 bottom-right) in page
  /// space; a non-finite coordinate counts as 0.
  std::pair<float, float> map(float x, float y) const;
};

/// The bounding box (x0, y0, x1, y1) of a path; none when it is empty or
/// any coordinate of the box is not finite.
std::optional<fonts::PathBox> path_box(const BezierPath& path);

/// Flattens curves into lines within `tolerance`; moves, lines and closes
/// pass unchanged.
BezierPath flatten(const BezierPath& path, double tolerance);

/// The path normalised against `bounds` (the unwarped text's box),
/// flattened at 0.05 pt and pushed through the warp.
BezierPath warp_path(const BezierPath& path, const fonts::PathBox& bounds, const Warp& warp);

/// How a WordArt layer is coloured.
struct ArtPaint {
  struct Solid {
    Rgb color;
    float alpha = 1;
    friend bool operator==(const Solid&, const Solid&) = default;
  };
  struct Stop {
    float offset = 0;
    Rgb color;
    float alpha = 1;
    friend bool operator==(const Stop&, const Stop&) = default;
  };
  struct Linear {
    std::vector<Stop> stops;
    geom::Point start;
    geom::Point end;
    friend bool operator==(const Linear&, const Linear&) = default;
  };
  std::variant<Solid, Linear> value;
  friend bool operator==(const ArtPaint&, const ArtPaint&) = default;
};

/// One paint step: fill the path, or stroke it `stroke` wide.
struct ArtLayer {
  BezierPath path;
  ArtPaint paint;
  std::optional<float> stroke;
  friend bool operator==(const ArtLayer&, const ArtLayer&) = default;
};

/// The layers of WordArt text, to be painted first to last: reflection,
/// shadow bands, glow, fill, outline. `color` is the text colour, `alpha`
/// the item's opacity (clamped; non-finite counts as 1).
std::vector<ArtLayer> art_layers(const BezierPath& outline, const doc::TextEffects& effects, Rgb color, float alpha);

/// The shadow and glow of something drawn by an outline path (a preset
/// shape, a picture with a rounded outline), as layers to paint before it:
/// every band of the shadow fills the outline moved by the shadow's offset,
/// a band reaching beyond the outline strokes it that much wider and a band
/// lying inside it fills the outline shrunk into its box made that much
/// smaller on every side; the glow's bands stroke the unmoved outline. A
/// shape that is only outlined casts the shadow and glow of its line. An
/// outlined shape's bands reach half its line further out. `opacity` (the
/// object's own, `effects_opacity`) scales every band; clamped to 0..1,
/// non-finite counts as 1. The soft edge is `soft_edge_layers`.
std::vector<ArtLayer> outline_effects(const BezierPath& outline, const doc::ShapeEffects& effects, bool filled,
                                      bool outlined, float line_width, float opacity = 1);
/// The soft edge of a filled outline, painted in place of its fill and
/// line: the bands from minus the radius to 0 as nested fills of the
/// outline shrunk as above, each in `fill` scaled by its band's alpha (a
/// solid's alpha, every stop of a gradient). The radius is held to half the
/// smaller side of the outline's box; empty when the effects have no soft
/// edge or nothing is left of it.
std::vector<ArtLayer> soft_edge_layers(const BezierPath& outline, const doc::ShapeEffects& effects,
                                       const ArtPaint& fill);
/// A shape's fill as a layer paint: a gradient across `box`, a pattern's
/// mixed colour, or the colour at the fill's opacity.
ArtPaint shape_fill_paint(Rgb color, const std::optional<draw::ShapePaint>& paint, const geom::Rect& box);
/// How much of a shape's shadow and glow shows: a shape only filled casts
/// them at its fill's opacity; an outline, opaque, casts them whole.
float effects_opacity(bool filled, bool outlined, const std::optional<draw::ShapePaint>& paint);
/// The outline mapped into its box made `depth` smaller on every side: the
/// exact inset of a box and of an oval, the nearest shrunken copy of any
/// other outline. Empty when nothing of the box is left.
BezierPath shrunk(const BezierPath& outline, double depth);
/// How far those layers may reach beyond the outline, points.
float outline_effects_reach(const doc::ShapeEffects& effects);

}  // namespace brivel::layout::display
