/*
 * Turns one text outline and its effects into a list of layers for a painter to walk from first to
 * last, so a later layer covers an earlier one. The effects are sanitised and the outline's points
 * and bounds are checked before anything is built; the bounds then place the reflection and the
 * gradient fill. The caller's opacity is multiplied into the alpha of the colours. Nothing is kept
 * between calls.
 */
#include "pdf/art_layers.h"

#include <algorithm>
#include <cmath>

namespace brivel::pdf {

namespace {

// A mirrored copy takes y to axis - y and ignores dy; dx applies either way.
fonts::Outline mapped(const fonts::Outline& in, double dx, double dy, bool mirror, double axis) {
  fonts::Outline out = in;
  for (fonts::PathEl& e : out.elements)
    for (fonts::PathPoint& p : e.points) {
      p.x += dx;
      p.y = mirror ? axis - p.y : p.y + dy;
    }
  return out;
}

float opacity_of(float transparency, float op) {
  // clamp lets NaN through, so a value that is not finite is caught first and counts as 60. A
  // transparency of 25 with op 0.8 gives 0.75 * 0.8 = 0.6.
  const float t = std::isfinite(transparency) ? std::clamp(transparency, 0.0f, 100.0f) : 60.0f;
  return (1 - t / 100) * op;
}

}  // namespace

std::vector<ArtLayer> art_layers(const fonts::Outline& outline, const doc::TextEffects& raw, doc::Rgb color,
                                 float alpha) {
  std::vector<ArtLayer> layers;
  const doc::TextEffects fx = raw.sanitized();
  const float op = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f;
  if (outline.empty()) return layers;
  // A point that is not finite makes the bounds not finite.
  for (const fonts::PathEl& e : outline.elements)
    for (const fonts::PathPoint& p : e.points)
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return layers;
  const std::optional<fonts::PathBox> box = outline.bounding_box();
  if (!box || !std::isfinite(box->x0) || !std::isfinite(box->y0) || !std::isfinite(box->x1) ||
      !std::isfinite(box->y1))
    return layers;
  const double x0 = box->x0, y0 = box->y0, x1 = box->x1, y1 = box->y1;

  const doc::TextFill fill = fx.fill.value_or(doc::TextFill::solid(color, 0));
  const bool no_fill = std::holds_alternative<doc::TextFill::None>(fill.value);
  const bool outlined = fx.outline && fx.outline->color;
  // The reflection uses one flat colour: that of a solid fill, the middle stop of a gradient
  // (index 1 of 3), or the outline's colour where the fill gives none.
  doc::Rgb base = color;
  if (const auto* solid = std::get_if<doc::TextFill::Solid>(&fill.value)) {
    base = solid->color;
  } else if (const auto* g = std::get_if<doc::TextFill::Gradient>(&fill.value); g && !g->stops.empty()) {
    base = g->stops[g->stops.size() / 2].color;
  } else if (outlined) {
    base = *fx.outline->color;
  }

  if (fx.reflection) {
    const doc::Reflection& r = *fx.reflection;
    const double d = r.distance;
    ArtPaint::Linear lin;
    // With y0 = 100, y1 = 120, distance 4 and size 50, the mirror puts y 120 at 124 and y 100 at
    // 144, and the fade runs from 124 to 134. The floor of 0.01 keeps a size of 0 from collapsing
    // the fade.
    lin.stops = {{0, base, (1 - r.transparency / 100) * op}, {1, base, 0}};
    lin.start = {static_cast<float>(x0), static_cast<float>(y1 + d)};
    lin.end = {static_cast<float>(x0),
               static_cast<float>(y1 + d + (y1 - y0) * std::max(r.size / 100.0, 0.01))};
    layers.push_back({mapped(outline, 0, 0, true, 2 * y1 + d), ArtPaint{lin}, std::nullopt});
  }
  if (fx.shadow) {
    const doc::Shadow& s = *fx.shadow;
    const float d = std::isfinite(s.distance) ? std::clamp(s.distance, 0.0f, 200.0f) : 0.0f;
    float a = std::isfinite(s.angle) ? std::clamp(s.angle, -1e6f, 1e6f) : 45.0f;
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360;
    float rad = a * 0.017453292f;
    // Adding 360 to a tiny negative angle can round to exactly 360 in a float; that counts as 0.
    if (!(std::isfinite(rad) && a < 360)) rad = 0;
    const fonts::Outline moved = mapped(outline, d * std::cos(rad), d * std::sin(rad), false, 0);
    for (const doc::effects::Band& b : doc::effects::bands(0, s.blur * 0.5f, opacity_of(s.transparency, op))) {
      const ArtPaint paint{ArtPaint::Solid{s.color, b.alpha}};
      layers.push_back({moved, paint, std::nullopt});
      // A stroke is centred on the path, so twice the offset reaches the offset beyond the glyph's
      // edge.
      if (b.offset > 0.05f) layers.push_back({moved, paint, 2 * b.offset});
    }
  }
  if (fx.glow) {
    const doc::Glow& g = *fx.glow;
    for (const doc::effects::Band& b : doc::effects::bands(0, g.size, opacity_of(g.transparency, op)))
      if (b.offset > 0.05f) layers.push_back({outline, ArtPaint{ArtPaint::Solid{g.color, b.alpha}}, 2 * b.offset});
  }
  if (!no_fill) {
    if (const auto* solid = std::get_if<doc::TextFill::Solid>(&fill.value)) {
      layers.push_back(
          {outline, ArtPaint{ArtPaint::Solid{solid->color, (1 - solid->transparency / 100) * op}}, std::nullopt});
    } else if (const auto* g = std::get_if<doc::TextFill::Gradient>(&fill.value)) {
      ArtPaint::Linear lin;
      for (const doc::GradStop& s : g->stops) lin.stops.push_back({s.pos / 100, s.color, (1 - s.transparency / 100) * op});
      const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
      const double rad = static_cast<double>(g->angle) * M_PI / 180.0;
      // Half the box's extent along the gradient's direction, so the corners fall within the ends:
      // a 100 by 40 box gives 50 at 0 degrees and 20 at 90.
      const double half = (std::fabs(std::cos(rad)) * (x1 - x0) + std::fabs(std::sin(rad)) * (y1 - y0)) / 2;
      lin.start = {static_cast<float>(cx - half * std::cos(rad)), static_cast<float>(cy - half * std::sin(rad))};
      lin.end = {static_cast<float>(cx + half * std::cos(rad)), static_cast<float>(cy + half * std::sin(rad))};
      layers.push_back({outline, ArtPaint{lin}, std::nullopt});
    }
  }
  if (outlined) {
    const doc::TextOutline& o = *fx.outline;
    layers.push_back({outline, ArtPaint{ArtPaint::Solid{*o.color, (1 - o.transparency / 100) * op}},
                      std::max(o.width, 0.25f)});
  }
  return layers;
}

}  // namespace brivel::pdf
