#pragma once
// Wrap contours: the outline a tightly wrapped floating object blocks.
//
// How this works. An object that wraps tightly or through gets an outline in
// the unit square of its box: its edited wrap polygon, its shape's outline,
// or the opaque area of its picture traced from the alpha channel (cached
// per picture buffer and crop in the layout cache). `wrap_area` places the
// outline on the page (flipped and turned with the object) as a `Contour`
// whose points are relative to the wrap rectangle; line breaking then asks
// `Contour::occupied` which x intervals a line's band may not use, so lines
// come closer to the object than its rectangle. Objects without a usable
// outline wrap by their turned bounding box.

#include "layout/page/layout_cache.h"
#include "layout/page/page_builder.h"

#include "doc/object/float.h"
#include "doc/object/wrap.h"
#include "geom/geom.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace brivel::layout {

/// The most points a contour keeps.
inline constexpr size_t MAX_CONTOUR_POINTS = 1024;
/// Wrap distances are clamped to 0..1584 points (22 inches).
inline constexpr float MAX_WRAP_DIST = 1584;

struct Contour {
  /// The polygon, closed implicitly, relative to the wrap rectangle's
  /// top-left corner; its bounding box begins at (dist, dist_top).
  std::vector<std::pair<float, float>> points;
  /// Equal for contours of equal points, distances and `through`.
  uint64_t id = 0;
  float dist = 0;
  float dist_top = 0;
  float dist_bottom = 0;
  /// Text may use the gaps between separate parts of the outline.
  bool through = false;

  struct Placed;
  /// The contour of page points moved to its bounding box, with the wrap
  /// rectangle's offset and size; nothing with fewer than 3 finite points.
  static std::optional<Placed> make(std::span<const std::pair<float, float>> points, float dist, float dist_top,
                                    float dist_bottom, bool through);
  /// The contour of these points as they are, with its fingerprint.
  static Contour with_id(std::vector<std::pair<float, float>> points, float dist, float dist_top, float dist_bottom,
                         bool through);

  /// The x intervals (sorted, disjoint) the band top..bottom may not use,
  /// in the contour's frame.
  std::vector<std::pair<float, float>> occupied(float top, float bottom) const;
  /// The contour mirrored in a frame `width` wide.
  Contour mirrored(float width) const;
  /// "Contour#" and the id in lower-case hexadecimal.
  std::string debug() const;

  friend bool operator==(const Contour&, const Contour&) = default;
};

struct Contour::Placed {
  std::pair<float, float> offset;
  std::pair<float, float> size;
  Contour contour;
};

/// A wrap distance clamped to 0..1584, a non-finite one 0.
float clamp_dist(float d);

/// The rotation of a float in degrees, normalised to [0, 360) (0 when not finite).
float normal_rot(float rot);

/// An outline placed on the page in `rect`, flipped and turned as the float says.
std::optional<Contour::Placed> contour_area(const geom::Rect& rect, const doc::Float& placement,
                                            std::span<const doc::wrap::UnitPoint> outline);

/// The wrap area of a float in `rect` with an optional outline; none for
/// inline, behind-text and in-front-of-text objects.
std::optional<page::WrapArea> wrap_area(const geom::Rect& rect, const doc::Float& placement,
                                        const std::optional<std::vector<doc::wrap::UnitPoint>>& outline);

/// The outline of a floating object that wraps tightly or through: its
/// edited polygon, its shape's outline or its picture's traced opaque area.
std::optional<std::vector<doc::wrap::UnitPoint>> wrap_outline(const doc::InlineObject& object,
                                                              const doc::Document& document,
                                                              page::LayoutCache& cache);

/// The traced outline of picture `media` (cached in `cache` by name, crop
/// and the very byte buffer).
std::optional<std::vector<doc::wrap::UnitPoint>> picture_outline(const std::string& media,
                                                                 const std::array<float, 4>& crop,
                                                                 const doc::Document& document,
                                                                 page::LayoutCache& cache);

/// The largest of `start` and the bottoms of the areas beside (left, right)
/// that begin at or above y + 0.01 and end below y.
float below(std::span<const page::WrapArea> areas, float y, float left, float right, float start);

}  // namespace brivel::layout
