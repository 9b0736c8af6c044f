/*
 * Turns, mirrors and bounds boxes in page coordinates, and brings angles into [0, 360). The Spin
 * operations that need sines get them through trig, which normalises the stored angle and makes
 * each flip a factor of 1 or -1. apply, unapply and matrix share one order, mirror before turn, so
 * a change to one must be made in all three.
 */
#include "geom/geom.h"

#include "json/codec.h"

#include <cmath>

namespace brivel::geom {

namespace {

constexpr float DEG_TO_RAD = 0.017453292f;  // π/180 in single precision

float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

// Like Rust's f32::max: a NaN operand yields the other one.
float max0(float v) { return std::fmax(v, 0.0f); }

// The per-operation quantities of a Spin.
struct Trig {
  float sin;
  float cos;
  float sx;
  float sy;
};

Trig trig(const Spin& s) {
  const float theta = normalize_degrees(s.degrees) * DEG_TO_RAD;
  return {std::sin(theta), std::cos(theta), s.flip_h ? -1.0f : 1.0f, s.flip_v ? -1.0f : 1.0f};
}

}  // namespace

float normalize_degrees(float degrees) {
  if (!std::isfinite(degrees)) return 0.0f;
  float r = std::fmod(degrees, 360.0f);  // exact; sign of the dividend
  if (r < 0.0f) r = r + 360.0f;
  // A tiny negative angle plus 360 can round to exactly 360, which this test turns into 0.
  return (r >= 0.0f && r < 360.0f) ? r : 0.0f;
}

// The corner moves by d even where the size is clamped: {10, 10, 20, 4} by -3 gives {13, 13, 14,
// 0}.
Rect Rect::expand(float d) const {
  return Rect{
      finite_or_zero(x - d),
      finite_or_zero(y - d),
      max0(finite_or_zero((w + d) + d)),
      max0(finite_or_zero((h + d) + d)),
  };
}

Spin Spin::make(float deg, bool fh, bool fv) { return Spin{normalize_degrees(deg), fh, fv}; }

bool Spin::is_identity() const { return normalize_degrees(degrees) == 0.0f && !flip_h && !flip_v; }

Point Spin::apply(float cx, float cy, float x, float y) const {
  const Trig t = trig(*this);
  const float dx = x - cx;
  const float dy = y - cy;
  return Point{
      cx + t.cos * t.sx * dx - t.sin * t.sy * dy,
      cy + t.sin * t.sx * dx + t.cos * t.sy * dy,
  };
}

// The turn is undone first, by the transposed rotation, then the mirror, whose factors are their
// own inverses.
Point Spin::unapply(float cx, float cy, float x, float y) const {
  const Trig t = trig(*this);
  const float dx = x - cx;
  const float dy = y - cy;
  return Point{
      cx + t.sx * (t.cos * dx + t.sin * dy),
      cy + t.sy * (-t.sin * dx + t.cos * dy),
  };
}

Size Spin::extent(float w, float h) const {
  const Trig t = trig(*this);
  w = finite_or_zero(std::fabs(w));
  h = finite_or_zero(std::fabs(h));
  const float ac = std::fabs(t.cos);
  const float as = std::fabs(t.sin);
  return Size{w * ac + h * as, w * as + h * ac};
}

// The centre stays put: {0, 0, 40, 20} at 90 degrees gives about {10, -10, 20, 40}.
Rect Spin::bounds(const Rect& r) const {
  const Size e = extent(r.w, r.h);
  return Rect{
      finite_or_zero(r.x + (r.w - e.w) * 0.5f),
      finite_or_zero(r.y + (r.h - e.h) * 0.5f),
      finite_or_zero(max0(e.w)),
      finite_or_zero(max0(e.h)),
  };
}

std::array<float, 6> Spin::matrix(float cx, float cy) const {
  const Trig t = trig(*this);
  cx = finite_or_zero(cx);
  cy = finite_or_zero(cy);
  const float a = t.sx * t.cos;
  const float b = t.sx * t.sin;
  const float c = -t.sy * t.sin;
  const float d = t.sy * t.cos;
  // The offsets are solved so that the centre maps to itself.
  const float e = cx - (a * cx + c * cy);
  const float f = cy - (b * cx + d * cy);
  return {a, b, c, d, e, f};
}

Spin Spin::within(const Spin& outer) const {
  // A single outer mirror reverses the sense of the inner turn: 10 degrees inside 30 degrees with
  // flip_h gives 20, not 40.
  const bool one_flip = outer.flip_h != outer.flip_v;
  const float sum = one_flip ? outer.degrees - degrees : outer.degrees + degrees;
  return Spin{normalize_degrees(sum), flip_h != outer.flip_h, flip_v != outer.flip_v};
}

}  // namespace brivel::geom

BRIVEL_JSON_ENUM_IMPL(brivel::geom::Unit, brivel::geom::UNIT_NAMES, "enum Unit")
