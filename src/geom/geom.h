#pragma once
// brivel::geom: small geometry shared by the model, layout, renderers and
// commands.
//
// Single-precision floats in points (1/72 inch), x rightwards, y downwards,
// angles in degrees. Nothing here fails: non-finite values are replaced as
// each operation says. No tolerance is used anywhere: 0.001 degrees is a turn.

#include "json/fwd.h"
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace brivel::geom {

/// The angle in [0, 360); a non-finite angle gives 0, and a negative angle
/// that would round up to 360 gives 0.
float normalize_degrees(float degrees);

struct Point {
  float x = 0;
  float y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  float w = 0;
  float h = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

/// An axis-aligned rectangle: top-left corner (x, y), width w, height h.
struct Rect {
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;

  /// Grown by d on every side (a negative d shrinks); width and height never
  /// go below 0; a non-finite result becomes 0.
  Rect expand(float d) const;

  friend bool operator==(const Rect&, const Rect&) = default;
};

/// How a box is turned about its centre and mirrored. A stored angle outside
/// [0, 360) behaves as its normalised value.
struct Spin {
  float degrees = 0;
  bool flip_h = false;  // mirrored left to right
  bool flip_v = false;  // mirrored top to bottom

  /// Makes a spin with its angle normalised.
  static Spin make(float degrees, bool flip_h, bool flip_v);

  /// True when it neither turns (normalised angle exactly 0) nor mirrors.
  bool is_identity() const;
  /// The point (x, y) mirrored about the centre (cx, cy), then turned by the
  /// angle (clockwise on the page for a positive angle).
  Point apply(float cx, float cy, float x, float y) const;
  /// The inverse of apply for the same centre.
  Point unapply(float cx, float cy, float x, float y) const;
  /// Width and height of the bounds of a w × h box turned by the angle
  /// (absolute values; non-finite sizes count as 0; flips play no role).
  Size extent(float w, float h) const;
  /// The axis-aligned bounds of the turned rectangle, about its centre.
  Rect bounds(const Rect& r) const;
  /// [a, b, c, d, e, f] of x' = a·x + c·y + e, y' = b·x + d·y + f, mapping
  /// as apply does about (cx, cy) (a non-finite centre coordinate counts as 0).
  std::array<float, 6> matrix(float cx, float cy) const;
  /// This spin (of a box) combined with the spin of its container.
  Spin within(const Spin& outer) const;

  friend bool operator==(const Spin&, const Spin&) = default;
};

/// The unit in which the user interface shows lengths.
enum class Unit : uint8_t { Inches, Centimeters, Millimeters, Points, Picas };

/// The JSON names of the units, in enumeration order.
inline constexpr std::array<std::string_view, 5> UNIT_NAMES = {
    "inches", "centimeters", "millimeters", "points", "picas"};

constexpr std::string_view unit_name(Unit u) { return UNIT_NAMES[static_cast<size_t>(u)]; }

/// The unit with this exact JSON name (case matters).
constexpr std::optional<Unit> unit_from_name(std::string_view name) {
  for (size_t i = 0; i < UNIT_NAMES.size(); ++i)
    if (UNIT_NAMES[i] == name) return static_cast<Unit>(i);
  return std::nullopt;
}

}  // namespace brivel::geom

// JSON: the unit's name; read from the name or {"name": null}.
BRIVEL_JSON_DECLARE(brivel::geom::Unit)
