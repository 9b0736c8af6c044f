/*
 * Builds and converts wrap polygons, derives a convex outline from a grid of opaque cells, and
 * gives points and polygons their JSON form. Floats pass through from_unit into make, which sets
 * the limits; unit goes the other way. alpha_outline collects cell corners row by row, then runs
 * convex_hull, simplify_convex and a scaling by the grid size in that order. Both hull steps rest
 * on the same cross product, one on its sign and the other on its size.
 */
#include "doc/object/wrap.h"

#include "json/codec.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brivel::doc::wrap {

namespace {

// (b - a) × (p - a) in 64-bit integers. Wrapping arithmetic: coordinates of
// 32 bits cannot overflow the differences, and products stay defined.
int64_t cross(const Point& a, const Point& b, const Point& p) {
  // The result is twice the signed area of the triangle a, b, p: (0,0), (2,0), (2,3) give 2 * 3 -
  // 0 * 2 = 6. Points in one line give 0.
  const auto bx = static_cast<uint64_t>(int64_t{b.x} - a.x);
  const auto by = static_cast<uint64_t>(int64_t{b.y} - a.y);
  const auto px = static_cast<uint64_t>(int64_t{p.x} - a.x);
  const auto py = static_cast<uint64_t>(int64_t{p.y} - a.y);
  return static_cast<int64_t>(bx * py - by * px);
}

// Negates in unsigned arithmetic because the smallest int64 has no positive counterpart in int64.
uint64_t magnitude(int64_t v) {
  return v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

// A float rounded half away from zero, saturated into int64 (as Rust's `as`).
int64_t round_saturating(float v) {
  const float r = std::round(v);
  // The bound is 2^63, which a float holds exactly, unlike the largest int64. A NaN would pass
  // both tests and reach the cast, so callers must keep it out; from_unit does, and a product that
  // overflows to infinity still saturates.
  if (r >= 9223372036854775808.0f) return std::numeric_limits<int64_t>::max();
  if (r < -9223372036854775808.0f) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

}  // namespace

std::optional<WrapPolygon> WrapPolygon::make(std::span<const std::pair<int64_t, int64_t>> pairs, bool edited) {
  const size_t n = std::min(pairs.size(), MAX_POLYGON_POINTS);
  if (n < 3) return std::nullopt;
  WrapPolygon poly{edited, {}};
  poly.points.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    // Clamps while still in 64 bits, since narrowing first could turn a huge value into a small
    // one; 100000 becomes 86400.
    auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -WRAP_LIMIT, WRAP_LIMIT)); };
    poly.points.push_back(Point{clamp(pairs[i].first), clamp(pairs[i].second)});
  }
  return poly;
}

std::optional<WrapPolygon> WrapPolygon::from_unit(std::span<const UnitPoint> unit, bool edited) {
  std::vector<std::pair<int64_t, int64_t>> pairs;
  pairs.reserve(std::min(unit.size(), MAX_POLYGON_POINTS));
  const auto span = static_cast<float>(WRAP_SPAN);
  for (const UnitPoint& u : unit) {
    if (pairs.size() == MAX_POLYGON_POINTS) break;  // make() keeps no more
    // Dropped points do not count towards the limit, but they may leave fewer than three, and then
    // make returns none.
    if (!std::isfinite(u.x) || !std::isfinite(u.y)) continue;
    pairs.emplace_back(round_saturating(u.x * span), round_saturating(u.y * span));
  }
  return make(pairs, edited);
}

std::vector<UnitPoint> WrapPolygon::unit() const {
  // Capped here as well, because a polygon filled by reading or by hand has not been through make.
  const size_t n = std::min(points.size(), MAX_POLYGON_POINTS);
  const auto span = static_cast<float>(WRAP_SPAN);
  std::vector<UnitPoint> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i)
    out.push_back(UnitPoint{static_cast<float>(points[i].x) / span, static_cast<float>(points[i].y) / span});
  return out;
}

std::vector<Point> convex_hull(std::vector<Point> points) {
  if (points.size() < 2) return points;
  // The chains need the points in order, and std::unique removes only neighbouring duplicates.
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  if (points.size() <= 2) return points;

  std::vector<Point> chain;
  chain.reserve(points.size() * 2);
  // First pass, from the smallest point to the largest. A zero cross product pops too, so of
  // (0,0), (1,0), (2,0) the middle point goes.
  for (const Point& p : points) {
    while (chain.size() >= 2 && cross(chain[chain.size() - 2], chain.back(), p) <= 0) chain.pop_back();
    chain.push_back(p);
  }
  // The largest point comes off because the backward pass pushes it again first. From then on t
  // keeps that pass from popping points of the first chain.
  chain.pop_back();
  const size_t t = chain.size();
  for (auto it = points.rbegin(); it != points.rend(); ++it) {
    while (chain.size() >= t + 2 && cross(chain[chain.size() - 2], chain.back(), *it) <= 0) chain.pop_back();
    chain.push_back(*it);
  }
  // The backward pass ends on the smallest point, which already opens the chain.
  chain.pop_back();
  return chain;
}

std::vector<Point> simplify_convex(std::vector<Point> points, size_t target) {
  const size_t limit = std::max<size_t>(target, 3);
  while (points.size() > limit) {
    const size_t n = points.size();
    size_t best = 0;
    uint64_t best_mag = std::numeric_limits<uint64_t>::max();
    for (size_t i = 0; i < n; ++i) {
      const Point& prev = points[(i + n - 1) % n];
      const Point& next = points[(i + 1) % n];
      // Measured afresh in each round, since a removal gives two points new neighbours. The strict
      // comparison below keeps the lowest index on a tie.
      const uint64_t m = magnitude(cross(prev, next, points[i]));
      if (m < best_mag) {
        best_mag = m;
        best = i;
      }
    }
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(best));
  }
  return points;
}

std::optional<std::vector<UnitPoint>> alpha_outline(uint32_t columns, uint32_t rows, const OpacityTest& opaque) {
  // At least one column and one row keep columns - 1 from wrapping and the final divisions from
  // having a zero divisor.
  columns = std::clamp<uint32_t>(columns, 1, MAX_GRID);
  rows = std::clamp<uint32_t>(rows, 1, MAX_GRID);

  std::vector<Point> grid;
  bool full = true;  // every row opaque from edge to edge
  for (uint32_t r = 0; r < rows; ++r) {
    uint32_t left = 0;
    while (left < columns && !opaque(left, r)) ++left;
    if (left == columns) {
      full = false;
      continue;
    }
    uint32_t right = left;
    // Stops short of left, which is known to be opaque and is the answer if nothing further right
    // is. Gaps between the two do not matter to a convex hull.
    for (uint32_t c = columns - 1; c > left; --c) {
      if (opaque(c, r)) {
        right = c;
        break;
      }
    }
    if (left != 0 || right != columns - 1) full = false;
    const auto l = static_cast<int32_t>(left);
    // One past the last cell, to reach its far edge: columns 1 to 2 opaque in row 2 give the
    // corners (1,2), (1,3), (3,2) and (3,3).
    const auto rr = static_cast<int32_t>(right) + 1;
    const auto y = static_cast<int32_t>(r);
    grid.insert(grid.end(), {Point{l, y}, Point{l, y + 1}, Point{rr, y}, Point{rr, y + 1}});
  }
  if (grid.empty() || full) return std::nullopt;

  const std::vector<Point> hull = simplify_convex(convex_hull(std::move(grid)), MAX_OUTLINE_POINTS);
  if (hull.size() < 3) return std::nullopt;
  const auto cw = static_cast<float>(columns);
  const auto rh = static_cast<float>(rows);
  std::vector<UnitPoint> out;
  out.reserve(hull.size());
  for (const Point& p : hull) out.push_back(UnitPoint{static_cast<float>(p.x) / cw, static_cast<float>(p.y) / rh});
  return out;
}

}  // namespace brivel::doc::wrap

// A point is the pair [x, y] of signed 32-bit integers.
void brivel::json::Codec<brivel::doc::wrap::Point>::write(Writer& w, const doc::wrap::Point& p) {
  w.begin_array();
  w.i64(p.x);
  w.i64(p.y);
  w.end_array();
}

brivel::json::Value brivel::json::Codec<brivel::doc::wrap::Point>::to_value(const doc::wrap::Point& p) {
  return Value::array({Value(p.x), Value(p.y)});
}

brivel::json::Result<void> brivel::json::Codec<brivel::doc::wrap::Point>::read(De& de, doc::wrap::Point& out) {
  return read_fixed_seq(de, 2, "a tuple of size 2",
                        [&](size_t k, De& d) { return Codec<int32_t>::read(d, k == 0 ? out.x : out.y); });
}

namespace brivel::doc::wrap {
namespace {
// The table order is also the element order of the positional form.
const json::FieldDesc WRAP_POLYGON_FIELDS[] = {
    json::field<&WrapPolygon::edited>("edited", json::FIELD_DEFAULT),
    json::field<&WrapPolygon::points>("points", json::FIELD_DEFAULT),
};
}  // namespace
const json::RecordDesc WRAP_POLYGON_DESC{"struct WrapPolygon", "struct WrapPolygon with 2 elements",
                                         WRAP_POLYGON_FIELDS};
}  // namespace brivel::doc::wrap

BRIVEL_JSON_RECORD_IMPL(brivel::doc::wrap::WrapPolygon, brivel::doc::wrap::WRAP_POLYGON_DESC)
