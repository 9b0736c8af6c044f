#pragma once
// brivel::doc::wrap: wrap polygons and picture outlines.
//
// Wrap space: integer points in which 0 to 21600 spans the object's width (x,
// rightwards) and height (y, downwards); points may lie from -86400 to 86400.
// Unit coordinates: floats in which 0 to 1 spans width and height.
//
// The JSON form of WrapPolygon ({"edited", "points"}, also positional) belongs
// to the record codec and is not here yet. A Float holds its polygon shared
// (Arc<WrapPolygon>); the values here are plain.

#include "json/fwd.h"
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace brivel::doc::wrap {

inline constexpr int32_t WRAP_SPAN = 21600;      // wrap-space units across the object
inline constexpr int32_t WRAP_LIMIT = 86400;     // coordinate bound of built polygons
inline constexpr size_t MAX_POLYGON_POINTS = 1024;
inline constexpr uint32_t MAX_GRID = 1024;       // alpha_outline cells per side
inline constexpr size_t MAX_OUTLINE_POINTS = 64; // corners of an alpha outline

/// An integer point (wrap space or grid). Orders by x, then y.
struct Point {
  int32_t x = 0;
  int32_t y = 0;
  friend auto operator<=>(const Point&, const Point&) = default;
};

/// A point in unit coordinates.
struct UnitPoint {
  float x = 0;
  float y = 0;
  friend bool operator==(const UnitPoint&, const UnitPoint&) = default;
};

/// The stored wrap outline of a floating object.
struct WrapPolygon {
  bool edited = false;        // passed through reading and writing unchanged
  std::vector<Point> points;  // 3 to 1024 when built here; any when read

  /// Makes a polygon from the first 1024 pairs, each coordinate
  /// clamped into ±86400; none with fewer than 3 points.
  static std::optional<WrapPolygon> make(std::span<const std::pair<int64_t, int64_t>> pairs, bool edited);
  /// Non-finite pairs dropped, the rest scaled by 21600 and rounded (halves
  /// away from zero), then as make().
  static std::optional<WrapPolygon> from_unit(std::span<const UnitPoint> unit, bool edited);
  /// The first 1024 points in unit coordinates.
  std::vector<UnitPoint> unit() const;

  friend bool operator==(const WrapPolygon&, const WrapPolygon&) = default;
};

/// The convex hull (monotone chain), starting at the smallest point and
/// turning strictly positively; collinear and interior points dropped,
/// duplicates removed. Fewer than 2 points come back unchanged.
std::vector<Point> convex_hull(std::vector<Point> points);

/// Removes the point spanning the smallest triangle with its neighbours (the
/// lowest index among equals) until at most max(target, 3) points remain.
std::vector<Point> simplify_convex(std::vector<Point> points, size_t target);

/// Answers whether the grid cell (column, row) is covered by the object.
using OpacityTest = std::function<bool(uint32_t column, uint32_t row)>;

/// The convex outline, in unit coordinates and at most 64 corners, of the
/// opaque cells of a columns × rows grid (each count clamped into 1..1024).
/// None when no cell is opaque, when every row is opaque from edge to edge
/// (the rectangle serves), or when fewer than 3 corners remain.
std::optional<std::vector<UnitPoint>> alpha_outline(uint32_t columns, uint32_t rows, const OpacityTest& opaque);

}  // namespace brivel::doc::wrap

BRIVEL_JSON_DECLARE(brivel::doc::wrap::Point)
BRIVEL_JSON_DECLARE(brivel::doc::wrap::WrapPolygon)
