#pragma once
// TextEffects: the WordArt effects a run of text can carry: a fill of the
// glyph interiors, an outline along their edges, an outer shadow, a glow and
// a reflection, each optional. Also the named WordArt styles
// (`wordart::art_style`) and the default theme colours they fall back on.
//
// The records hold anything as read; `sanitized` cleans every number into
// its range (a non-finite one takes its fallback), drops a glow without
// size and a gradient fill without stops. Overlay replaces whole parts:
// an overlaid outline brings its own colour, width and transparency.
//
// JSON: {"fill", "outline", "shadow", "glow", "reflection"}, each written
// only when present and read as absent when missing or null; an outline
// writes all three keys (an absent colour as null), a reflection all four.
// Numbers without a JSON form are written as the nearest finite value, so
// what is written always reads back.

#include "json/fwd.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "doc/graphics/shape_effects.h"
#include "doc/graphics/text_fill.h"
#include "doc/props/color.h"

namespace brivel::doc {

/// A line along the glyph outlines. The member defaults are what reading
/// gives for missing keys.
struct TextOutline {
  /// Absent: the line has no colour of its own and is not painted.
  std::optional<Rgb> color;
  /// Points.
  float width = 0.75f;
  /// Percent, 0 opaque.
  float transparency = 0;

  friend bool operator==(const TextOutline&, const TextOutline&) = default;
};

/// A mirror image of the text below it that fades out. The member defaults
/// are what reading gives for missing keys.
struct Reflection {
  /// Percent, next to the text.
  float transparency = 50;
  /// Percent of the text's height over which the reflection fades out.
  float size = 50;
  /// Gap between text and reflection, points.
  float distance = 0;
  /// Blur radius, points.
  float blur = 0.5f;

  friend bool operator==(const Reflection&, const Reflection&) = default;
};

struct TextEffects {
  std::optional<TextFill> fill;
  std::optional<TextOutline> outline;
  std::optional<Shadow> shadow;
  std::optional<Glow> glow;
  std::optional<Reflection> reflection;

  /// The record with no part set.
  static TextEffects empty() { return {}; }

  /// Each part that `other` has replaces the same part here, whole; parts
  /// that `other` lacks stay as they were.
  void overlay(const TextEffects& other);
  /// True when all five parts are absent.
  bool is_empty() const;
  /// A cleaned copy: every number in range; a glow without size and a
  /// gradient fill without stops are dropped.
  TextEffects sanitized() const;

  /// Part by part; floats as numbers (NaN unequal to itself, -0 equal to 0).
  friend bool operator==(const TextEffects&, const TextEffects&) = default;
};

namespace wordart {

/// The value when finite, raised to `low` and lowered to `high`; the
/// fallback when not finite. Requires low <= high.
float clamp(float value, float low, float high, float fallback);

/// The default theme colours by slot: dark 1, light 1, dark 2, light 2,
/// accents 1 to 6, hyperlink, followed hyperlink.
constexpr std::array<Rgb, 12> DEFAULT_THEME_COLORS = {
    Rgb{0x00, 0x00, 0x00}, Rgb{0xFF, 0xFF, 0xFF}, Rgb{0x0E, 0x28, 0x41}, Rgb{0xE8, 0xE8, 0xE8},
    Rgb{0x15, 0x60, 0x82}, Rgb{0xE9, 0x71, 0x32}, Rgb{0x19, 0x6B, 0x24}, Rgb{0x0F, 0x9E, 0xD5},
    Rgb{0xA0, 0x2B, 0x93}, Rgb{0x4E, 0xA7, 0x2E}, Rgb{0x46, 0x78, 0x86}, Rgb{0x96, 0x60, 0x7D},
};

/// The names of the WordArt styles, in the order they are listed.
constexpr std::array<std::string_view, 8> ART_STYLE_NAMES = {
    "solid", "outlined", "hollow", "gradient", "shadowed", "glowing", "reflected", "sunset",
};

/// The effects of a named WordArt style (exact name, case included), with
/// the colours of the given theme (by slot; a slot the list lacks takes the
/// default theme colour); nothing for an unknown name.
std::optional<TextEffects> art_style(std::string_view name, std::span<const Rgb> theme);

}  // namespace wordart

void append_debug(std::string& out, const TextOutline& outline);
void append_debug(std::string& out, const Reflection& reflection);
void append_debug(std::string& out, const TextEffects& effects);

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::TextOutline)
BRIVEL_JSON_DECLARE(brivel::doc::Reflection)
BRIVEL_JSON_DECLARE(brivel::doc::TextEffects)
