/*
 * Cleans text fills, picks one colour to stand for them, and converts them to and from tagged
 * JSON. The variant index ties the code together: it selects the tag name, the field table and the
 * body address, so writing, `to_value` and debug text share one path. Reading goes the other way,
 * from the tag's index to the form to construct and then to its fields.
 */
#include "doc/graphics/text_fill.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "base/try.h"
#include "doc/graphics/effects_json.h"
#include "json/codec.h"

namespace brivel::doc {
namespace {

constexpr size_t MAX_STOPS = 10;

// Not finite gives 0; otherwise clamped to 0..100.
float percent(float v) { return std::isfinite(v) ? std::min(std::max(v, 0.0f), 100.0f) : 0.0f; }

// Brought into 0..360 by a remainder; a tiny negative remainder may round
// up to 360 itself, which is kept.
float gradient_angle(float v) {
  // The clamp keeps huge angles bounded before the remainder is taken. For example, 725 gives 5,
  // -90 gives 270, and 2,000,000 is first cut to 1,000,000 and gives 280.
  if (!std::isfinite(v)) return 0;
  float r = std::fmod(std::min(std::max(v, -1'000'000.0f), 1'000'000.0f), 360.0f);
  if (r < 0) r += 360.0f;
  return r;
}

// Total order on floats: -0 before +0, NaN (never met here) last.
bool pos_less(const GradStop& a, const GradStop& b) {
  // -0 and +0 compare equal, so only the sign bit can order them; `percent` lets a -0 through.
  const bool na = std::signbit(a.pos);
  const bool nb = std::signbit(b.pos);
  if (a.pos == b.pos) return na && !nb;
  return a.pos < b.pos;
}

}  // namespace

std::optional<TextFill> TextFill::sanitized() const {
  if (const auto* solid = std::get_if<Solid>(&value)) return TextFill::solid(solid->color, percent(solid->transparency));
  if (const auto* gradient = std::get_if<Gradient>(&value)) {
    // The cut comes before sorting: the first ten given, not the ten lowest.
    const size_t kept = std::min(gradient->stops.size(), MAX_STOPS);
    // The empty result tells the caller to drop the fill, as TextEffects::sanitized does.
    if (kept == 0) return std::nullopt;
    std::vector<GradStop> stops(gradient->stops.begin(), gradient->stops.begin() + kept);
    for (GradStop& stop : stops) {
      // Must run before the sort: a NaN position would break the ordering that std::stable_sort
      // requires.
      stop.pos = percent(stop.pos);
      stop.transparency = percent(stop.transparency);
    }
    // Stable, so stops at the same position keep their given order. Out-of-range positions meet
    // here too: -5 and 0 both sort as 0.
    std::stable_sort(stops.begin(), stops.end(), pos_less);
    return TextFill::gradient(std::move(stops), gradient_angle(gradient->angle));
  }
  return *this;
}

std::optional<Rgb> TextFill::main_color() const {
  if (const auto* solid = std::get_if<Solid>(&value)) return solid->color;
  if (const auto* gradient = std::get_if<Gradient>(&value)) {
    if (gradient->stops.empty()) return std::nullopt;
    // With two stops this is index 1, the last one; with three it is also index 1, and with four
    // index 2. The list is not sorted here, so sanitizing first may change the answer.
    return gradient->stops[gradient->stops.size() / 2].color;
  }
  return std::nullopt;
}

}  // namespace brivel::doc

namespace brivel::doc {
namespace {
using json::FIELD_DEFAULT;

// The order must match the alternatives of TextFill::value, the cases in `desc_of` and those in
// the codec's `read`, as all of them use the same index.
constexpr std::array<std::string_view, 3> TEXT_FILL_TYPES = {"none", "solid", "gradient"};

const json::FieldDesc GRAD_STOP_FIELDS[] = {
    required_f32_field<&GradStop::pos>("pos"),
    json::field<&GradStop::color>("color"),
    effects_json::number<&GradStop::transparency>("transparency"),
};
const json::FieldDesc SOLID_FIELDS[] = {
    json::field<&TextFill::Solid::color>("color"),
    effects_json::number<&TextFill::Solid::transparency>("transparency"),
};
const json::FieldDesc GRADIENT_FIELDS[] = {
    json::field<&TextFill::Gradient::stops>("stops"),
    effects_json::number<&TextFill::Gradient::angle>("angle"),
};
const json::RecordDesc SOLID_DESC{"struct variant TextFill::Solid", "struct variant TextFill::Solid with 2 elements",
                                  SOLID_FIELDS};
const json::RecordDesc GRADIENT_DESC{"struct variant TextFill::Gradient",
                                     "struct variant TextFill::Gradient with 2 elements", GRADIENT_FIELDS};

// The record of the fill's form, or nothing for none.
const json::RecordDesc* desc_of(size_t form) {
  switch (form) {
    case 1: return &SOLID_DESC;
    case 2: return &GRADIENT_DESC;
    default: return nullptr;
  }
}

// The type is lost in the returned pointer, so it may be used only with the descriptor `desc_of`
// gives for the same fill's index. It points into `v` and dangles once `v` changes form or is
// gone.
const void* body_of(const TextFill& v) {
  return std::visit([](const auto& form) -> const void* { return &form; }, v.value);
}

// The form none takes no fields: whatever stands beside the tag is skipped.
[[nodiscard]] json::Result<void> skip_body(json::De& de) {
  // The body may arrive as a map or as a sequence. Each key or element announced must have its
  // value skipped before the next is asked for. Only sequence elements are counted; for a map
  // `end` gets 0.
  json::Form form = TRY(de.begin_struct("unit variant"));
  size_t read = 0;
  if (form == json::Form::Map) {
    while (TRY(de.next_key())) TRY(de.skip());
  } else {
    while (TRY(de.next_element())) {
      TRY(de.skip());
      ++read;
    }
  }
  return de.end(form, read);
}

}  // namespace
const json::RecordDesc GRAD_STOP_DESC{"struct GradStop", "struct GradStop with 3 elements", GRAD_STOP_FIELDS};

void append_debug(std::string& out, const GradStop& v) { json::append_record_debug(out, &v, GRAD_STOP_DESC); }

// The form's name, then its fields: "None", "TextFill::Solid { ... }".
void append_debug(std::string& out, const TextFill& v) {
  if (const json::RecordDesc* desc = desc_of(v.value.index())) json::append_record_debug(out, body_of(v), *desc);
  else out += "None";
}
}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::GradStop, brivel::doc::GRAD_STOP_DESC)

void brivel::json::Codec<brivel::doc::TextFill>::write(Writer& w, const doc::TextFill& v) {
  const size_t k = v.value.index();
  w.begin_object();
  w.key("type");
  w.string(doc::TEXT_FILL_TYPES[k]);
  // The form none has no descriptor, so its object holds the tag alone.
  if (const RecordDesc* desc = doc::desc_of(k)) write_fields(w, doc::body_of(v), *desc);
  w.end_object();
}

brivel::json::Value brivel::json::Codec<brivel::doc::TextFill>::to_value(const doc::TextFill& v) {
  const size_t k = v.value.index();
  Value out = Value::object({{"type", doc::TEXT_FILL_TYPES[k]}});
  if (const RecordDesc* desc = doc::desc_of(k)) fields_to_value(out, doc::body_of(v), *desc);
  return out;
}

brivel::json::Result<void> brivel::json::Codec<brivel::doc::TextFill>::read(De& de, doc::TextFill& out) {
  return read_internally_tagged(de, "type", doc::TEXT_FILL_TYPES, "internally tagged enum TextFill",
                                [&](size_t k, De& body) -> Result<void> {
                                  switch (k) {
                                    case 1:
                                      // Constructing the form first resets its fields to their
                                      // defaults and makes the std::get below valid. It also means
                                      // that a failed read has already replaced the fill that
                                      // `out` held.
                                      out.value.emplace<doc::TextFill::Solid>();
                                      return read_record(body, &std::get<1>(out.value), doc::SOLID_DESC);
                                    case 2:
                                      out.value.emplace<doc::TextFill::Gradient>();
                                      return read_record(body, &std::get<2>(out.value), doc::GRADIENT_DESC);
                                    default:
                                      out.value.emplace<doc::TextFill::None>();
                                      return doc::skip_body(body);
                                  }
                                });
}
