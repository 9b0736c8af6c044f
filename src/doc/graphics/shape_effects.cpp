/*
 * Cleans the numbers of shadows, glows and soft edges and derives from them what drawing needs:
 * displacement, opacity, reach beyond the box and the bands of a fading edge. Stored values may be
 * out of range or not finite; offset and opacity clean the members they use, and extent works on a
 * sanitized copy, so they can be called on raw records. The field tables at the end serve both the
 * JSON form and the debug text.
 */
#include "doc/graphics/shape_effects.h"

#include <algorithm>
#include <cmath>

#include "doc/graphics/effects_json.h"
#include "json/codec.h"

namespace brivel::doc {
namespace {

// Degrees to radians, rounded once to a 32-bit float.
constexpr float RADIANS_PER_DEGREE = 0.017453292f;

// A finite value clamped to lo..hi; a non-finite one gives the fallback.
float clean(float v, float lo, float hi, float fallback) {
  // The test has to come before the clamp, since std::max and std::min called in this order would
  // pass a NaN through. An infinity also gives the fallback, not the nearer limit.
  if (!std::isfinite(v)) return fallback;
  return std::min(std::max(v, lo), hi);
}

// Transparency 60 gives 0.4 and 100 gives 0; a non-finite one counts as 60.
float opacity_of(float transparency) { return clean(transparency, 0, 100, 60) / -100.0f + 1.0f; }

struct Preset {
  std::string_view name;
  float blur;
  float distance;
  float angle;
};

// Colour, transparency and rotation are not listed, so a preset keeps the default shadow's. With
// distance 0 the angle of offsetCenter has no effect on the displacement.
constexpr Preset PRESETS[] = {
    {"offsetRight", 4, 3, 0},       {"offsetBottomRight", 4, 3, 45}, {"offsetBottom", 4, 3, 90},
    {"offsetBottomLeft", 4, 3, 135}, {"offsetLeft", 4, 3, 180},       {"offsetTopLeft", 4, 3, 225},
    {"offsetTop", 4, 3, 270},        {"offsetTopRight", 4, 3, 315},   {"offsetCenter", 5, 0, 45},
};

// To hundredths, halves away from zero.
float hundredths(float v) { return std::round(v * 100.0f) / 100.0f; }

}  // namespace

namespace effects {

float normalize_angle(float degrees) {
  if (!std::isfinite(degrees)) return 45;
  float a = std::min(std::max(degrees, -1'000'000.0f), 1'000'000.0f);
  // fmod keeps the sign of its first argument, hence the step below: 725 gives 5, while -90 stays
  // -90 and becomes 270.
  float r = std::fmod(a, 360.0f);
  if (r < 0) r += 360.0f;
  // A tiny negative remainder plus 360 rounds to 360 itself.
  if (!std::isfinite(r) || r >= 360.0f) return 0;
  return r;
}

std::vector<Band> bands(float inner, float outer, float opacity) {
  const float a = clean(inner, -1000, 1000, 0);
  const float b = clean(outer, -1000, 1000, 0);
  if (!std::isfinite(opacity)) return {};
  const float p = std::min(std::max(opacity, 0.0f), 1.0f);
  if (p == 0) return {};
  // An outer offset that lies inside the inner one counts as width 0 and ends in the single band
  // below.
  const float w = std::max(0.0f, b - a);
  // An edge under a quarter point is not worth splitting: one band at its middle carries the whole
  // opacity.
  if (w < 0.25f) return {Band{(a + b) * 0.5f, p}};
  // One band for each 1.5 points begun, held to 3..12: width 4 gives 3 bands, 9 gives 6, and
  // anything from 18 up stays at 12.
  const int n = std::clamp(static_cast<int>(std::ceil(w / 1.5f)), 3, 12);
  const float nf = static_cast<float>(n);
  std::vector<Band> out;
  out.reserve(n);
  for (int k = 1; k <= n; ++k) {
    const float kf = static_cast<float>(k);
    // The middle of band k, counted from the outer edge. With inner 0, outer 6 and 4 bands the
    // offsets are 5.25, 3.75, 2.25 and 0.75.
    const float offset = b - (kf - 0.5f) * w / nf;
    // Band k over bands 1..k-1 lifts the combined opacity from
    // p(k-1)/n to pk/n.
    const float f = 1.0f - (kf - 1.0f) * p / nf;
    // Here f is the share still uncovered by the earlier bands, and the alpha is what brings it
    // down to 1 - pk/n. For p = 1 and 4 bands the alphas are 1/4, 1/3, 1/2 and 1.
    float alpha = f > 0 ? 1.0f - (1.0f - p * kf / nf) / f : 1.0f;
    alpha = std::min(std::max(alpha, 0.0f), 1.0f);
    out.push_back(Band{offset, alpha});
  }
  return out;
}

}  // namespace effects

std::optional<Shadow> Shadow::preset(std::string_view name) {
  for (const Preset& p : PRESETS) {
    if (p.name == name) {
      Shadow s;
      s.blur = p.blur;
      s.distance = p.distance;
      s.angle = p.angle;
      return s;
    }
  }
  return std::nullopt;
}

std::pair<float, float> Shadow::offset() const {
  const float d = clean(distance, 0, 200, 0);
  // Angle 90 with distance 3 gives about (0, 3), straight down the page.
  const float theta = effects::normalize_angle(angle) * RADIANS_PER_DEGREE;
  return {d * std::cos(theta), d * std::sin(theta)};
}

float Shadow::opacity() const { return opacity_of(transparency); }

Shadow Shadow::sanitized() const {
  Shadow s = *this;
  s.transparency = clean(transparency, 0, 100, 60);
  s.blur = clean(blur, 0, 100, 0);
  s.distance = clean(distance, 0, 200, 0);
  s.angle = effects::normalize_angle(angle);
  return s;
}

float Glow::opacity() const { return opacity_of(transparency); }

Glow Glow::sanitized() const {
  Glow g = *this;
  g.size = clean(size, 0, 150, 0);
  g.transparency = clean(transparency, 0, 100, 60);
  return g;
}

bool ShapeEffects::is_empty() const { return !shadow && !glow && !soft_edge; }

ShapeEffects ShapeEffects::sanitized() const {
  ShapeEffects out;
  if (shadow) out.shadow = shadow->sanitized();
  if (glow) {
    Glow g = glow->sanitized();
    // Tested after cleaning, so a negative or NaN size, which becomes 0, removes the glow too. A
    // shadow is kept even when blur and distance are both 0.
    if (g.size > 0) out.glow = g;
  }
  if (soft_edge) {
    float r = clean(*soft_edge, 0, 100, 0);
    if (r > 0) out.soft_edge = r;
  }
  return out;
}

std::array<float, 4> ShapeEffects::extent() const {
  const ShapeEffects s = sanitized();
  const float g = s.glow ? s.glow->size : 0.0f;
  std::array<float, 4> sides = {g, g, g, g};
  if (s.shadow) {
    // Half the blur lies outside the moved silhouette. The default shadow (blur 4, distance 3,
    // angle 45) has h = 2 and moves by about 2.12 both ways, so it reaches 0 on the left and top
    // and 4.12 on the right and bottom. The soft edge fades inwards and adds nothing.
    const float h = s.shadow->blur * 0.5f;
    const auto [dx, dy] = s.shadow->offset();
    // The glow and the shadow do not add up: each side takes the larger reach.
    sides = {std::max(g, std::max(0.0f, h - dx)), std::max(g, std::max(0.0f, h - dy)),
             std::max(g, std::max(0.0f, h + dx)), std::max(g, std::max(0.0f, h + dy))};
  }
  for (float& v : sides) v = hundredths(v);
  return sides;
}




}  // namespace brivel::doc

namespace brivel::doc {
namespace {
using json::FIELD_DEFAULT;

// Every key of a shadow and a glow is written; a missing one takes the
// default shadow's or glow's value (the member defaults).
const json::FieldDesc SHADOW_FIELDS[] = {
    json::field<&Shadow::color>("color", FIELD_DEFAULT),
    effects_json::number<&Shadow::transparency>("transparency"),
    effects_json::number<&Shadow::blur>("blur"),
    effects_json::number<&Shadow::distance>("distance"),
    effects_json::number<&Shadow::angle>("angle"),
    json::field<&Shadow::rot_with_shape>("rotWithShape", FIELD_DEFAULT),
};
const json::FieldDesc GLOW_FIELDS[] = {
    json::field<&Glow::color>("color", FIELD_DEFAULT),
    effects_json::number<&Glow::size>("size"),
    effects_json::number<&Glow::transparency>("transparency"),
};
// Present members only; null or missing reads as absent.
const json::FieldDesc SHAPE_EFFECTS_FIELDS[] = {
    json::field<&ShapeEffects::shadow>("shadow"),
    json::field<&ShapeEffects::glow>("glow"),
    json::field<&ShapeEffects::soft_edge>("softEdge"),
};
}  // namespace
// The counts in these texts must follow the tables, whose order is also the order of the array
// form.
const json::RecordDesc SHADOW_DESC{"struct Shadow", "struct Shadow with 6 elements", SHADOW_FIELDS};
const json::RecordDesc GLOW_DESC{"struct Glow", "struct Glow with 3 elements", GLOW_FIELDS};
const json::RecordDesc SHAPE_EFFECTS_DESC{"struct ShapeEffects", "struct ShapeEffects with 3 elements",
                                          SHAPE_EFFECTS_FIELDS};

void append_debug(std::string& out, const Shadow& v) { json::append_record_debug(out, &v, SHADOW_DESC); }
void append_debug(std::string& out, const Glow& v) { json::append_record_debug(out, &v, GLOW_DESC); }
void append_debug(std::string& out, const ShapeEffects& v) { json::append_record_debug(out, &v, SHAPE_EFFECTS_DESC); }
}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::Shadow, brivel::doc::SHADOW_DESC)
BRIVEL_JSON_RECORD_IMPL(brivel::doc::Glow, brivel::doc::GLOW_DESC)
BRIVEL_JSON_RECORD_IMPL(brivel::doc::ShapeEffects, brivel::doc::SHAPE_EFFECTS_DESC)
