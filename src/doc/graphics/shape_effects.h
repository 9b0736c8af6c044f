#pragma once
// Shape effects: the outer shadow, the glow and the soft edge of a drawn
// object (ShapeEffects), with the Shadow and Glow records that WordArt text
// effects share.
//
// How it works
// ------------
// The records are plain values that may hold anything as read; drawing and
// storing go through `sanitized`, which replaces a non-finite number by its
// fallback and clamps every other into range. Lengths are points, angles
// degrees from the positive x axis towards the positive y axis (which points
// down the page), transparencies percent (opacity = 1 - transparency / 100).
// All arithmetic is in 32-bit floats.
//
// A fading edge (of a glow, a blurred shadow or a soft edge) is painted as
// bands laid over one another (`effects::bands`), each band a distance from
// the outline and an alpha, chosen so that the bands together reach the
// wanted opacity in equal steps.
//
// JSON: each record is an object (or an array of its values in order);
// every key of Shadow and Glow is always written and a missing one reads as
// the default shadow's or glow's; ShapeEffects writes only its present
// members and reads a missing or null member as absent. A number without a
// JSON form (NaN, infinity) is written as the nearest finite value, so what
// is written always reads back.

#include "json/fwd.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/props/color.h"

namespace brivel::doc {

/// An outer shadow: the silhouette in one colour, moved away from the object.
/// The member defaults are the default shadow.
struct Shadow {
  Rgb color{0, 0, 0};
  /// Percent, 0 opaque.
  float transparency = 60;
  /// Width over which the edge fades, points.
  float blur = 4;
  /// How far the shadow is moved, points.
  float distance = 3;
  /// Direction of the move, degrees (0 right, 90 down).
  float angle = 45;
  /// Turns with the object when it is rotated; kept for the file formats.
  bool rot_with_shape = false;

  /// The shadow of a preset name ("offsetBottomRight", ...; exact, case
  /// included), or nothing for any other name.
  static std::optional<Shadow> preset(std::string_view name);
  /// The displacement (dx, dy) in points, dy growing downwards.
  std::pair<float, float> offset() const;
  /// 1 - transparency / 100, in 0..1.
  float opacity() const;
  /// A copy with every number cleaned into its range.
  Shadow sanitized() const;

  /// Field by field; floats as numbers (NaN unequal to itself, -0 equal to 0).
  friend bool operator==(const Shadow&, const Shadow&) = default;
};

/// A soft halo of one colour around the outline. The member defaults are
/// the default glow.
struct Glow {
  Rgb color{0x15, 0x60, 0x82};
  /// Reach beyond the outline, points.
  float size = 5;
  /// Percent, 0 opaque.
  float transparency = 60;

  float opacity() const;
  Glow sanitized() const;

  friend bool operator==(const Glow&, const Glow&) = default;
};

/// The effects of one drawn object; empty when all three are absent.
struct ShapeEffects {
  std::optional<Shadow> shadow;
  std::optional<Glow> glow;
  /// Radius over which the object's own edge fades inwards, points.
  std::optional<float> soft_edge;

  /// True when no member is present.
  bool is_empty() const;
  /// A cleaned copy; a glow or soft edge left without size is removed.
  ShapeEffects sanitized() const;
  /// How far the painted effects reach beyond the object's box on each side,
  /// points, rounded to hundredths: left, top, right, bottom. Any value may
  /// be passed; it is sanitized first.
  std::array<float, 4> extent() const;

  friend bool operator==(const ShapeEffects&, const ShapeEffects&) = default;
};

namespace effects {

/// One band of a fading edge: its distance from the outline (positive
/// outwards) and the alpha it is painted with.
struct Band {
  float offset = 0;
  float alpha = 0;
  friend bool operator==(const Band&, const Band&) = default;
};

/// The bands of an edge fading from `outer` to `inner` (offsets from the
/// outline, positive outwards) up to opacity `opacity`, ordered from the
/// outer edge inwards; empty when the opacity is not above 0 or not finite.
std::vector<Band> bands(float inner, float outer, float opacity);

/// An angle in degrees brought into 0 <= a < 360; a non-finite one is 45.
float normalize_angle(float degrees);

}  // namespace effects

void append_debug(std::string& out, const Shadow& shadow);
void append_debug(std::string& out, const Glow& glow);
void append_debug(std::string& out, const ShapeEffects& effects);

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::Shadow)
BRIVEL_JSON_DECLARE(brivel::doc::Glow)
BRIVEL_JSON_DECLARE(brivel::doc::ShapeEffects)
