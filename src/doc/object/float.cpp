/*
 * Makes a drawing's placement usable in arithmetic and describes it to the JSON codec. The stored
 * numbers stay as given: effect_extent, spin and spin_pad work on cleaned copies at each call, and
 * set_spin is the one operation here that writes to the record. The JSON side rests on one table
 * of members, whose predicates decide what is left out. The `kept` part has no entry in that
 * table, so it does not survive a trip through JSON.
 */
#include "doc/object/float.h"

#include "json/codec.h"

#include <algorithm>
#include <cmath>

namespace brivel::doc {

namespace {

constexpr float DEG_TO_RAD = 0.017453292f;
constexpr float MAX_EFFECT = 1584.0f;  // 22 inches
constexpr float MAX_BOX = 4000.0f;

// The finite test comes first, so infinity gives 0 and not the upper limit: -3 and infinity both
// give 0, while 2000 gives 1584.
float safe_extent(float v) {
  if (!std::isfinite(v) || v < 0) return 0;
  return v > MAX_EFFECT ? MAX_EFFECT : v;
}

// NaN has to be caught before std::clamp, which would hand it back unchanged. Infinity gives 0 as
// well, not MAX_BOX.
float safe_side(float v) {
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, 0.0f, MAX_BOX);
}

}  // namespace

// Both axes share one set of results, "left" and "top" each giving Start, so the caller must keep
// track of which axis the word was for. The match is exact, including case.
std::optional<FloatAlign> float_align_from_ooxml(std::string_view word) {
  if (word == "left" || word == "top") return FloatAlign::Start;
  if (word == "center") return FloatAlign::Center;
  if (word == "right" || word == "bottom") return FloatAlign::End;
  if (word == "inside") return FloatAlign::Inside;
  if (word == "outside") return FloatAlign::Outside;
  return std::nullopt;
}

std::array<float, 4> Float::effect_extent() const {
  return {safe_extent(effect[0]), safe_extent(effect[1]), safe_extent(effect[2]), safe_extent(effect[3])};
}

geom::Spin Float::spin() const { return geom::Spin::make(rot, flip_h, flip_v); }

void Float::set_spin(const geom::Spin& spin) {
  rot = geom::normalize_degrees(spin.degrees);
  flip_h = spin.flip_h;
  flip_v = spin.flip_v;
}

// Half the difference, per axis, between the bounds of the turned box and the box itself. A 100 ×
// 40 box at 90 degrees has bounds of 40 × 100, which gives about -30 horizontally and 30
// vertically.
std::pair<float, float> Float::spin_pad(float w, float h) const {
  float theta = geom::normalize_degrees(rot) * DEG_TO_RAD;
  w = safe_side(w);
  h = safe_side(h);
  // Absolute values make the result the same in every quadrant, so 90 and 270 degrees pad alike.
  // Flips do not change the bounds and therefore play no part.
  float s = std::fabs(std::sin(theta));
  float c = std::fabs(std::cos(theta));
  float horizontal = (w * c + h * s - w) * 0.5f;
  float vertical = (w * s + h * c - h) * 0.5f;
  return {horizontal, vertical};
}

}  // namespace brivel::doc

// Each name array lists its words in the order of the enumerators; a new enumerator needs its word
// at the same position.
BRIVEL_JSON_ENUM_IMPL(brivel::doc::Wrap, brivel::doc::WRAP_NAMES, "enum Wrap")
BRIVEL_JSON_ENUM_IMPL(brivel::doc::WrapText, brivel::doc::WRAP_TEXT_NAMES, "enum WrapText")
BRIVEL_JSON_ENUM_IMPL(brivel::doc::Anchor, brivel::doc::ANCHOR_NAMES, "enum Anchor")
BRIVEL_JSON_ENUM_IMPL(brivel::doc::FloatAlign, brivel::doc::FLOAT_ALIGN_NAMES, "enum FloatAlign")

namespace brivel::doc {
namespace {

using json::FIELD_DEFAULT;

// The value left out is the one a new Float starts with, so a record read without the member still
// holds it. The cast is valid only because these predicates are used in the table of Float.
bool omit_both_sides(const void* rec) { return static_cast<const Float*>(rec)->wrap_text == WrapText::BothSides; }
// Tests the angle as finite_f32 gives it, not as stored. Negative zero compares equal to 0 and is
// left out too.
bool omit_zero_rot(const void* rec) { return json::finite_f32(static_cast<const Float*>(rec)->rot) == 0.0f; }
bool omit_false_flip_h(const void* rec) { return !static_cast<const Float*>(rec)->flip_h; }
bool omit_false_flip_v(const void* rec) { return !static_cast<const Float*>(rec)->flip_v; }
bool omit_empty_alt(const void* rec) { return static_cast<const Float*>(rec)->alt.is_empty(); }

// The effect extents, each written as a finite number so that they read back.
json::FieldDesc effect_field() {
  // Starts from the usual descriptor and replaces just the two outputs, streamed text and value
  // tree. Both must apply finite_f32, or the same record would give different numbers by the two
  // routes.
  json::FieldDesc d = json::field<&Float::effect>("effect", FIELD_DEFAULT);
  d.write = [](json::Writer& w, const void* rec) {
    w.begin_array();
    for (float v : static_cast<const Float*>(rec)->effect) w.f32(json::finite_f32(v));
    w.end_array();
  };
  d.to_value = [](const void* rec) {
    json::Value v = json::Value::array();
    for (float e : static_cast<const Float*>(rec)->effect) v.push(json::Value(static_cast<double>(json::finite_f32(e))));
    return v;
  };
  return d;
}

// Not constexpr like the tables of other records, because effect_field is an ordinary function
// that adjusts its descriptor.
const json::FieldDesc FLOAT_FIELDS[] = {
    json::field<&Float::wrap>("wrap", FIELD_DEFAULT),
    json::field<&Float::wrap_text>("wrapText", FIELD_DEFAULT, omit_both_sides),
    json::field<&Float::h_rel>("hRel", FIELD_DEFAULT),
    json::field<&Float::v_rel>("vRel", FIELD_DEFAULT),
    json::finite_f32_field<&Float::x>("x"),
    json::finite_f32_field<&Float::y>("y"),
    json::field<&Float::h_align>("hAlign"),
    json::field<&Float::v_align>("vAlign"),
    json::finite_f32_field<&Float::dist>("dist"),
    json::finite_f32_field<&Float::dist_top>("distTop"),
    json::finite_f32_field<&Float::dist_bottom>("distBottom"),
    effect_field(),
    json::finite_f32_field<&Float::rot>("rot", FIELD_DEFAULT, omit_zero_rot),
    json::field<&Float::flip_h>("flipH", FIELD_DEFAULT, omit_false_flip_h),
    json::field<&Float::flip_v>("flipV", FIELD_DEFAULT, omit_false_flip_v),
    json::field<&Float::wrap_polygon>("wrapPolygon"),
    json::field<&Float::alt>("alt", FIELD_DEFAULT, omit_empty_alt),
};

}  // namespace

// The count in the text is written by hand and has to follow the table when a member is added or
// removed.
const json::RecordDesc FLOAT_DESC{"struct Float", "struct Float with 17 elements", FLOAT_FIELDS};

}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::Float, brivel::doc::FLOAT_DESC)
