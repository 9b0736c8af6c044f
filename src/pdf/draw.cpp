/*
 * Paints laid-out display items on a PDF surface. The item's type picks the code in draw; groups
 * such as Figure, Turned, Spun and Clip go back through draw_all, with a push before and a pop
 * after where they change the transform or clip. Fill and stroke are state of the surface, so the
 * shape and path code sets both before drawing and clears both at the end. Shadow and glow go down
 * first, then either a soft edge or the plain fill and line.
 */
#include "pdf/exporter.h"

#include "layout/display/wordart.h"
#include "pdf/shapes.h"
#include "pdf/writer.h"

#include <algorithm>
#include <cmath>

namespace brivel::pdf {

namespace d = layout::display;

Exporter::Exporter(const doc::Document& doc, Writer& writer) : m_doc(doc), m_writer(writer) {}

namespace {

/// Stroke width clamped into a range; `fallback` when not finite.
float clamp_width(float w, float lo, float hi, float fallback) {
  // clamp passes NaN on, hence the test; an infinite width takes the fallback too, not hi.
  return std::isfinite(w) ? std::clamp(w, lo, hi) : fallback;
}

Stroke stroke_of(doc::Rgb color, float width, LineCap cap, LineJoin join, float opacity) {
  Stroke s;
  s.paint = Paint{color};
  s.width = width;
  s.miter_limit = 10;
  s.cap = cap;
  s.join = join;
  s.opacity = opacity;
  return s;
}

Fill fill_of(doc::Rgb color, float opacity) { return Fill{Paint{color}, opacity, FillRule::NonZero}; }

// The fill of a shape or path: its colour, or what its paint puts in place
// of it (a gradient across the box, a pattern's mixed colour, an opacity).
Fill paint_fill(doc::Rgb color, const std::optional<d::draw::ShapePaint>& paint, const geom::Rect& box) {
  if (!paint) return fill_of(color, 1);
  if (paint->fill && paint->fill->kind == doc::LookFill::Kind::Gradient && !paint->fill->stops.empty()) {
    const auto [start, end] = d::gradient_line(box, paint->fill->angle);
    LinearGradient g{start, end, {}};
    // Stops come in percent. A value that is not finite becomes 0, which for transparency means
    // opaque; a transparency of 25 gives an alpha of 0.75.
    const auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    for (const doc::GradStop& st : paint->fill->stops)
      g.stops.push_back({unit(st.pos / 100), st.color, 1 - unit(st.transparency / 100)});
    // PDF gradients need ascending offsets. A stable sort keeps stops at the same offset in their
    // given order, which decides the colour on either side of a hard edge.
    std::stable_sort(g.stops.begin(), g.stops.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
    return Fill{Paint{std::move(g)}, 1, FillRule::NonZero};
  }
  // A pattern is flattened to one opaque colour; like a gradient, it does not use fill_alpha.
  if (paint->fill && paint->fill->kind == doc::LookFill::Kind::Pattern) return fill_of(d::pattern_mix(*paint->fill), 1);
  const float a = std::isfinite(paint->fill_alpha) ? std::clamp(paint->fill_alpha, 0.0f, 1.0f) : 1.0f;
  return fill_of(color, a);
}

// Dash lengths are multiples of the line width, so the width has to be set before this runs: 4 and
// 3 at width 2 give 8 on and 6 off. The floor of 0.01 keeps zero and negative entries out of the
// pattern.
void dash_stroke(Stroke& st, const std::optional<d::draw::ShapePaint>& paint) {
  if (!paint || paint->dash.empty()) return;
  Dash dash;
  for (const float v : paint->dash) dash.pattern.push_back(std::max(v, 0.01f) * st.width);
  st.dash = std::move(dash);
}

void clear(Surface& s) {
  s.set_fill(std::nullopt);
  s.set_stroke(std::nullopt);
}

/// Paints the shadow and glow bands of a shape: filled shapes as grown or
/// shrunk copies of the shape, outlines as growing strokes.
void shape_effects(Surface& s, doc::ShapeKind kind, const geom::Rect& r, const doc::ShapeEffects& fx, bool filled,
                   bool outlined, float line_width, float opacity) {
  const float lw = clamp_width(line_width, 0.25f, 200, 0.75f);
  // p is how far the band's edge lies outside the shape's edge; below zero it lies inside.
  const auto band = [&](float p, float alpha, doc::Rgb col, float dx, float dy) {
    const float a = alpha * opacity;
    if (filled) {
      // With an outline the visible edge is half a line further out. At p = 3 and lw = 2, e is 4,
      // and a 100 by 50 box grows to 108 by 58.
      const float e = outlined ? p + lw / 2 : p;
      const auto path = shape_path(kind, {r.x + dx - e, r.y + dy - e, r.w + 2 * e, r.h + 2 * e});
      if (!path) return;
      s.set_stroke(std::nullopt);
      s.set_fill(fill_of(col, norm(a)));
      s.draw_path(*path);
      return;
    }
    // The stroke widens by p on both sides of the edge. Shadow bands with a negative p can use up
    // the whole width (lw 1 and p -2 give -3) and are skipped; the negated test also drops NaN.
    const float width = lw + 2 * p;
    if (!(width > 0.05f)) return;
    const auto path = shape_path(kind, {r.x + dx, r.y + dy, r.w, r.h});
    if (!path) return;
    s.set_fill(std::nullopt);
    s.set_stroke(stroke_of(col, width, LineCap::Butt, LineJoin::Miter, norm(a)));
    s.draw_path(*path);
  };
  const auto transparency = [](float t) { return std::isfinite(t) ? std::clamp(t, 0.0f, 100.0f) : 60.0f; };
  if (fx.shadow) {
    const doc::Shadow& sh = *fx.shadow;
    float angle = std::isfinite(sh.angle) ? std::clamp(sh.angle, -1e6f, 1e6f) : 45.0f;
    angle = std::fmod(angle, 360.0f);
    if (angle < 0) angle += 360;
    float rad = angle * 0.017453292f;
    // A tiny negative angle plus 360 can round to 360 itself, which counts as 0.
    if (!(std::isfinite(rad) && angle < 360)) rad = 0;
    const float dist = std::isfinite(sh.distance) ? std::clamp(sh.distance, 0.0f, 200.0f) : 0.0f;
    const float dx = dist * std::cos(rad), dy = dist * std::sin(rad);
    // The blur straddles the shadow's edge: a blur of 8 runs from 4 inside to 4 outside. The glow
    // below starts at the edge and grows outwards.
    for (const auto& b : doc::effects::bands(-sh.blur / 2, sh.blur / 2, 1 - transparency(sh.transparency) / 100))
      band(b.offset, b.alpha, sh.color, dx, dy);
  }
  if (fx.glow) {
    const doc::Glow& g = *fx.glow;
    for (const auto& b : doc::effects::bands(0, g.size, 1 - transparency(g.transparency) / 100))
      band(b.offset, b.alpha, g.color, 0, 0);
  }
  clear(s);
}

// The turned items are placed with the pivot as their origin. For turn 1 a point (x, y) lands at
// (px - y, py + x), for turn 2 at (px + y, py - x); other values just move it by the pivot.
Matrix turn_matrix(const d::draw::Turned& t) {
  const double px = t.pivot.x, py = t.pivot.y;
  switch (t.turn) {
    case 1: return {0, 1, -1, 0, px, py};
    case 2: return {0, -1, 1, 0, px, py};
    default: return {1, 0, 0, 1, px, py};
  }
}

}  // namespace

// The opacity comes back apart from the paint because a solid paint holds no alpha, while a
// gradient carries alpha in its stops and so gets 1.
std::pair<Paint, float> layer_paint(const ArtPaint& art) {
  if (const auto* solid = std::get_if<ArtPaint::Solid>(&art.value)) return {Paint{solid->color}, norm(solid->alpha)};
  const auto& lin = std::get<ArtPaint::Linear>(art.value);
  LinearGradient g{lin.start, lin.end, {}};
  // A value that is not finite becomes 1 here, unlike in paint_fill: an offset goes to the end of
  // the line and an alpha to opaque.
  const auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f; };
  for (const ArtPaint::Stop& st : lin.stops) g.stops.push_back({unit(st.offset), st.color, unit(st.alpha)});
  return {Paint{std::move(g)}, 1.0f};
}

d::PageDisplay Exporter::draws(const doc::Document& doc, const layout::page::Page& page,
                               const d::DisplayOptions& options) {
  return d::page_display_by_item(doc, page, options);
}

std::span<const d::Draw> Exporter::item_draws(const d::PageDisplay& display, d::DrawRange range) {
  // The end is clamped first and the start then to that end, so a range past the list or turned
  // round gives an empty span: of 10 draws, 8 to 15 gives the last two and 12 to 15 none. The span
  // points into display and must not outlive it.
  const size_t end = std::min(range.end, display.draws.size());
  const size_t begin = std::min(range.begin, end);
  return std::span<const d::Draw>(display.draws).subspan(begin, end - begin);
}

void Exporter::draw_all(Surface& surface, const d::DrawList& items) {
  for (const d::Draw& item : items) draw(surface, item);
}

void Exporter::shape(Surface& s, const d::draw::Shape& sh) {
  const auto path = shape_path(sh.kind, sh.rect);
  if (!path) return;
  const doc::ShapeEffects fx = sh.effects.sanitized();
  // A line has no inside, so a fill given with it is ignored.
  const bool filled = sh.fill && sh.kind != doc::ShapeKind::Line;
  const bool outlined = sh.line.has_value();
  if (fx.shadow || fx.glow || fx.soft_edge) {
    if (filled || outlined)
      shape_effects(s, sh.kind, sh.rect, fx, filled, outlined, sh.line_width, d::effects_opacity(filled, outlined, sh.paint));
    if (filled && fx.soft_edge) {
      // The edge fades inwards: nested fills of ever smaller copies in the
      // shape's own fill (its opacity, gradient or pattern), and neither
      // the plain fill nor the outline over them.
      s.set_stroke(std::nullopt);
      const geom::Rect& r = sh.rect;
      // Half the shorter side is as far as the fade can reach before the smallest copy would turn
      // inside out: a 100 by 40 box with a soft edge of 30 fades over 20.
      const float radius = std::max(std::min(*fx.soft_edge, std::min(r.w, r.h) / 2), 0.0f);
      const Fill fill = paint_fill(*sh.fill, sh.paint, sh.rect);
      for (const auto& b : doc::effects::bands(-radius, 0, 1)) {
        const float p = b.offset;
        if (const auto band = shape_path(sh.kind, {r.x - p, r.y - p, r.w + 2 * p, r.h + 2 * p})) {
          Fill f = fill;
          // The band's share multiplies the fill's own opacity, so the fade does not lose it: 0.5
          // with a band alpha of 0.2 paints at 0.1.
          f.opacity = norm(f.opacity) * norm(b.alpha);
          s.set_fill(std::move(f));
          s.draw_path(*band);
        }
      }
      clear(s);
      return;
    }
  }
  s.set_fill(filled ? std::optional(paint_fill(*sh.fill, sh.paint, sh.rect)) : std::nullopt);
  if (outlined) {
    Stroke st = stroke_of(*sh.line, clamp_width(sh.line_width, 0.25f, 200, 0.75f), LineCap::Butt, LineJoin::Miter, 1);
    dash_stroke(st, sh.paint);
    s.set_stroke(std::move(st));
  } else {
    s.set_stroke(std::nullopt);
  }
  if (filled || outlined) s.draw_path(*path);
  clear(s);
}

void Exporter::art_text(Surface& s, const d::draw::ArtText& art) {
  paint_layers(s, layout::display::art_layers(art.outline, art.effects, art.color, art.alpha));
}

void Exporter::paint_layers(Surface& s, const std::vector<layout::display::ArtLayer>& layers) {
  for (const layout::display::ArtLayer& layer : layers) {
    Path path;
    append_path(path, layer.path);
    if (path.empty()) continue;
    auto [paint, opacity] = layer_paint(layer.paint);
    if (layer.stroke) {
      // The side not in use is switched off for each layer, since fills and strokes can alternate
      // and the previous layer's paint is still set.
      s.set_fill(std::nullopt);
      Stroke st;
      st.paint = std::move(paint);
      st.width = clamp_width(*layer.stroke, 0.1f, 400, 0.1f);
      st.miter_limit = 10;
      st.cap = LineCap::Butt;
      // Round joins keep wide glow and shadow strokes from growing spikes at sharp corners.
      st.join = LineJoin::Round;
      st.opacity = opacity;
      s.set_stroke(std::move(st));
    } else {
      s.set_stroke(std::nullopt);
      s.set_fill(Fill{std::move(paint), opacity, FillRule::NonZero});
    }
    s.draw_path(path);
  }
  clear(s);
}

void Exporter::draw(Surface& s, const d::Draw& item) {
  // A type without a branch here would still compile, and draw nothing.
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, d::draw::Glyphs>) {
          glyphs(s, v);
        } else if constexpr (std::is_same_v<T, d::draw::FillRect>) {
          const auto path = rect_path(v.rect);
          if (!path) return;
          s.set_stroke(std::nullopt);
          s.set_fill(fill_of(v.color, norm(v.alpha)));
          s.draw_path(*path);
          clear(s);
        } else if constexpr (std::is_same_v<T, d::draw::Line>) {
          line(s, v);
        } else if constexpr (std::is_same_v<T, d::draw::Picture>) {
          picture(s, v);
        } else if constexpr (std::is_same_v<T, d::draw::Shape>) {
          shape(s, v);
        } else if constexpr (std::is_same_v<T, d::draw::Polyline>) {
          Path path;
          size_t n = 0;
          geom::Point last;
          for (const geom::Point& p : v.points) {
            // An unusable point is left out and its neighbours are joined directly; the first
            // usable one starts the path.
            if (!usable(p.x) || !usable(p.y)) continue;
            if (n == 0) path.move_to(p.x, p.y);
            else path.line_to(p.x, p.y);
            last = p;
            ++n;
          }
          if (n == 0) return;
          // A single point still shows as a dot through the round caps.
          if (n == 1) path.line_to(last.x, last.y);
          s.set_fill(std::nullopt);
          s.set_stroke(stroke_of(v.color, clamp_width(v.width, 0.25f, 200, 1), LineCap::Round, LineJoin::Round,
                                 norm(v.alpha)));
          s.draw_path(path);
          clear(s);
        } else if constexpr (std::is_same_v<T, d::draw::Path>) {
          Path path;
          const layout::display::BezierPath outline = d::seg_path(v.segs);
          append_path(path, outline);
          // With neither fill nor line the effects are left out as well.
          if (path.empty() || (!v.fill && !v.line)) return;
          const bool filled = v.fill.has_value(), outlined = v.line.has_value();
          if (v.effects.shadow || v.effects.glow)
            paint_layers(s, d::outline_effects(outline, v.effects, filled, outlined, v.width,
                                               d::effects_opacity(filled, outlined, v.paint)));
          // A soft edge fades the whole shape: its bands stand in for the
          // fill and the line.
          if (filled && v.effects.soft_edge) {
            const auto soft =
                d::soft_edge_layers(outline, v.effects, d::shape_fill_paint(*v.fill, v.paint, d::seg_bounds(v.segs)));
            // Without soft bands the path falls through to its plain fill and line.
            if (!soft.empty()) {
              paint_layers(s, soft);
              return;
            }
          }
          s.set_fill(v.fill ? std::optional(paint_fill(*v.fill, v.paint, d::seg_bounds(v.segs))) : std::nullopt);
          // A zero or negative width becomes 0.75 here, where clamp_width would raise it to 0.25.
          const float width = std::isfinite(v.width) && v.width > 0 ? std::clamp(v.width, 0.25f, 200.0f) : 0.75f;
          if (v.line) {
            Stroke st = stroke_of(*v.line, width, LineCap::Butt, LineJoin::Miter, 1);
            dash_stroke(st, v.paint);
            s.set_stroke(std::move(st));
          } else {
            s.set_stroke(std::nullopt);
          }
          s.draw_path(path);
          clear(s);
        } else if constexpr (std::is_same_v<T, d::draw::Figure>) {
          draw_all(s, v.items);
        } else if constexpr (std::is_same_v<T, d::draw::MarkGlyph> || std::is_same_v<T, d::draw::MarkText>) {
          // Formatting marks are for the screen only.
        } else if constexpr (std::is_same_v<T, d::draw::Turned>) {
          // The test comes before the push, so that leaving early keeps pushes and pops paired;
          // the whole group is dropped.
          if (!usable(v.pivot.x) || !usable(v.pivot.y)) return;
          s.push_transform(turn_matrix(v));
          draw_all(s, v.items);
          s.pop();
        } else if constexpr (std::is_same_v<T, d::draw::Spun>) {
          if (!usable(v.centre.x) || !usable(v.centre.y)) return;
          const auto m = geom::Spin::make(v.angle, v.flip_h, v.flip_v).matrix(v.centre.x, v.centre.y);
          s.push_transform({m[0], m[1], m[2], m[3], m[4], m[5]});
          draw_all(s, v.items);
          s.pop();
        } else if constexpr (std::is_same_v<T, d::draw::Clip>) {
          const auto path = rect_path(v.rect);
          // Without a clip path the contents are left out, not drawn unclipped.
          if (!path) return;
          s.push_clip(*path);
          draw_all(s, v.items);
          s.pop();
        } else if constexpr (std::is_same_v<T, d::draw::ArtText>) {
          art_text(s, v);
        }
      },
      item.value);
}

}  // namespace brivel::pdf
