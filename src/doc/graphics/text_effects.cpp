/*
 * Turns WordArt style names into effects, and merges and cleans effect records. `art_style` finds
 * a name in a private table of colour slots and flags and fills a TextEffects from that row and
 * the theme. `sanitized` works part by part, through the part's own `sanitized` or, for outline
 * and reflection, through `clamp`. The field tables at the end drive both the JSON form and the
 * debug text.
 */
#include "doc/graphics/text_effects.h"

#include <algorithm>
#include <cmath>

#include "doc/graphics/effects_json.h"
#include "json/codec.h"

namespace brivel::doc {

namespace wordart {

// The finite test comes first because a NaN would pass through max and min unchanged. An infinity
// also takes the fallback, not the nearer limit.
float clamp(float value, float low, float high, float fallback) {
  if (!std::isfinite(value)) return fallback;
  return std::min(std::max(value, low), high);
}

namespace {

// A slot of -1 is one the row does not use. `art_style` reads the fill slots only for the forms
// that need them, so Solid and Gradient rows must give real slots, 0 to 11.
struct ArtStyle {
  std::string_view name;
  enum class Fill { Solid, None, Gradient } fill;
  int fill_slot;     // solid: the colour; gradient: the first stop
  int fill_slot_end; // gradient: the last stop
  int outline_slot;  // -1: no outline
  float outline_width;
  bool shadow;
  bool glow;
  bool reflection;
};

constexpr ArtStyle ART_STYLES[] = {
    {"solid", ArtStyle::Fill::Solid, 4, -1, -1, 0, false, false, false},
    {"outlined", ArtStyle::Fill::Solid, 1, -1, 4, 1, false, false, false},
    {"hollow", ArtStyle::Fill::None, -1, -1, 2, 1, false, false, false},
    {"gradient", ArtStyle::Fill::Gradient, 4, 7, -1, 0, false, false, false},
    {"shadowed", ArtStyle::Fill::Solid, 2, -1, -1, 0, true, false, false},
    {"glowing", ArtStyle::Fill::Solid, 1, -1, 4, 0.5f, false, true, false},
    {"reflected", ArtStyle::Fill::Solid, 4, -1, -1, 0, false, false, true},
    {"sunset", ArtStyle::Fill::Gradient, 5, 8, 2, 0.5f, false, false, false},
};
// Compares the counts only. The names stand in both lists, so a renamed style has to be changed in
// both.
static_assert(std::size(ART_STYLES) == ART_STYLE_NAMES.size());

}  // namespace

// For "sunset" with a theme of six colours, slots 5 and 2 come from the theme and slot 8 from the
// defaults. `slot` needs an index of 0 to 11, which is why the outline slot is tested for -1
// before the call.
std::optional<TextEffects> art_style(std::string_view name, std::span<const Rgb> theme) {
  // Each slot falls back on its own: a short list still gives its first colours.
  auto slot = [&](int i) { return static_cast<size_t>(i) < theme.size() ? theme[i] : DEFAULT_THEME_COLORS[i]; };
  for (const ArtStyle& s : ART_STYLES) {
    if (s.name != name) continue;
    TextEffects fx;
    switch (s.fill) {
      case ArtStyle::Fill::Solid: fx.fill = TextFill::solid(slot(s.fill_slot)); break;
      case ArtStyle::Fill::None: fx.fill = TextFill::none(); break;
      case ArtStyle::Fill::Gradient:
        fx.fill = TextFill::gradient({GradStop{0, slot(s.fill_slot), 0}, GradStop{100, slot(s.fill_slot_end), 0}}, 90);
        break;
    }
    if (s.outline_slot >= 0) fx.outline = TextOutline{slot(s.outline_slot), s.outline_width, 0};
    if (s.shadow) fx.shadow = Shadow{Rgb{0, 0, 0}, 55, 3, 3, 45, false};
    if (s.glow) fx.glow = Glow{slot(4), 6, 55};
    if (s.reflection) fx.reflection = Reflection{50, 50, 0, 0.5f};
    return fx;
  }
  return std::nullopt;
}

}  // namespace wordart

// A part can be replaced this way but not removed. To turn a solid interior off, `other` must
// carry a fill of form none, which counts as present.
void TextEffects::overlay(const TextEffects& other) {
  if (other.fill) fill = other.fill;
  if (other.outline) outline = other.outline;
  if (other.shadow) shadow = other.shadow;
  if (other.glow) glow = other.glow;
  if (other.reflection) reflection = other.reflection;
}

bool TextEffects::is_empty() const { return !fill && !outline && !shadow && !glow && !reflection; }

TextEffects TextEffects::sanitized() const {
  using wordart::clamp;
  TextEffects out;
  if (fill) out.fill = fill->sanitized();
  if (outline) {
    // A width of 35 becomes 20 and a NaN width 0.75. A width of 0 is kept, and the outline with
    // it.
    out.outline = TextOutline{outline->color, clamp(outline->width, 0, 20, 0.75f),
                              clamp(outline->transparency, 0, 100, 0)};
  }
  if (shadow) out.shadow = shadow->sanitized();
  if (glow) {
    Glow g = glow->sanitized();
    // The size is tested on the cleaned glow, so one that cleaning brings to 0 is dropped as well.
    if (g.size > 0) out.glow = g;
  }
  if (reflection) {
    // These fallbacks are separate from the member defaults: a non-finite blur becomes 0, while a
    // missing key leaves 0.5.
    out.reflection = Reflection{clamp(reflection->transparency, 0, 100, 50), clamp(reflection->size, 0, 100, 50),
                                clamp(reflection->distance, 0, 100, 0), clamp(reflection->blur, 0, 100, 0)};
  }
  return out;
}




}  // namespace brivel::doc

namespace brivel::doc {
namespace {
using json::FIELD_NULL_WHEN_UNSET;

const json::FieldDesc TEXT_OUTLINE_FIELDS[] = {
    json::field<&TextOutline::color>("color", FIELD_NULL_WHEN_UNSET),
    effects_json::number<&TextOutline::width>("width"),
    effects_json::number<&TextOutline::transparency>("transparency"),
};
const json::FieldDesc REFLECTION_FIELDS[] = {
    effects_json::number<&Reflection::transparency>("transparency"),
    effects_json::number<&Reflection::size>("size"),
    effects_json::number<&Reflection::distance>("distance"),
    effects_json::number<&Reflection::blur>("blur"),
};
// Present parts only; a missing or null part reads as absent.
const json::FieldDesc TEXT_EFFECTS_FIELDS[] = {
    json::field<&TextEffects::fill>("fill"),
    json::field<&TextEffects::outline>("outline"),
    json::field<&TextEffects::shadow>("shadow"),
    json::field<&TextEffects::glow>("glow"),
    json::field<&TextEffects::reflection>("reflection"),
};
}  // namespace
// The element count in the text is written by hand and has to follow the field table.
const json::RecordDesc TEXT_OUTLINE_DESC{"struct TextOutline", "struct TextOutline with 3 elements",
                                         TEXT_OUTLINE_FIELDS};
const json::RecordDesc REFLECTION_DESC{"struct Reflection", "struct Reflection with 4 elements", REFLECTION_FIELDS};
const json::RecordDesc TEXT_EFFECTS_DESC{"struct TextEffects", "struct TextEffects with 5 elements",
                                         TEXT_EFFECTS_FIELDS};

void append_debug(std::string& out, const TextOutline& v) { json::append_record_debug(out, &v, TEXT_OUTLINE_DESC); }
void append_debug(std::string& out, const Reflection& v) { json::append_record_debug(out, &v, REFLECTION_DESC); }
void append_debug(std::string& out, const TextEffects& v) { json::append_record_debug(out, &v, TEXT_EFFECTS_DESC); }
}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::TextOutline, brivel::doc::TEXT_OUTLINE_DESC)
BRIVEL_JSON_RECORD_IMPL(brivel::doc::Reflection, brivel::doc::REFLECTION_DESC)
BRIVEL_JSON_RECORD_IMPL(brivel::doc::TextEffects, brivel::doc::TEXT_EFFECTS_DESC)
