/*
 * Bends text outlines to a preset and turns text or shape outlines into lists of painted layers.
 * For a warp, a preset and rectangle become a Warp, and each point of the flattened path is scaled
 * to fractions of its bounds and placed through that Warp. For painting, the outline is boxed
 * first, effect settings are sanitized, and layers are appended in order: effects, then fill, then
 * outline stroke. An outline without a finite box yields no layers. Soft shadows, glows and edges
 * are built from bands, each a copy of the outline that is stroked wider or shrunk. The functions
 * keep no state between calls.
 */
#include "layout/display/wordart.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brivel::layout::display {

namespace {

constexpr float PI_F = 3.1415927f;
constexpr float TWO_PI_F = 6.2831855f;
constexpr float DEG_F = 0.017453292f;
/// Curves are flattened this close to the true curve before warping.
constexpr double WARP_TOLERANCE = 0.05;
/// The most pieces one straight element is split into.
constexpr uint64_t MAX_STEPS = 256;

// NaN passes straight through both comparisons, so float inputs that may be non-finite need an
// isfinite test before they get here.
float clampf(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// One row per preset that bends the top and bottom edges; arc presets are handled separately in
// Warp::make.
struct ShapePreset {
  std::string_view name;
  WarpShape shape;
  // Used when the document gives no "adj" value; a fraction of the rectangle's height.
  float default_amount;
  // Upper limit for a given "adj". Across the width it leaves the text at least a tenth of the
  // height: Inflate at 0.45 narrows to 1 - 2 × 0.45 = 0.1 at its ends.
  float largest;
};

constexpr ShapePreset SHAPE_PRESETS[] = {
    {"textWave1", WarpShape::Wave, 0.125f, 0.3f},
    {"textSlantUp", WarpShape::SlantUp, 0.4f, 0.9f},
    {"textSlantDown", WarpShape::SlantDown, 0.4f, 0.9f},
    {"textInflate", WarpShape::Inflate, 0.3f, 0.45f},
    {"textDeflate", WarpShape::Deflate, 0.3f, 0.45f},
    {"textChevron", WarpShape::ChevronUp, 0.4f, 0.9f},
    {"textChevronInverted", WarpShape::ChevronDown, 0.4f, 0.9f},
    {"textTriangle", WarpShape::TriangleUp, 0.5f, 0.9f},
    {"textTriangleInverted", WarpShape::TriangleDown, 0.5f, 0.9f},
};

// Recursive subdivision until the control points lie within the tolerance
// of the chord; depth-limited so hostile coordinates cannot run away.
void flatten_cubic(fonts::PathPoint p0, fonts::PathPoint p1, fonts::PathPoint p2, fonts::PathPoint p3,
                   double tolerance, int depth, BezierPath& out) {
  // Distance of p from the line through a and b. When the ends coincide there is no line to
  // measure from, so the distance to a is used; otherwise a closed loop would divide by zero and
  // collapse to a single point.
  const auto dist = [](fonts::PathPoint a, fonts::PathPoint b, fonts::PathPoint p) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    if (len < 1e-12) return std::hypot(p.x - a.x, p.y - a.y);
    return std::abs((p.x - a.x) * dy - (p.y - a.y) * dx) / len;
  };
  const double d = std::max(dist(p0, p3, p1), dist(p0, p3, p2));
  // Written as a negated test so that a NaN distance also stops the recursion. Depth 16 bounds one
  // curve to 65536 pieces.
  if (depth >= 16 || !(d > tolerance)) {
    // Only the end point is emitted, because the start is already the last point in the output.
    fonts::PathEl el;
    el.kind = fonts::PathEl::Kind::LineTo;
    el.points[0] = p3;
    out.elements.push_back(el);
    return;
  }
  // Splits the curve at its midpoint by repeated averaging. The two halves share m, and the first
  // must be fully emitted before the second to keep the points in path order.
  const auto mid = [](fonts::PathPoint a, fonts::PathPoint b) { return fonts::PathPoint{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
  const auto p01 = mid(p0, p1), p12 = mid(p1, p2), p23 = mid(p2, p3);
  const auto p012 = mid(p01, p12), p123 = mid(p12, p23);
  const auto m = mid(p012, p123);
  flatten_cubic(p0, p01, p012, m, tolerance, depth + 1, out);
  flatten_cubic(m, p123, p23, p3, tolerance, depth + 1, out);
}

ArtLayer fill_layer(const BezierPath& path, ArtPaint paint) { return ArtLayer{path, std::move(paint), std::nullopt}; }

BezierPath translated(const BezierPath& path, double dx, double dy) {
  BezierPath out = path;
  for (fonts::PathEl& el : out.elements)
    for (fonts::PathPoint& p : el.points) p = {p.x + dx, p.y + dy};
  return out;
}

float transparency_alpha(float transparency, float op) {
  const float t = std::isfinite(transparency) ? clampf(transparency, 0, 100) : 60.0f;
  return (1 - t / 100) * op;
}

}  // namespace

// Gives the top and bottom edge at horizontal position t as fractions of the height, 0 being the
// top. u is 1 at both ends and 0 in the middle. SlantUp with a = 0.4 goes from (0.4, 1) at the
// left to (0, 0.6) at the right.
std::pair<float, float> warp_edges(WarpShape shape, float t, float a) {
  const float u = std::abs(2 * t - 1);
  switch (shape) {
    case WarpShape::Wave: {
      // Both edges move together, so the height stays 1 - 2a. With a = 0.125 the band is 0 to 0.75
      // at t = 0.25 and 0.25 to 1 at t = 0.75.
      const float s = std::sin(TWO_PI_F * t);
      return {a - a * s, 1 - a - a * s};
    }
    case WarpShape::Deflate: {
      const float s = std::sin(PI_F * t);
      return {a * s, 1 - a * s};
    }
    case WarpShape::Inflate: {
      // s is 1 at the ends and 0 in the middle, so the text has full height at the centre and is
      // pinched at the sides, the reverse of Deflate.
      const float s = 1 + std::sin(-PI_F * t);
      return {a * s, 1 - a * s};
    }
    case WarpShape::ChevronUp: return {a * u, 1 - a * (1 - u)};
    case WarpShape::ChevronDown: return {a * (1 - u), 1 - a * u};
    case WarpShape::SlantUp: return {a * (1 - t), 1 - a * t};
    case WarpShape::SlantDown: return {a * t, 1 - a * (1 - t)};
    case WarpShape::TriangleUp: return {a * u, 1.0f};
    case WarpShape::TriangleDown: return {0.0f, 1 - a * u};
  }
  return {0.0f, 1.0f};
}

// An unusable rectangle or unknown preset returns early with the kind left at its default. The
// negated comparisons reject NaN sizes too.
Warp Warp::make(const doc::TextWarp& warp, geom::Rect rect, float ratio) {
  Warp out;
  out.rect = rect;
  if (!(rect.w > 0.5f) || std::isinf(rect.w) || !std::isfinite(rect.h) || !(rect.h > 0.5f)) return out;
  const std::optional<int64_t> adj = warp.adj_value("adj");
  // For arcs "adj" counts 60000ths of a degree: 5400000 is 90 degrees, or about 1.571 radians.
  // Without it the arc is a half circle.
  const float arc = adj ? clampf(float(*adj) / 60000.0f, 10, 350) * DEG_F : PI_F;
  for (const ShapePreset& p : SHAPE_PRESETS) {
    if (warp.preset != p.name) continue;
    out.kind = WarpKind::Shape;
    out.sweep_or_shape = p.shape;
    // For edge shapes the same "adj" counts 100000ths, so 25000 means 0.25 of the height.
    out.amount = adj ? clampf(float(*adj) / 100000.0f, 0, p.largest) : p.default_amount;
    return out;
  }
  if (warp.preset == "textArchUp") {
    // Centres the sweep on the top of the ellipse. A half circle starts at pi and runs down to 0,
    // which is left to right over the top.
    out.start = arc / 2 + PI_F / 2;
    out.sweep_or_shape = -arc;
    out.inward = true;
  } else if (warp.preset == "textArchDown") {
    // 4.712389 is three quarters of a turn, the bottom of the ellipse. A half circle runs from pi
    // up to two pi, left to right along the bottom.
    out.start = -arc / 2 + 4.712389f;
    out.sweep_or_shape = arc;
  } else if (warp.preset == "textCircle") {
    // Starts 0.02 radians short of the bottom and sweeps a full turn less 0.04, so the first and
    // last letters keep a small gap between them.
    out.start = 4.692389f;
    out.sweep_or_shape = -6.2431855f;
    out.inward = true;
  } else {
    return out;
  }
  out.kind = WarpKind::Arc;
  const float k = std::isfinite(ratio) ? clampf(ratio, 0, 10) : 0.2f;
  // The band's depth as a share of the ellipse radius grows with sweep and ratio: pi × 0.1 is
  // about 0.31. The variant must already hold the float sweep here, as both kinds of arc branch
  // ensure.
  out.thickness = clampf(std::abs(std::get<float>(out.sweep_or_shape)) * k, 0.08f, 0.6f);
  return out;
}

// Takes x and y as fractions of the text's bounds and returns a point in the target rectangle. Any
// other kind than Shape or Arc is plain scaling into the rectangle.
std::pair<float, float> Warp::map(float x, float y) const {
  if (!std::isfinite(x)) x = 0;
  if (!std::isfinite(y)) y = 0;
  if (kind == WarpKind::Shape) {
    // Only the edge lookup uses the clamped x; the position below keeps the real one, so points
    // beyond the bounds are not pulled in.
    const auto [top, bottom] = warp_edges(std::get<WarpShape>(sweep_or_shape), clampf(x, -1, 2), amount);
    return {rect.x + x * rect.w, rect.y + (top + y * (bottom - top)) * rect.h};
  }
  if (kind == WarpKind::Arc) {
    const float cx = rect.x + rect.w / 2;
    const float cy = rect.y + rect.h / 2;
    // Inward text has its top (y = 0) on the rim and its bottom nearer the centre; otherwise the
    // bottom is on the rim. With thickness 0.3 the radius factor stays within 0.7 to 1 for y in
    // 0..1.
    const float r = inward ? 1 - y * thickness : 1 - thickness + y * thickness;
    const float a = x * std::get<float>(sweep_or_shape) + start;
    // The sine is subtracted because y grows downwards while the angles count upwards.
    return {cx + std::cos(a) * (rect.w / 2) * r, cy - std::sin(a) * (rect.h / 2) * r};
  }
  return {rect.x + x * rect.w, rect.y + y * rect.h};
}

// Checks each point slot of an element, whether its kind uses it or not, so unused slots must stay
// finite as well.
std::optional<fonts::PathBox> path_box(const BezierPath& path) {
  if (path.empty()) return std::nullopt;
  // A non-finite point would be passed over by the box, not spread into it.
  for (const fonts::PathEl& el : path.elements)
    for (const fonts::PathPoint& p : el.points)
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  const auto box = path.bounding_box();
  if (!box || !std::isfinite(box->x0) || !std::isfinite(box->y0) || !std::isfinite(box->x1) ||
      !std::isfinite(box->y1))
    return std::nullopt;
  return box;
}

// The result holds only moves, lines and closes, which lets warp_path read just the first point of
// each element.
BezierPath flatten(const BezierPath& path, double tolerance) {
  using Kind = fonts::PathEl::Kind;
  BezierPath out;
  out.elements.reserve(path.elements.size() * 4);
  fonts::PathPoint current{};
  fonts::PathPoint start{};
  for (const fonts::PathEl& el : path.elements) {
    switch (el.kind) {
      case Kind::MoveTo:
        out.elements.push_back(el);
        current = start = el.points[0];
        break;
      case Kind::LineTo:
        out.elements.push_back(el);
        current = el.points[0];
        break;
      case Kind::QuadTo: {
        // The quadratic as the cubic it equals.
        const fonts::PathPoint q = el.points[0], e = el.points[1];
        const fonts::PathPoint c1{current.x + 2.0 / 3.0 * (q.x - current.x), current.y + 2.0 / 3.0 * (q.y - current.y)};
        const fonts::PathPoint c2{e.x + 2.0 / 3.0 * (q.x - e.x), e.y + 2.0 / 3.0 * (q.y - e.y)};
        flatten_cubic(current, c1, c2, e, tolerance, 0, out);
        current = e;
        break;
      }
      case Kind::CurveTo:
        flatten_cubic(current, el.points[0], el.points[1], el.points[2], tolerance, 0, out);
        current = el.points[2];
        break;
      case Kind::Close:
        out.elements.push_back(el);
        // Closing returns the pen to the start of the subpath, so a curve that follows without a
        // move begins there.
        current = start;
        break;
    }
  }
  return out;
}

BezierPath warp_path(const BezierPath& path, const fonts::PathBox& bounds, const Warp& warp) {
  using Kind = fonts::PathEl::Kind;
  // The floor keeps the division in `mapped` defined for outlines with no width or height.
  const double w = std::max(bounds.x1 - bounds.x0, 0.001);
  const double h = std::max(bounds.y1 - bounds.y0, 0.001);
  // About 96 pieces across the full width, but none aimed shorter than 0.25: a width of 480 gives
  // steps of 5.
  const double step = std::max(w / 96, 0.25);
  const auto mapped = [&](fonts::PathPoint p) {
    const auto [x, y] = warp.map(float((p.x - bounds.x0) / w), float((p.y - bounds.y0) / h));
    return fonts::PathPoint{double(x), double(y)};
  };
  const auto element = [](Kind kind, fonts::PathPoint p) {
    fonts::PathEl el;
    el.kind = kind;
    el.points[0] = p;
    return el;
  };
  BezierPath out;
  std::optional<fonts::PathPoint> current;
  for (const fonts::PathEl& el : flatten(path, WARP_TOLERANCE).elements) {
    if (el.kind == Kind::Close) {
      out.elements.push_back(element(Kind::Close, {}));
      continue;
    }
    const fonts::PathPoint p = el.points[0];
    // A path that begins with a line has no start to divide from, so its first point becomes a
    // move.
    if (el.kind == Kind::MoveTo || !current) {
      out.elements.push_back(element(Kind::MoveTo, mapped(p)));
      current = p;
      continue;
    }
    const fonts::PathPoint c = *current;
    // Straight lines must be split, since mapping only their ends would leave them straight inside
    // a curved warp.
    const double n = std::ceil(std::hypot(p.x - c.x, p.y - c.y) / step);
    uint64_t steps = 0;
    // Converting a double beyond the integer's range is undefined, so it is capped first. A NaN
    // length fails n >= 1 and ends up as one piece.
    if (n >= 1) steps = n >= double(std::numeric_limits<uint64_t>::max()) ? std::numeric_limits<uint64_t>::max() : uint64_t(n);
    const uint64_t count = steps == 0 ? 1 : std::min(steps, MAX_STEPS);
    for (uint64_t i = 1; i <= count; ++i) {
      const double f = double(i) / double(count);
      out.elements.push_back(element(Kind::LineTo, mapped({c.x + f * (p.x - c.x), c.y + f * (p.y - c.y)})));
    }
    current = p;
  }
  return out;
}

std::vector<ArtLayer> art_layers(const BezierPath& outline, const doc::TextEffects& raw, Rgb color, float alpha) {
  const doc::TextEffects effects = raw.sanitized();
  const float op = std::isfinite(alpha) ? clampf(alpha, 0, 1) : 1.0f;
  std::vector<ArtLayer> out;
  const auto box = path_box(outline);
  if (!box) return out;
  const auto [x0, y0, x1, y1] = *box;

  const doc::TextFill fill = effects.fill.value_or(doc::TextFill::solid(color, 0));
  const bool outline_drawn = effects.outline && effects.outline->color;
  // The single colour the reflection is painted in: the solid fill, else the middle gradient stop
  // (index 1 of 3), else the outline colour, else the text colour.
  Rgb base = color;
  if (const auto* solid = std::get_if<doc::TextFill::Solid>(&fill.value)) base = solid->color;
  else if (const auto* grad = std::get_if<doc::TextFill::Gradient>(&fill.value); grad && !grad->stops.empty())
    base = grad->stops[grad->stops.size() / 2].color;
  else if (outline_drawn) base = *effects.outline->color;

  if (const auto& r = effects.reflection) {
    const double d = r->distance;
    BezierPath mirrored = outline;
    // Flips the outline about a line d / 2 below its bottom edge. With y0 = 0, y1 = 10 and d = 2
    // the bottom lands at 12 and the top at 22; a size of 50 then fades it out by 17.
    for (fonts::PathEl& el : mirrored.elements)
      for (fonts::PathPoint& p : el.points) p.y = 2 * y1 + d - p.y;
    const float start_y = float(y1 + d);
    const float end_y = float(y1 + d + (y1 - y0) * std::max(r->size / 100, 0.01f));
    ArtPaint::Linear linear{{{0, base, (1 - r->transparency / 100) * op}, {1, base, 0}},
                            geom::Point{float(x0), start_y},
                            geom::Point{float(x0), end_y}};
    out.push_back(fill_layer(mirrored, ArtPaint{std::move(linear)}));
  }

  if (const auto& s = effects.shadow) {
    const float d = std::isfinite(s->distance) ? clampf(s->distance, 0, 200) : 0.0f;
    float angle = std::isfinite(s->angle) ? clampf(s->angle, -1000000, 1000000) : 45.0f;
    angle = std::fmod(angle, 360.0f);
    if (angle < 0) angle += 360;
    // Adding 360 to a tiny negative angle can round to exactly 360, which is treated as 0.
    const float rad = std::isfinite(angle) && angle < 360 ? angle * DEG_F : 0.0f;
    const BezierPath moved = translated(outline, d * std::cos(rad), d * std::sin(rad));
    for (const doc::effects::Band& band :
         doc::effects::bands(0, s->blur * 0.5f, transparency_alpha(s->transparency, op))) {
      const ArtPaint paint{ArtPaint::Solid{s->color, band.alpha}};
      out.push_back(fill_layer(moved, paint));
      // A stroke is centred on the outline, so half of it lies outside: growing by 3 takes a width
      // of 6.
      if (band.offset > 0.05f) out.push_back(ArtLayer{moved, paint, 2 * band.offset});
    }
  }

  // Glow bands are strokes without a fill, so those too thin to show are dropped altogether.
  if (const auto& g = effects.glow) {
    for (const doc::effects::Band& band : doc::effects::bands(0, g->size, transparency_alpha(g->transparency, op)))
      if (band.offset > 0.05f)
        out.push_back(ArtLayer{outline, ArtPaint{ArtPaint::Solid{g->color, band.alpha}}, 2 * band.offset});
  }

  if (const auto* solid = std::get_if<doc::TextFill::Solid>(&fill.value)) {
    out.push_back(fill_layer(outline, ArtPaint{ArtPaint::Solid{solid->color, (1 - solid->transparency / 100) * op}}));
  } else if (const auto* grad = std::get_if<doc::TextFill::Gradient>(&fill.value)) {
    ArtPaint::Linear linear;
    for (const doc::GradStop& stop : grad->stops)
      linear.stops.push_back({stop.pos / 100, stop.color, (1 - stop.transparency / 100) * op});
    const double a = double(grad->angle) * M_PI / 180.0;
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    // Half the box's extent along the gradient direction, so the end stops fall on its outermost
    // corners. A 100 by 50 box gives 50 at 0 degrees and 25 at 90.
    const double half = (std::abs(std::cos(a)) * (x1 - x0) + std::abs(std::sin(a)) * (y1 - y0)) / 2;
    linear.start = {float(cx - half * std::cos(a)), float(cy - half * std::sin(a))};
    linear.end = {float(cx + half * std::cos(a)), float(cy + half * std::sin(a))};
    out.push_back(fill_layer(outline, ArtPaint{std::move(linear)}));
  }

  if (outline_drawn) {
    const doc::TextOutline& o = *effects.outline;
    out.push_back(ArtLayer{outline, ArtPaint{ArtPaint::Solid{*o.color, (1 - o.transparency / 100) * op}},
                           std::max(o.width, 0.25f)});
  }
  return out;
}

// Insets by scaling, so each side of the box moves in by depth: 100 by 50 with depth 5 becomes 90
// by 40. Other contours move in only roughly that far. Returns an empty path when nothing would
// remain.
BezierPath shrunk(const BezierPath& outline, double depth) {
  const auto box = path_box(outline);
  if (!box || !std::isfinite(depth)) return {};
  const double w = box->x1 - box->x0, h = box->y1 - box->y0;
  const double nw = w - 2 * depth, nh = h - 2 * depth;
  if (!(nw > 0.01) || !(nh > 0.01)) return {};
  const double kx = nw / w, ky = nh / h;
  BezierPath out = outline;
  for (fonts::PathEl& el : out.elements)
    for (fonts::PathPoint& p : el.points)
      p = {box->x0 + depth + (p.x - box->x0) * kx, box->y0 + depth + (p.y - box->y0) * ky};
  return out;
}

std::vector<ArtLayer> outline_effects(const BezierPath& outline, const doc::ShapeEffects& raw, bool filled,
                                      bool outlined, float line_width, float opacity) {
  std::vector<ArtLayer> out;
  const doc::ShapeEffects fx = raw.sanitized();
  if ((!fx.shadow && !fx.glow) || (!filled && !outlined) || !path_box(outline)) return out;
  const float op = std::isfinite(opacity) ? clampf(opacity, 0, 1) : 1.0f;
  if (!(op > 0)) return out;
  const float lw = std::isfinite(line_width) ? clampf(line_width, 0.25f, 200) : 0.75f;
  // Paints one band whose edge lies p outside the drawn edge, or inside it when p is negative.
  const auto band = [&](const BezierPath& path, float p, float alpha, Rgb color) {
    const ArtPaint paint{ArtPaint::Solid{color, alpha * op}};
    if (filled) {
      // With an outline the visible edge is half a line width beyond the path. For lw = 2 and p =
      // 3, e is 4 and the stroke below is 8 wide.
      const float e = outlined ? p + lw / 2 : p;
      if (e < -0.05f) {
        // A band inside the outline: the outline shrunk by its depth.
        if (BezierPath inner = shrunk(path, -e); !inner.empty()) out.push_back(fill_layer(inner, paint));
        return;
      }
      out.push_back(fill_layer(path, paint));
      if (e > 0.05f) out.push_back(ArtLayer{path, paint, 2 * e});
      return;
    }
    // Without a fill only the line casts the effect, so it widens or narrows on both sides; at lw
    // = 2 and p = -1 nothing is left to draw.
    const float width = lw + 2 * p;
    if (width > 0.05f) out.push_back(ArtLayer{path, paint, width});
  };
  const auto opacity_of = [](float t) { return 1 - (std::isfinite(t) ? clampf(t, 0, 100) : 60.0f) / 100; };
  if (const auto& s = fx.shadow) {
    const auto [dx, dy] = s->offset();
    const BezierPath moved = translated(outline, dx, dy);
    // The shadow's softening straddles the edge, half the blur inwards and half outwards, whereas
    // the glow starts at the edge and only grows.
    for (const doc::effects::Band& b : doc::effects::bands(-s->blur / 2, s->blur / 2, opacity_of(s->transparency)))
      band(moved, b.offset, b.alpha, s->color);
  }
  if (const auto& g = fx.glow)
    for (const doc::effects::Band& b : doc::effects::bands(0, g->size, opacity_of(g->transparency)))
      band(outline, b.offset, b.alpha, g->color);
  return out;
}

std::vector<ArtLayer> soft_edge_layers(const BezierPath& outline, const doc::ShapeEffects& raw, const ArtPaint& fill) {
  std::vector<ArtLayer> out;
  const doc::ShapeEffects fx = raw.sanitized();
  const auto box = path_box(outline);
  if (!fx.soft_edge || !box) return out;
  const double side = std::min(box->x1 - box->x0, box->y1 - box->y0);
  // A radius above half the shorter side would shrink the shape past nothing, so it is limited to
  // that.
  const float radius = float(std::max(std::min(double(*fx.soft_edge), side / 2), 0.0));
  for (const doc::effects::Band& b : doc::effects::bands(-radius, 0, 1)) {
    BezierPath inner = b.offset < -0.01f ? shrunk(outline, -b.offset) : outline;
    if (inner.empty()) continue;
    // Each band starts from a fresh copy of the fill, so the alpha factors do not build up from
    // band to band. A paint that is not solid must be linear, or std::get throws.
    ArtPaint paint = fill;
    if (auto* solid = std::get_if<ArtPaint::Solid>(&paint.value)) solid->alpha *= b.alpha;
    else
      for (ArtPaint::Stop& stop : std::get<ArtPaint::Linear>(paint.value).stops) stop.alpha *= b.alpha;
    out.push_back(fill_layer(inner, std::move(paint)));
  }
  return out;
}

ArtPaint shape_fill_paint(Rgb color, const std::optional<draw::ShapePaint>& paint, const geom::Rect& box) {
  const auto unit = [](float v) { return std::isfinite(v) ? clampf(v, 0, 1) : 0.0f; };
  // A gradient without stops falls through to the plain colour at the end. The fill alpha applies
  // only there, not to gradients or patterns.
  if (paint && paint->fill && paint->fill->kind == doc::LookFill::Kind::Gradient && !paint->fill->stops.empty()) {
    const auto [start, end] = gradient_line(box, paint->fill->angle);
    ArtPaint::Linear linear{{}, start, end};
    for (const doc::GradStop& st : paint->fill->stops)
      linear.stops.push_back({unit(st.pos / 100), st.color, 1 - unit(st.transparency / 100)});
    // Stable, so stops sharing an offset keep their order and a hard colour step stays the right
    // way round. `unit` has already replaced NaN offsets, which would break the comparison.
    std::stable_sort(linear.stops.begin(), linear.stops.end(),
                     [](const auto& a, const auto& b) { return a.offset < b.offset; });
    return ArtPaint{std::move(linear)};
  }
  if (paint && paint->fill && paint->fill->kind == doc::LookFill::Kind::Pattern)
    return ArtPaint{ArtPaint::Solid{pattern_mix(*paint->fill), 1}};
  const float a = paint && std::isfinite(paint->fill_alpha) ? clampf(paint->fill_alpha, 0, 1) : 1.0f;
  return ArtPaint{ArtPaint::Solid{color, a}};
}

// Only a plain fill with no outline passes its own alpha on to the effects; an outline, gradient
// or pattern makes them count as fully opaque.
float effects_opacity(bool filled, bool outlined, const std::optional<draw::ShapePaint>& paint) {
  if (!filled || outlined || !paint || paint->fill) return 1;
  return std::isfinite(paint->fill_alpha) ? clampf(paint->fill_alpha, 0, 1) : 1.0f;
}

// How far the effects can extend in any direction, ignoring the shadow's angle: distance 4 with
// blur 6 reaches 7. Shadow and glow do not add up; the larger counts.
float outline_effects_reach(const doc::ShapeEffects& raw) {
  const doc::ShapeEffects fx = raw.sanitized();
  float reach = 0;
  if (fx.shadow) reach = std::max(reach, fx.shadow->distance + fx.shadow->blur / 2);
  if (fx.glow) reach = std::max(reach, fx.glow->size);
  return std::isfinite(reach) ? reach : 0.0f;
}

}  // namespace brivel::layout::display
