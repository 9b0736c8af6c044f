/*
 * Turns display-list items into canvas fills, strokes, images, clips and groups. draw builds a
 * short-lived Painter, whose item method picks the handler for the item's type; containers call
 * back into item for their children with an adjusted transform or cull rectangle. Handlers work in
 * the item's own coordinates, with y growing down, and leave the mapping to the device to the
 * transform passed along. Shadows, glows and soft edges become stacks of plain fills and strokes
 * painted from the bottom up. The free functions after Painter build outlines and compute text
 * thickening and cull boxes.
 */
#include "render/paint.h"

#include "render/metafile.h"
#include "render/picture.h"

#include "layout/display/wordart.h"

#include "doc/graphics/shape_effects.h"
#include "fonts/font_db.h"
#include "fonts/word.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brivel::render {

namespace {

namespace ld = layout::display;
using Kind = fonts::PathEl::Kind;

/// Coordinates at or beyond this magnitude are not drawn.
constexpr double FAR = 1000000;
/// Culling margins: glyphs reach right of and above their origin; WordArt
/// effects reach far beyond the outline.
constexpr double GLYPH_LEFT = 100;
// With y growing down, a glyph whose baseline lies below the cull box can still reach up into it,
// hence a margin on that side.
constexpr double GLYPH_BELOW = 200;
constexpr double ART_MARGIN = 200;
/// Formatting marks are painted at this alpha.
constexpr float MARK_ALPHA = 229.0f / 255.0f;
/// The box drawn for a picture that cannot be decoded.
constexpr Rgb PICTURE_GREY{0xD0, 0xD0, 0xD0};
/// Slant of synthetic italics (x moves right per unit of height).
constexpr double ITALIC_SHEAR = 0.21;
// Stroke width of synthetic bold as a fraction of the em: 30 units in a face of 1000 units per em,
// which adds 15 on either side of the outline.
constexpr double BOLD_STROKE = 0.03;
constexpr std::string_view INTERFACE_FACE = "Source Sans 3";

fonts::PathEl el(Kind kind, double x = 0, double y = 0) {
  fonts::PathEl e;
  e.kind = kind;
  e.points[0] = {x, y};
  return e;
}

// Collects elements for one outline. share moves the path out, so a builder is finished once it
// has been called.
struct PathBuilder {
  Path path;
  void move(double x, double y) { path.elements.push_back(el(Kind::MoveTo, x, y)); }
  void line(double x, double y) { path.elements.push_back(el(Kind::LineTo, x, y)); }
  void quad(double cx, double cy, double x, double y) {
    fonts::PathEl e = el(Kind::QuadTo, cx, cy);
    e.points[1] = {x, y};
    path.elements.push_back(e);
  }
  void cubic(double ax, double ay, double bx, double by, double x, double y) {
    fonts::PathEl e = el(Kind::CurveTo, ax, ay);
    e.points[1] = {bx, by};
    e.points[2] = {x, y};
    path.elements.push_back(e);
  }
  void close() { path.elements.push_back(el(Kind::Close)); }
  std::shared_ptr<const Path> share() { return std::make_shared<const Path>(std::move(path)); }
};

// A quarter ellipse as one cubic (within 0.03 % of the radius, far inside
// the 0.1 pt the outlines may deviate for any page-sized shape).
constexpr double KAPPA = 0.5522847498;

// Appends to the current point, which must already be the start of the quadrant. The fifth entry
// of DIRS repeats the first so that quadrant 3 can read its end point. For quadrant 0 of a circle
// of radius 10 around the origin, the curve runs from (10, 0) by way of about (10, 5.52) and
// (5.52, 10) to (0, 10).
void ellipse_arc(PathBuilder& b, double cx, double cy, double rx, double ry, int quadrant) {
  // Quadrants clockwise on the page (y down) starting at the right.
  static constexpr double DIRS[5][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}};
  const double* p0 = DIRS[quadrant];
  const double* p1 = DIRS[quadrant + 1];
  b.cubic(cx + rx * (p0[0] + KAPPA * p1[0]), cy + ry * (p0[1] + KAPPA * p1[1]),
          cx + rx * (p1[0] + KAPPA * p0[0]), cy + ry * (p1[1] + KAPPA * p0[1]), cx + rx * p1[0], cy + ry * p1[1]);
}

// Painter's own fills and strokes take their colours through here, so that RenderOptions::ink
// applies to all of them alike. A new drawing method should do the same.
Color ink_color(const RenderOptions& o, Rgb c, float alpha) { return color(o.ink(c), alpha); }

// The finite test also rejects NaN, which would otherwise spoil the bounds polyline collects for
// culling.
bool usable(double v) { return std::isfinite(v) && std::abs(v) < FAR; }

// Sets the width alone; cap and join stay at the StrokeStyle defaults unless the caller changes
// them.
StrokeStyle round_stroke(double width) {
  StrokeStyle s;
  s.width = width;
  return s;
}

std::shared_ptr<const Path> rect_path(double x0, double y0, double x1, double y1) {
  PathBuilder b;
  b.move(x0, y0);
  b.line(x1, y0);
  b.line(x1, y1);
  b.line(x0, y1);
  b.close();
  return b.share();
}

std::shared_ptr<const Path> segment(double x1, double y1, double x2, double y2) {
  PathBuilder b;
  b.move(x1, y1);
  b.line(x2, y2);
  return b.share();
}

// Holds references, so it must not outlive the call to draw that made it. The cull rectangle is in
// the same coordinates as the item being painted: a method that gives its children a new transform
// must map the cull by the inverse of that change.
struct Painter {
  Canvas& canvas;
  const doc::Document& doc;
  const RenderOptions& options;

  void item(const ld::Draw& d, const Transform& m, const Cull& cull);

  void fill_rect(const ld::draw::FillRect& r, const Transform& m, const Cull& cull) {
    const double x0 = r.rect.x, y0 = r.rect.y, x1 = double(r.rect.x) + r.rect.w, y1 = double(r.rect.y) + r.rect.h;
    if (!cull.overlaps(x0, y0, x1, y1)) return;
    canvas.fill(m, rect_path(x0, y0, x1, y1), ink_color(options, r.color, r.alpha));
  }

  void line(const ld::draw::Line& l, const Transform& m) {
    const Color paint = ink_color(options, l.color, l.alpha);
    const double w = l.width;
    switch (l.style) {
      case ld::LineStyle::Dotted: {
        StrokeStyle s = round_stroke(w);
        // Dash lengths follow the line width: a line of width 2 has dashes of 2 with gaps of 4.
        s.dashes = {w, 2 * w};
        canvas.stroke(m, segment(l.x1, l.y1, l.x2, l.y2), paint, s);
        return;
      }
      case ld::LineStyle::Dashed: {
        StrokeStyle s = round_stroke(w);
        s.dashes = {4 * w, 2 * w};
        canvas.stroke(m, segment(l.x1, l.y1, l.x2, l.y2), paint, s);
        return;
      }
      case ld::LineStyle::Double: {
        const double dx = double(l.x2) - l.x1, dy = double(l.y2) - l.y1;
        // The floor keeps a zero-length line from dividing by zero; its normal becomes (0, 0) and
        // both strokes fall on the same spot.
        const double len = std::max(std::sqrt(dx * dx + dy * dy), 0.001);
        const double nx = -dy / len, ny = dx / len;
        // Two strokes of 0.6 w, centred 0.9 w to either side along the normal. For w = 1 they
        // cover 0.6 to 1.2 on each side, which leaves a gap of 1.2 between them.
        for (const double k : {-0.9 * w, 0.9 * w})
          canvas.stroke(m, segment(l.x1 + k * nx, l.y1 + k * ny, l.x2 + k * nx, l.y2 + k * ny), paint,
                        round_stroke(0.6 * w));
        return;
      }
      case ld::LineStyle::Triple: {
        const double dx = double(l.x2) - l.x1, dy = double(l.y2) - l.y1;
        const double len = std::max(std::sqrt(dx * dx + dy * dy), 0.001);
        const double nx = -dy / len, ny = dx / len;
        // Three strokes of 0.6 w spaced 1.2 w apart, so a line of width 1 spans 3 in total with
        // gaps of 0.6.
        for (const double k : {-1.2 * w, 0.0, 1.2 * w})
          canvas.stroke(m, segment(l.x1 + k * nx, l.y1 + k * ny, l.x2 + k * nx, l.y2 + k * ny), paint,
                        round_stroke(0.6 * w));
        return;
      }
      case ld::LineStyle::Wavy:
        canvas.stroke(m, std::make_shared<const Path>(wavy_path(l)), paint, round_stroke(0.8 * w));
        return;
      default:
        canvas.stroke(m, segment(l.x1, l.y1, l.x2, l.y2), paint, round_stroke(w));
        return;
    }
  }

  // Fills a shape or path with its colour, or with what its paint puts in
  // place of it (a gradient across the box, a pattern's mixed colour, an
  // opacity).
  void paint_fill(const Transform& m, std::shared_ptr<const Path> path, Rgb color,
                  const std::optional<ld::draw::ShapePaint>& paint, const geom::Rect& box) {
    // A gradient without stops falls through to the solid fill at the end. fill_alpha counts there
    // alone: a gradient takes its opacity from its stops, and a pattern is painted opaque.
    if (paint && paint->fill && paint->fill->kind == doc::LookFill::Kind::Gradient && !paint->fill->stops.empty()) {
      const auto [start, end] = ld::gradient_line(box, paint->fill->angle);
      Gradient g;
      g.start = {start.x, start.y};
      g.end = {end.x, end.y};
      // Stop positions and transparencies are percentages: position 50 with transparency 25
      // becomes offset 0.5 with alpha 0.75. A value that is not finite counts as 0.
      const auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
      for (const doc::GradStop& st : paint->fill->stops)
        g.stops.push_back({unit(st.pos / 100), ink_color(options, st.color, 1 - unit(st.transparency / 100))});
      // Stops may arrive in any order. The stable sort keeps stops at equal offsets in their given
      // order, which decides the colour on each side of a hard edge.
      std::stable_sort(g.stops.begin(), g.stops.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
      canvas.fill(m, std::move(path), g);
      return;
    }
    if (paint && paint->fill && paint->fill->kind == doc::LookFill::Kind::Pattern) {
      canvas.fill(m, std::move(path), ink_color(options, ld::pattern_mix(*paint->fill), 1));
      return;
    }
    const float a = paint && std::isfinite(paint->fill_alpha) ? std::clamp(paint->fill_alpha, 0.0f, 1.0f) : 1.0f;
    canvas.fill(m, std::move(path), ink_color(options, color, a));
  }

  static StrokeStyle dashed(StrokeStyle st, const std::optional<ld::draw::ShapePaint>& paint) {
    // Dash entries are multiples of the stroke width, so an entry of 3 on a line of width 2 gives
    // 6. Butt caps keep the dashes from growing into the gaps, and the 0.01 floor keeps a zero
    // entry from making a dash of no length.
    if (!paint || paint->dash.empty()) return st;
    st.cap = Cap::Butt;
    for (const float v : paint->dash) st.dashes.push_back(std::max(double(v), 0.01) * st.width);
    return st;
  }

  // Paints from the bottom up: shadow, glow, then either the soft-edge bands or the fill and line.
  // The effects have to come first because they lie under the shape.
  void shape(const ld::draw::Shape& s, const Transform& m) {
    const double x0 = s.rect.x, y0 = s.rect.y, x1 = x0 + s.rect.w, y1 = y0 + s.rect.h;
    const doc::ShapeEffects fx = s.effects.sanitized();
    const bool filled = s.fill && s.kind != doc::ShapeKind::Line;
    const bool outlined = s.line.has_value();
    if ((fx.shadow || fx.glow || fx.soft_edge) && (filled || outlined)) {
      const double lw = std::isfinite(s.line_width) ? std::clamp(double(s.line_width), 0.25, 200.0) : 0.75;
      const float op = ld::effects_opacity(filled, outlined, s.paint);
      // Paints one effect band that reaches d beyond the shape's painted edge. A filled shape has
      // its box grown by d plus half the line: d = 3 with a line of 2 adds 4 on every side. A
      // shape with a line alone gets a wider stroke instead, here 2 * 3 + 2 = 8, which also
      // reaches 4 from the centre line. A negative d shrinks the band, and one that has shrunk
      // away is skipped.
      const auto band = [&](double d, double dx, double dy, Rgb c, float a) {
        const Color paint = ink_color(options, c, a * op);
        if (filled) {
          const double e = d + (outlined ? lw / 2 : 0);
          const double gx0 = x0 - e + dx, gy0 = y0 - e + dy, gx1 = x1 + e + dx, gy1 = y1 + e + dy;
          if (gx1 <= gx0 || gy1 <= gy0) return;
          canvas.fill(m, std::make_shared<const Path>(shape_path(s.kind, gx0, gy0, gx1, gy1)), paint);
        } else {
          const double width = 2 * d + lw;
          if (width <= 0.05) return;
          canvas.stroke(m, std::make_shared<const Path>(shape_path(s.kind, x0 + dx, y0 + dy, x1 + dx, y1 + dy)),
                        paint, round_stroke(width));
        }
      };
      // Turns a transparency percentage into opacity: 75 gives 0.25. A value that is not finite
      // counts as 60, so 0.4.
      const auto opacity = [](float t) { return 1 - (std::isfinite(t) ? std::clamp(t, 0.0f, 100.0f) : 60.0f) / 100; };
      if (fx.shadow) {
        // The shadow's bands run from half the blur inside the edge to half outside it, all
        // shifted by the same offset, while those of the glow start at the edge and go outward.
        const auto [dx, dy] = fx.shadow->offset();
        for (const auto& b : doc::effects::bands(-fx.shadow->blur / 2, fx.shadow->blur / 2,
                                                 opacity(fx.shadow->transparency)))
          band(b.offset, dx, dy, fx.shadow->color, b.alpha);
      }
      if (fx.glow)
        for (const auto& b : doc::effects::bands(0, fx.glow->size, opacity(fx.glow->transparency)))
          band(b.offset, 0, 0, fx.glow->color, b.alpha);
    }
    if (fx.soft_edge && filled) {
      // Capped at half the shorter side, since a deeper edge would turn the inner boxes inside
      // out: a box of 40 by 20 with a soft edge of 15 uses 10.
      const double soft = std::max(std::min(double(*fx.soft_edge), std::min(double(s.rect.w), double(s.rect.h)) * 0.5), 0.0);
      // Each band in the shape's own fill (its opacity, gradient or
      // pattern) scaled by the band's alpha.
      const ld::ArtPaint fill = ld::shape_fill_paint(*s.fill, s.paint, s.rect);
      std::vector<ld::ArtLayer> bands;
      for (const auto& b : doc::effects::bands(float(-soft), 0, 1)) {
        const double gx0 = x0 - b.offset, gy0 = y0 - b.offset, gx1 = x1 + b.offset, gy1 = y1 + b.offset;
        if (gx1 <= gx0 || gy1 <= gy0) continue;
        ld::ArtPaint paint = fill;
        // A solid paint has one alpha to scale; a gradient needs it scaled in each stop to fade
        // evenly.
        if (auto* solid = std::get_if<ld::ArtPaint::Solid>(&paint.value)) solid->alpha *= b.alpha;
        else
          for (auto& stop : std::get<ld::ArtPaint::Linear>(paint.value).stops) stop.alpha *= b.alpha;
        bands.push_back(ld::ArtLayer{shape_path(s.kind, gx0, gy0, gx1, gy1), std::move(paint), std::nullopt});
      }
      layers(std::move(bands), m);
      // The bands replace both the fill and the line, so the line is not drawn for a soft-edged
      // shape.
      return;
    }
    const auto path = std::make_shared<const Path>(shape_path(s.kind, x0, y0, x1, y1));
    if (s.fill) paint_fill(m, path, *s.fill, s.paint, s.rect);
    if (s.line)
      canvas.stroke(m, path, ink_color(options, *s.line, 1),
                    dashed(round_stroke(std::isnan(s.line_width) ? 0.25 : std::max(double(s.line_width), 0.25)),
                           s.paint));
  }

  void polyline(const ld::draw::Polyline& p, const Transform& m, const Cull& cull) {
    PathBuilder b;
    double bx0 = INFINITY, by0 = INFINITY, bx1 = -INFINITY, by1 = -INFINITY;
    size_t used = 0;
    for (const geom::Point& pt : p.points) {
      // A point that cannot be drawn is left out and its neighbours are joined directly. Counting
      // used points, not the loop position, makes the first good one the move.
      if (!usable(pt.x) || !usable(pt.y)) continue;
      if (used++ == 0) b.move(pt.x, pt.y);
      else b.line(pt.x, pt.y);
      bx0 = std::min(bx0, double(pt.x)), by0 = std::min(by0, double(pt.y));
      bx1 = std::max(bx1, double(pt.x)), by1 = std::max(by1, double(pt.y));
    }
    if (used == 0) return;
    // A single point gets a line back to itself, so that the path has a segment to stroke.
    if (used == 1) b.line(b.path.elements[0].points[0].x, b.path.elements[0].points[0].y);
    const double width = std::isfinite(p.width) ? std::clamp(double(p.width), 0.25, 200.0) : 1.0;
    // The whole width serves as margin where half would cover a straight edge, which leaves some
    // room for joins that stick out.
    const double grow = std::isfinite(p.width) ? std::abs(double(p.width)) : 0;
    if (!cull.overlaps(bx0 - grow, by0 - grow, bx1 + grow, by1 + grow)) return;
    canvas.stroke(m, b.share(), ink_color(options, p.color, p.alpha), round_stroke(width));
  }

  void path(const ld::draw::Path& p, const Transform& m) {
    auto outline = std::make_shared<const Path>(ld::seg_path(p.segs));
    if (outline->empty()) return;
    const bool filled = p.fill.has_value(), outlined = p.line.has_value();
    if (p.effects.shadow || p.effects.glow)
      layers(ld::outline_effects(*outline, p.effects, filled, outlined, p.width,
                                 ld::effects_opacity(filled, outlined, p.paint)),
             m);
    // A soft edge fades the whole shape: its bands stand in for the fill
    // and the line.
    if (filled && p.effects.soft_edge) {
      // The fill paint is laid out over the bounds of the segments, the same box paint_fill uses,
      // so a gradient keeps its place with or without a soft edge. When no layers come back, the
      // plain fill and line below are painted.
      auto soft = ld::soft_edge_layers(*outline, p.effects, ld::shape_fill_paint(*p.fill, p.paint, ld::seg_bounds(p.segs)));
      if (!soft.empty()) {
        layers(std::move(soft), m);
        return;
      }
    }
    if (p.fill) paint_fill(m, outline, *p.fill, p.paint, ld::seg_bounds(p.segs));
    if (p.line) {
      // A width that is missing its value or not positive becomes 0.75; others are held between
      // 0.25 and 200.
      const double w = std::isfinite(p.width) && p.width > 0 ? std::clamp(double(p.width), 0.25, 200.0) : 0.75;
      canvas.stroke(m, outline, ink_color(options, *p.line, 1), dashed(round_stroke(w), p.paint));
    }
  }

  void children(const ld::DrawList& list, const Transform& m, const Cull& cull) {
    for (const ld::Draw& d : list) item(d, m, cull);
  }

  void turned(const ld::draw::Turned& t, const Transform& m, const Cull& cull) {
    // Child coordinates are relative to the pivot. With turn 1, the child point (10, 0) lands 10
    // below the pivot, a clockwise quarter turn on the page; with turn 2 it lands 10 above. Other
    // values just move the origin to the pivot.
    Transform local = Transform::translate(t.pivot.x, t.pivot.y);
    if (t.turn == 1) local = {0, 1, -1, 0, t.pivot.x, t.pivot.y};
    else if (t.turn == 2) local = {0, -1, 1, 0, t.pivot.x, t.pivot.y};
    children(t.items, m.then_after(local), map_cull(local.inverse(), cull));
  }

  void spun(const ld::draw::Spun& s, const Transform& m, const Cull& cull) {
    double degrees = 0;
    if (std::isfinite(s.angle)) {
      // fmod keeps the sign, so negative angles need the extra turn: -90 becomes 270.
      degrees = std::fmod(double(s.angle), 360.0);
      if (degrees < 0) degrees += 360;
    }
    double radians = degrees * 0.017453292;
    if (!(radians >= 0 && radians <= 360)) radians = 0;
    const double sx = s.flip_h ? -1 : 1, sy = s.flip_v ? -1 : 1;
    const double cx = std::isfinite(s.centre.x) ? s.centre.x : 0, cy = std::isfinite(s.centre.y) ? s.centre.y : 0;
    const double cs = std::cos(radians), sn = std::sin(radians);
    // Flips first, then rotates. The offsets e and f are then solved so that the centre maps to
    // itself. With centre (100, 50), flip_h and no angle, e is 200, and x = 110 lands at 90.
    Transform local{cs * sx, sn * sx, -sn * sy, cs * sy, 0, 0};
    local.e = cx - (local.a * cx + local.c * cy);
    local.f = cy - (local.b * cx + local.d * cy);
    children(s.items, m.then_after(local), map_cull(local.inverse(), cull));
  }

  void clip(const ld::draw::Clip& c, const Transform& m, const Cull& cull) {
    const double x0 = c.rect.x, y0 = c.rect.y, x1 = x0 + c.rect.w, y1 = y0 + c.rect.h;
    // A clip rectangle that is not finite hides its children instead of leaving them unclipped.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
    if (!cull.overlaps(x0, y0, x1, y1)) return;
    Cull inner{std::max(cull.x0, x0), std::max(cull.y0, y0), std::min(cull.x1, x1), std::min(cull.y1, y1)};
    // Keeps the intersection from turning inside out; it collapses to zero size instead. The inner
    // cull lets children outside the clip be skipped before they reach the canvas.
    inner.x1 = std::max(inner.x1, inner.x0);
    inner.y1 = std::max(inner.y1, inner.y0);
    canvas.push_clip(m, x0, y0, x1, y1);
    children(c.items, m, inner);
    canvas.pop_clip();
  }

  void art_text(const ld::draw::ArtText& a, const Transform& m, const Cull& cull) {
    // The box covers the bare outline, so the cull test adds ART_MARGIN for effects that reach
    // past it. Text without a box paints nothing.
    const auto box = ld::path_box(a.outline);
    if (!box) return;
    if (!cull.overlaps(box->x0 - ART_MARGIN, box->y0 - ART_MARGIN, box->x1 + ART_MARGIN, box->y1 + ART_MARGIN))
      return;
    layers(ld::art_layers(a.outline, a.effects, a.color, a.alpha), m);
  }

  // Paints in list order, so the first layer ends up at the bottom. A layer with a stroke width is
  // stroked, the others are filled. The list is taken by value because the paths are moved out of
  // it.
  void layers(std::vector<ld::ArtLayer> list, const Transform& m) {
    for (ld::ArtLayer& layer : list) {
      auto path = std::make_shared<const Path>(std::move(layer.path));
      if (const auto* solid = std::get_if<ld::ArtPaint::Solid>(&layer.paint.value)) {
        const Color paint = ink_color(options, solid->color, solid->alpha);
        if (layer.stroke) canvas.stroke(m, path, paint, round_stroke(std::clamp(double(*layer.stroke), 0.1, 400.0)));
        else canvas.fill(m, path, paint);
        continue;
      }
      const auto& linear = std::get<ld::ArtPaint::Linear>(layer.paint.value);
      Gradient g;
      g.start = {linear.start.x, linear.start.y};
      g.end = {linear.end.x, linear.end.y};
      for (const auto& stop : linear.stops)
        g.stops.push_back({std::isfinite(stop.offset) ? std::clamp(stop.offset, 0.0f, 1.0f) : 0.0f,
                           ink_color(options, stop.color, stop.alpha)});
      if (layer.stroke) canvas.stroke(m, path, g, round_stroke(std::clamp(double(*layer.stroke), 0.1, 400.0)));
      else canvas.fill(m, path, g);
    }
  }

  /// The interface face, or a fallback in its style for a character it
  /// lacks; null when no face has the character.
  const fonts::FontFace* mark_face(char32_t c) {
    // Glyph 0 stands for a missing character, so it sends the search on to the fallback faces,
    // which are asked for the same weight class and slant.
    const fonts::word::Resolved ui = fonts::word::resolve(INTERFACE_FACE, false, false);
    if (ui.face->glyph_for(c) != 0) return ui.face.get();
    const auto fallback =
        fonts::FontDb::global().fallback_styled(c, ui.face->id, ui.face->weight >= 600, ui.face->italic);
    if (!fallback) return nullptr;
    return fonts::FaceRef::of(*fallback).get();
  }

  /// Fills the outline of one glyph at (x, y) scaled by k; returns nothing.
  void glyph(const fonts::FontFace& face, uint32_t id, double x, double y, double k, const Transform& m,
             const Color& paint) {
    auto outline = fonts::FontDb::global().outline(face, id);
    if (!outline || outline->empty()) return;
    canvas.fill(m.then_after(Transform{k, 0, 0, k, x, y}), std::move(outline), paint);
  }

  void mark_glyph(const ld::draw::MarkGlyph& g, const Transform& m) {
    const fonts::FontFace* face = mark_face(g.ch);
    if (!face) return;
    // Scale from font units to item units: size 12 in a face of 1000 units per em gives 0.012. The
    // floor of 1 guards the division.
    const double k = g.size / std::max(face->units_per_em, 1.0);
    glyph(*face, face->glyph_for(g.ch), g.x, g.y, k, m, ink_color(options, g.color.value_or(options.mark_color), MARK_ALPHA));
  }

  void mark_text(const ld::draw::MarkText& t, const Transform& m) {
    const Color paint = ink_color(options, options.mark_color, MARK_ALPHA);
    double pen = t.x;
    size_t i = 0;
    // next_char moves i on by at least one byte, so the loop ends even when a character is
    // skipped. A character without a face leaves the pen where it was.
    while (i < t.text.size()) {
      const char32_t c = next_char(t.text, i);
      const fonts::FontFace* face = mark_face(c);
      if (!face) continue;
      const double k = t.size / std::max(face->units_per_em, 1.0);
      const uint32_t id = face->glyph_for(c);
      glyph(*face, id, pen, t.y, k, m, paint);
      pen += face->advance(id) * k;
    }
  }

  // Reads one UTF-8 character at i, which must lie inside s, and moves i past it. The bytes E2 82
  // AC give 2, then 0x82, then 0x20AC. A stray continuation byte is read as a character of its
  // own, and a sequence cut off by the end of the text uses the bytes that remain.
  static char32_t next_char(std::string_view s, size_t& i) {
    const unsigned char b = uint8_t(s[i]);
    size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (b >= 0x80 && b < 0xC0) len = 1;
    if (i + len > s.size()) len = s.size() - i;
    char32_t c = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
    for (size_t k = 1; k < len; ++k) c = (c << 6) | (uint8_t(s[i + k]) & 0x3F);
    i += len;
    return c;
  }

  void glyphs(const ld::draw::Glyphs& g, const Transform& m, const Cull& cull) {
    // Written as a negated comparison so that a NaN alpha is rejected as well.
    if (!(g.alpha > 0) || !g.face) return;
    const Color paint = ink_color(options, g.color, std::min(g.alpha, 1.0f));
    const double upem = std::max(g.face->units_per_em, 1.0);
    const double k = g.size / upem;
    double t = 0;
    if (g.alpha >= 1 && options.dilate_text) {
      // The square root of the determinant is the scale to device pixels. dilation answers in
      // pixels per side, while the stroke is drawn under the glyph transform, so t is converted to
      // font units. Size 12 at scale 1.5 is 18 pixels: q is about 0.245, and with 1000 units per
      // em t is 0.49 / 0.018, about 27.
      const double px = std::sqrt(std::abs(m.a * m.d - m.b * m.c));
      const double p = g.size * px;
      const double q = dilation(p);
      if (q > 0 && px * k > 0) t = 2 * q / (px * k);
    }
    // Synthetic bold and dilation share one stroke, so their widths add up; a width of 0 means the
    // glyph is just filled.
    const double width = g.fake_bold ? upem * BOLD_STROKE + t : t;
    StrokeStyle style;
    style.width = width;
    style.join = t > 0 ? Join::Round : Join::Miter;
    // Negative because glyph outlines are drawn without a flip and y grows down. A point 1000
    // units above the baseline has y = -1000, so it moves 210 units to the right.
    const double shear = g.fake_italic ? -ITALIC_SHEAR : 0;
    fonts::FontDb& db = fonts::FontDb::global();
    for (const ld::GlyphAt& at : g.glyphs) {
      // Tests the glyph's origin, not its outline, with margins for the reach. The negated form
      // also drops positions that are NaN.
      if (!(at.x >= cull.x0 - GLYPH_LEFT && at.x <= cull.x1 && at.y >= cull.y0 && at.y <= cull.y1 + GLYPH_BELOW))
        continue;
      auto outline = db.outline(*g.face, at.id);
      if (!outline || outline->empty()) continue;
      const Transform gm = m.then_after(Transform{k, 0, shear * k, k, at.x, at.y});
      canvas.fill(gm, outline, paint);
      if (width > 0) canvas.stroke(gm, std::move(outline), paint, style);
    }
  }

  void picture(const ld::draw::Picture& p, const Transform& m, const Cull& cull) {
    // Metafiles are tried first. False means that nothing was painted, so the picture goes on as a
    // bitmap and, failing that, as the grey box.
    if (paint_metafile(canvas, doc, p, m, cull)) return;
    const double x = p.rect.x, y = p.rect.y, w = p.rect.w, h = p.rect.h;
    const auto reach = ld::outline_effects_reach(p.effects);
    if (!cull.overlaps(x - reach, y - reach, x + w + reach, y + h + reach)) return;
    std::shared_ptr<const Path> outline;
    if (!p.outline.empty()) outline = std::make_shared<const Path>(ld::seg_path(p.outline));
    // An outline without elements counts as none, so that the effects, the grey box and the image
    // use the plain rectangle.
    if (outline && outline->empty()) outline.reset();
    if (p.effects.shadow || p.effects.glow)
      layers(ld::outline_effects(outline ? *outline : *rect_path(x, y, x + w, y + h), p.effects, true, false, 0,
                                 std::isfinite(p.alpha) ? p.alpha : 1.0f),
             m);
    std::shared_ptr<const Pixmap> pixmap;
    if (const auto found = doc.media.find(p.name); found != doc.media.end() && found->second) {
      // The grey form is cached beside the picture's own, under a name no
      // picture store entry has.
      const std::string key = p.grayscale ? p.name + "\n(grey)" : p.name;
      // A null pixmap inside a present value is moved out like any other and leads to the grey box
      // below, as does a name without bytes in the document.
      if (auto value = PixmapCache::global().get(key, found->second, p.grayscale ? decode_grey_pixmap : decode_pixmap))
        pixmap = std::move(*value);
    }
    if (!pixmap) {
      // Unusable pictures show as a light grey box, opaque whatever the
      // picture's alpha, so that the place they take stays visible.
      canvas.fill(m, outline ? outline : rect_path(x, y, x + w, y + h), ink_color(options, PICTURE_GREY, 1));
      return;
    }
    const auto crop = [](float c) { return std::isfinite(c) ? std::clamp(double(c), 0.0, 0.95) : 0.0; };
    const double left = crop(p.crop[0]), top = crop(p.crop[1]), right = crop(p.crop[2]), bottom = crop(p.crop[3]);
    // Opposite crops can add up to more than the whole picture; the floor keeps at least 5 % of it
    // and avoids a division by zero.
    const double fx = std::max(1 - left - right, 0.05), fy = std::max(1 - top - bottom, 0.05);
    const double pw = std::max<uint32_t>(pixmap->width, 1), ph = std::max<uint32_t>(pixmap->height, 1);
    const double sx = w / (fx * pw), sy = h / (fy * ph);
    // Maps pixels so that the uncropped part fills the rectangle. A picture 200 pixels wide,
    // cropped by 0.25 left and right and shown 100 wide, has sx = 1 and starts at x - 50: pixel 50
    // lands on x and pixel 150 on x + 100.
    const Transform grid{sx, 0, 0, sy, x - left * pw * sx, y - top * ph * sy};
    const bool layer = opacity_layer(p.alpha);
    if (layer) canvas.push_group(std::max(double(p.alpha), 0.0));
    canvas.image(m, x, y, x + w, y + h, std::move(pixmap), grid, true, std::move(outline));
    if (layer) canvas.pop_group();
  }

  // A picture's alpha composites through one opacity layer only below 1;
  // a non-finite alpha paints opaque.
  static bool opacity_layer(float alpha) { return std::isfinite(alpha) && std::max(alpha, 0.0f) < 1; }

};

// Dispatches on the variant at compile time. Figure is a plain container whose children keep the
// same transform and cull. Line, Shape, Path and the two mark types take no cull and go to the
// canvas wherever they lie. A type without a branch here compiles but paints nothing, so a new one
// has to be added.
void Painter::item(const ld::Draw& d, const Transform& m, const Cull& cull) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, ld::draw::Glyphs>) glyphs(v, m, cull);
        else if constexpr (std::is_same_v<T, ld::draw::FillRect>) fill_rect(v, m, cull);
        else if constexpr (std::is_same_v<T, ld::draw::Line>) line(v, m);
        else if constexpr (std::is_same_v<T, ld::draw::Picture>) picture(v, m, cull);
        else if constexpr (std::is_same_v<T, ld::draw::Shape>) shape(v, m);
        else if constexpr (std::is_same_v<T, ld::draw::Polyline>) polyline(v, m, cull);
        else if constexpr (std::is_same_v<T, ld::draw::Path>) path(v, m);
        else if constexpr (std::is_same_v<T, ld::draw::Figure>) children(v.items, m, cull);
        else if constexpr (std::is_same_v<T, ld::draw::MarkGlyph>) mark_glyph(v, m);
        else if constexpr (std::is_same_v<T, ld::draw::Turned>) turned(v, m, cull);
        else if constexpr (std::is_same_v<T, ld::draw::Spun>) spun(v, m, cull);
        else if constexpr (std::is_same_v<T, ld::draw::Clip>) clip(v, m, cull);
        else if constexpr (std::is_same_v<T, ld::draw::ArtText>) art_text(v, m, cull);
        else if constexpr (std::is_same_v<T, ld::draw::MarkText>) mark_text(v, m);
      },
      d.value);
}

}  // namespace

// Bounds the four mapped corners. Under a rotation the result may be larger than the true area,
// which costs some extra drawing but does not drop visible items. A quarter turn of the box 0, 0,
// 10, 20 gives -20, 0, 0, 10.
Cull map_cull(const Transform& m, const Cull& cull) {
  Cull out{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const auto& [x, y] : {std::pair{cull.x0, cull.y0}, {cull.x1, cull.y0}, {cull.x0, cull.y1}, {cull.x1, cull.y1}}) {
    const auto p = m.apply(x, y);
    out.x0 = std::min(out.x0, p[0]);
    out.y0 = std::min(out.y0, p[1]);
    out.x1 = std::max(out.x1, p[0]);
    out.y1 = std::max(out.y1, p[1]);
  }
  return out;
}

void draw(Canvas& canvas, const doc::Document& doc, const ld::Draw& item, const Transform& transform,
          const Cull& cull, const RenderOptions& options) {
  Painter{canvas, doc, options}.item(item, transform, cull);
}

// Builds the wave along the horizontal through y1; y2 is not used. The ends are put in order
// first, and if one x is NaN the other serves for both, which leaves a lone move.
Path wavy_path(const ld::draw::Line& l) {
  PathBuilder b;
  double xs = std::min(l.x1, l.x2), xe = std::max(l.x1, l.x2);
  if (std::isnan(l.x1)) xs = xe = l.x2;
  else if (std::isnan(l.x2)) xs = xe = l.x1;
  const double y = l.y1;
  b.move(xs, y);
  if (!(xs < xe) || !std::isfinite(xs)) return std::move(b.path);
  // Half waves are 2 h long with the control point h off the line, so the curve itself peaks at h
  // / 2. Width 1 gives h = 1.2: arcs 2.4 long that rise 0.6. The last arc is shortened to end at
  // xe.
  const double h = std::max(1.2 * double(l.width), 0.8);
  double x = xs;
  bool up = true;
  while (true) {
    const double next = std::min(x + 2 * h, xe);
    // At large coordinates a step can be too small to change x, and the loop would not end without
    // this test. The limit of 20000 below bounds the number of arcs on very long lines.
    if (x >= next) break;
    b.quad((x + next) / 2, up ? y - h : y + h, next, y);
    up = !up;
    x = next;
    if (!(next < xe && next - xs < 20000)) break;
  }
  return std::move(b.path);
}

// Thickening per side in device pixels for text p pixels high. Both terms grow with the size and
// stop at 0.3, the first near 20 pixels and the second near 25, so the mean never exceeds 0.3. At
// 10 pixels it is about 0.136. Sizes above 72 get none.
double dilation(double p) {
  if (!std::isfinite(p) || !(p > 0) || p > 72) return 0;
  return (std::min(p * 0.015125, 0.3) + std::min(p * 0.0121, 0.3)) / 2;
}

// Builds the outline in the box from (x0, y0) to (x1, y1). The corners may come in reversed order:
// w and h are signed, which mirrors the shape.
Path shape_path(doc::ShapeKind kind, double x0, double y0, double x1, double y1) {
  using SK = doc::ShapeKind;
  const double w = x1 - x0, h = y1 - y0, cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  PathBuilder b;
  const auto polygon = [&](std::initializer_list<std::pair<double, double>> points) {
    bool first = true;
    for (const auto& [x, y] : points) {
      if (first) b.move(x, y);
      else b.line(x, y);
      first = false;
    }
    b.close();
  };
  switch (kind) {
    case SK::RoundedRectangle: {
      const double lx = std::min(x0, x1), rx = std::max(x0, x1), ty = std::min(y0, y1), by = std::max(y0, y1);
      // The radius is 16 % of the shorter side, 8 for a box of 100 by 50. The second limit matters
      // for reversed boxes: with w = -100 and h = 10 the first term is 16, more than half the
      // height, so 5 is used.
      const double r = std::min(std::abs(0.16 * std::min(w, h)), std::min(std::abs(w), std::abs(h)) / 2);
      b.move(lx + r, ty);
      b.line(rx - r, ty);
      b.cubic(rx - r + KAPPA * r, ty, rx, ty + r - KAPPA * r, rx, ty + r);
      b.line(rx, by - r);
      b.cubic(rx, by - r + KAPPA * r, rx - r + KAPPA * r, by, rx - r, by);
      b.line(lx + r, by);
      b.cubic(lx + r - KAPPA * r, by, lx, by - r + KAPPA * r, lx, by - r);
      b.line(lx, ty + r);
      b.cubic(lx, ty + r - KAPPA * r, lx + r - KAPPA * r, ty, lx + r, ty);
      b.close();
      break;
    }
    case SK::Ellipse:
      // Starts at the rightmost point, where quadrant 0 of ellipse_arc begins.
      b.move(cx + w / 2, cy);
      for (int q = 0; q < 4; ++q) ellipse_arc(b, cx, cy, w / 2, h / 2, q);
      b.close();
      break;
    case SK::Triangle: polygon({{cx, y0}, {x1, y1}, {x0, y1}}); break;
    case SK::Diamond: polygon({{cx, y0}, {x1, cy}, {cx, y1}, {x0, cy}}); break;
    // The connector kinds are drawn like a line, as an open diagonal from the first corner to the
    // second.
    case SK::Line:
    case SK::StraightConnector:
    case SK::ElbowConnector:
    case SK::CurvedConnector:
      b.move(x0, y0);
      b.line(x1, y1);
      break;
    case SK::Arrow: {
      // The head is half the height long and the shaft is 0.4 of it thick. In a box of 100 by 40
      // the head starts at x = 80 and the shaft runs from y = 12 to 28.
      const double bb = 0.2 * h, hx = x1 - 0.5 * h;
      polygon({{x0, cy - bb}, {hx, cy - bb}, {hx, y0}, {x1, cy}, {hx, y1}, {hx, cy + bb}, {x0, cy + bb}});
      break;
    }
    case SK::Star:
      for (int k = 0; k < 10; ++k) {
        // Ten corners 36 degrees apart, starting at the top because y grows down. Even ones lie on
        // the ellipse that fills the box, odd ones at 0.4 of its radius.
        const double theta = (-90.0 + 36.0 * k) * M_PI / 180.0;
        const double r = k % 2 == 0 ? 1.0 : 0.4;
        const double x = cx + std::cos(theta) * w / 2 * r, y = cy + std::sin(theta) * h / 2 * r;
        if (k == 0) b.move(x, y);
        else b.line(x, y);
      }
      b.close();
      break;
    case SK::Heart:
      // Starts in the notch, 0.3 of the height down the middle, and goes round by the left lobe,
      // the tip at the bottom and the right lobe.
      b.move(cx, y0 + 0.3 * h);
      b.cubic(cx, y0, x0, y0, x0, y0 + 0.3 * h);
      b.cubic(x0, y0 + 0.6 * h, cx - 0.1 * w, y0 + 0.75 * h, cx, y1);
      b.cubic(cx + 0.1 * w, y0 + 0.75 * h, x1, y0 + 0.6 * h, x1, y0 + 0.3 * h);
      b.cubic(x1, y0, cx, y0, cx, y0 + 0.3 * h);
      b.close();
      break;
    default: polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}); break;
  }
  // The explicit move is needed: a member of a local object is not moved implicitly on return, so
  // the elements would be copied.
  return std::move(b.path);
}

}  // namespace brivel::render
