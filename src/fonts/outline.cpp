/*
 * Builds glyph paths with y turned over, finds the tight box of such a path, and merges and
 * searches lists of character ranges. The pen appends one element per call; the box walk replays
 * them in order and carries the current point along, because a curve element does not store its
 * own start. The range functions are separate from paths, and the lookup relies on the order that
 * compacting sets up.
 */
#include "fonts/outline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace brivel::fonts {

void FlipPen::move_to(double x, double y) { m_path.elements.push_back({PathEl::Kind::MoveTo, {{{x, -y}}}}); }
void FlipPen::line_to(double x, double y) { m_path.elements.push_back({PathEl::Kind::LineTo, {{{x, -y}}}}); }
void FlipPen::quad_to(double cx, double cy, double x, double y) {
  m_path.elements.push_back({PathEl::Kind::QuadTo, {{{cx, -cy}, {x, -y}}}});
}
void FlipPen::curve_to(double c1x, double c1y, double c2x, double c2y, double x, double y) {
  m_path.elements.push_back({PathEl::Kind::CurveTo, {{{c1x, -c1y}, {c2x, -c2y}, {x, -y}}}});
}
void FlipPen::close() { m_path.elements.push_back({PathEl::Kind::Close, {}}); }

namespace {

struct Bounds {
  // The box starts inside out, so the first point added sets all four sides.
  double x0 = std::numeric_limits<double>::infinity();
  double y0 = std::numeric_limits<double>::infinity();
  double x1 = -std::numeric_limits<double>::infinity();
  double y1 = -std::numeric_limits<double>::infinity();
  bool any = false;
  void add(PathPoint p) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
    any = true;
  }
};

// The parameters in (0, 1) where a quadratic's derivative along one axis is 0.
void quad_extrema(double p0, double p1, double p2, std::vector<double>& ts) {
  // Half the derivative is (p1 - p0) + t * d. For 0, 10, 0, d is -20 and t is 0.5; when d is 0 the
  // slope is constant and nothing turns.
  const double d = p0 - 2 * p1 + p2;
  if (d != 0) {
    const double t = (p0 - p1) / d;
    if (t > 0 && t < 1) ts.push_back(t);
  }
}

// The same for a cubic: roots of its quadratic derivative.
void cubic_extrema(double p0, double p1, double p2, double p3, std::vector<double>& ts) {
  // The derivative divided by 3 is a * t² + b * t + c, which has the same roots.
  const double a = -p0 + 3 * p1 - 3 * p2 + p3;
  const double b = 2 * (p0 - 2 * p1 + p2);
  const double c = p1 - p0;
  auto push = [&](double t) {
    if (t > 0 && t < 1) ts.push_back(t);
  };
  // A vanishing `a` leaves a linear equation and would spoil the division below: 0, 10, 10, 0
  // gives a = 0, b = -20, c = 10, so t = 0.5.
  if (std::fabs(a) < 1e-12) {
    if (b != 0) push(-c / b);
    return;
  }
  const double disc = b * b - 4 * a * c;
  if (disc < 0) return;
  const double root = std::sqrt(disc);
  push((-b + root) / (2 * a));
  push((-b - root) / (2 * a));
}

PathPoint quad_at(PathPoint p0, PathPoint p1, PathPoint p2, double t) {
  const double u = 1 - t;
  return {u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x, u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y};
}

PathPoint cubic_at(PathPoint p0, PathPoint p1, PathPoint p2, PathPoint p3, double t) {
  const double u = 1 - t;
  const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

}  // namespace

std::optional<PathBox> Outline::bounding_box() const {
  Bounds b;
  PathPoint current{};
  PathPoint start{};
  std::vector<double> ts;
  for (const PathEl& el : elements) {
    switch (el.kind) {
      case PathEl::Kind::MoveTo:
        current = start = el.points[0];
        b.add(current);
        break;
      case PathEl::Kind::LineTo:
        current = el.points[0];
        b.add(current);
        break;
      case PathEl::Kind::QuadTo: {
        ts.clear();
        quad_extrema(current.x, el.points[0].x, el.points[1].x, ts);
        quad_extrema(current.y, el.points[0].y, el.points[1].y, ts);
        // Parameters from both axes share one list: each yields a point on the curve, so it cannot
        // widen the box wrongly. `current` must still be the curve's start here.
        for (double t : ts) b.add(quad_at(current, el.points[0], el.points[1], t));
        current = el.points[1];
        b.add(current);
        break;
      }
      case PathEl::Kind::CurveTo: {
        ts.clear();
        cubic_extrema(current.x, el.points[0].x, el.points[1].x, el.points[2].x, ts);
        cubic_extrema(current.y, el.points[0].y, el.points[1].y, el.points[2].y, ts);
        for (double t : ts) b.add(cubic_at(current, el.points[0], el.points[1], el.points[2], t));
        current = el.points[2];
        b.add(current);
        break;
      }
      case PathEl::Kind::Close:
        // A segment that follows without a move-to starts from here.
        current = start;
        break;
    }
  }
  if (!b.any) return std::nullopt;
  return PathBox{b.x0, b.y0, b.x1, b.y1};
}

namespace coverage_ranges {

void compact(std::vector<Range>& ranges) {
  // Once sorted by first value, a range can only meet the last one kept.
  std::sort(ranges.begin(), ranges.end());
  std::vector<Range> out;
  out.reserve(ranges.size());
  for (const Range& r : ranges) {
    if (!out.empty()) {
      Range& last = out.back();
      // The 1 joins neighbours, so (1, 3) and (4, 6) become (1, 6); at the maximum it would wrap
      // to 0.
      const uint32_t reach = last.second == UINT32_MAX ? UINT32_MAX : last.second + 1;
      if (r.first <= reach) {
        // A range may end inside the previous one: (1, 9) then (2, 3) stays (1, 9).
        last.second = std::max(last.second, r.second);
        continue;
      }
    }
    out.push_back(r);
  }
  ranges = std::move(out);
}

}  // namespace coverage_ranges

bool ranges_hold(const std::vector<coverage_ranges::Range>& ranges, uint32_t c) {
  // Finds the first range ending at or after `c`, which needs sorted, disjoint ranges. With (1, 3)
  // and (8, 9), 5 lands on (8, 9) and fails the start test.
  const auto it = std::lower_bound(ranges.begin(), ranges.end(), c,
                                   [](const coverage_ranges::Range& r, uint32_t v) { return r.second < v; });
  return it != ranges.end() && it->first <= c;
}

}  // namespace brivel::fonts
