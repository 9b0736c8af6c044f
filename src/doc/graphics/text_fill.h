#pragma once
// TextFill: the paint of the glyph interiors of WordArt text: none, one
// solid colour, or a linear gradient through colour stops.
//
// A fill may hold anything as read; `sanitized` makes it safe to lay out and
// store (finite transparencies and positions in 0..100, at most ten stops
// sorted by position, an angle in 0..360).
//
// JSON: an object tagged by "type" ("none", "solid", "gradient") with the
// form's fields beside the tag; every key is always written. A solid fill
// needs "color", a gradient "stops", a stop "pos" and "color"; the rest
// default to 0.

#include "json/fwd.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "doc/props/color.h"

namespace brivel::doc {

/// One colour stop of a gradient.
struct GradStop {
  /// Position along the gradient, percent (0 start, 100 end).
  float pos = 0;
  Rgb color;
  /// Percent, 0 opaque.
  float transparency = 0;

  friend bool operator==(const GradStop&, const GradStop&) = default;
};

struct TextFill {
  /// The interior is explicitly not painted.
  struct None {
    friend bool operator==(const None&, const None&) = default;
  };
  struct Solid {
    Rgb color;
    float transparency = 0;
    friend bool operator==(const Solid&, const Solid&) = default;
  };
  struct Gradient {
    /// In the order they are painted.
    std::vector<GradStop> stops;
    /// Degrees.
    float angle = 0;
    friend bool operator==(const Gradient&, const Gradient&) = default;
  };

  /// Forms in declaration order: none, solid, gradient.
  std::variant<None, Solid, Gradient> value;

  static TextFill none() { return TextFill{None{}}; }
  static TextFill solid(Rgb color, float transparency = 0) { return TextFill{Solid{color, transparency}}; }
  static TextFill gradient(std::vector<GradStop> stops, float angle) {
    return TextFill{Gradient{std::move(stops), angle}};
  }

  /// A cleaned copy, or nothing for a gradient without stops. A gradient
  /// keeps its first ten stops as given, then sorts them by position.
  std::optional<TextFill> sanitized() const;
  /// The one colour that stands for the fill: a solid fill's colour, the
  /// middle stop of a gradient (index n / 2 of the list as it stands);
  /// nothing for none or a gradient without stops.
  std::optional<Rgb> main_color() const;

  /// The same form with equal fields; floats as numbers.
  friend bool operator==(const TextFill&, const TextFill&) = default;
};

void append_debug(std::string& out, const GradStop& stop);
void append_debug(std::string& out, const TextFill& fill);

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::GradStop)
BRIVEL_JSON_DECLARE(brivel::doc::TextFill)
