/*
 * Sorts one stroke into a line, ellipse, rectangle or polygon by running tests in a fixed order
 * and returning the first that fits. recognise filters the points and measures box, path and
 * end-to-end chord once; the later tests share those figures and scale their tolerances by them,
 * so large and small strokes are judged alike. rdp and merge_corners produce the corner list,
 * which hugs_outline must confirm against the filtered points before upright separates
 * four-cornered rectangles from polygons. No state outlives a call.
 */
#include "engine/cmd/ink_shape/ink_shape.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace brivel::engine::cmd::ink_shape {
namespace {

// Every figure below is a 32-bit float, and so is the arithmetic.
constexpr size_t MAX_POINTS = 5000;
// Points at or beyond this magnitude are dropped, so two kept points differ by less than 2000000
// per axis and a squared distance stays below 8e12, far inside float range.
constexpr float COORD_LIMIT = 1000000.0F;
constexpr float LEAST_EXTENT = 6.0F;
constexpr float CHORD_SHARE = 0.85F;
constexpr float LINE_TOLERANCE = 0.06F;
// Takes over from the 6% share for chords under 25, where the share would fall below 1.5.
constexpr float LINE_TOLERANCE_FLOOR = 1.5F;
constexpr float CLOSED_PATH = 2.0F;
constexpr float CLOSED_GAP = 0.2F;
constexpr float SIDE_SHARE = 0.2F;
constexpr float ELLIPSE_ERROR = 0.06F;
constexpr float ROUNDISH_ERROR = 0.1F;
constexpr float SNAP = 0.12F;
constexpr float SIMPLIFY = 0.05F;
constexpr float MERGE_ANGLE = 30.0F;
constexpr float SHORT_EDGE = 0.1F;
constexpr float OUTLINE_TOLERANCE = 0.08F;
constexpr size_t MOST_CORNERS = 8;
constexpr float FLAT = 15.0F;
constexpr float STEEP_FROM = 75.0F;
constexpr float STEEP_TO = 105.0F;
constexpr float FLAT_AGAIN = 165.0F;
constexpr float DEGREES = 57.29578F;

float distance(const InkPoint& a, const InkPoint& b) {
  const float dx = b[0] - a[0];
  const float dy = b[1] - a[1];
  return std::sqrt(dx * dx + dy * dy);
}

// From p to the segment a–b, the projection clamped onto the segment.
float to_segment(const InkPoint& p, const InkPoint& a, const InkPoint& b) {
  const float dx = b[0] - a[0];
  const float dy = b[1] - a[1];
  const float len2 = dx * dx + dy * dy;
  // With both ends equal there is no direction to project on, and the division below would be by
  // zero.
  if (len2 == 0) return distance(p, a);
  const float t = std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len2, 0.0F, 1.0F);
  return distance(p, InkPoint{a[0] + t * dx, a[1] + t * dy});
}

InkBox box_of(std::span<const InkPoint> points) {
  if (points.empty()) return {};
  float x0 = points[0][0];
  float y0 = points[0][1];
  float x1 = x0;
  float y1 = y0;
  for (const InkPoint& p : points) {
    x0 = std::min(x0, p[0]);
    y0 = std::min(y0, p[1]);
    x1 = std::max(x1, p[0]);
    y1 = std::max(y1, p[1]);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// The ellipse in the box, or the circle of the sides' mean size centred in
// it when the sides differ by at most `snap_base`·0.12.
InkShape ellipse_in(const InkBox& b, float snap_base) {
  // recognise passes the longer side as the base. A 100 by 90 box at (0, 0) differs by 10, within
  // 12, and becomes a circle of size 95 at (2.5, -2.5), so it overhangs the shorter side.
  if (std::abs(b.w - b.h) <= SNAP * snap_base) {
    const float s = (b.w + b.h) / 2;
    return InkShape{InkShape::Ellipse{{b.x + (b.w - s) / 2, b.y + (b.h - s) / 2, s, s}}};
  }
  return InkShape{InkShape::Ellipse{b}};
}

// The angle in degrees between the edges into and out of corner i.
float turning(const std::vector<InkPoint>& c, size_t i) {
  const size_t n = c.size();
  // Adding n before subtracting keeps the unsigned index from wrapping at corner 0.
  const InkPoint& prev = c[(i + n - 1) % n];
  const InkPoint& next = c[(i + 1) % n];
  const float ax = c[i][0] - prev[0];
  const float ay = c[i][1] - prev[1];
  const float bx = next[0] - c[i][0];
  const float by = next[1] - c[i][1];
  const float la = std::sqrt(ax * ax + ay * ay);
  const float lb = std::sqrt(bx * bx + by * by);
  // A zero-length edge has no direction; answering 0 makes merge_corners treat the corner as flat
  // and remove it.
  if (la == 0 || lb == 0) return 0;
  // Rounding can push the quotient slightly past 1, where acos gives NaN. Going straight on yields
  // 0 degrees, a square corner 90, doubling back 180.
  const float cosine = std::clamp((ax * bx + ay * by) / (la * lb), -1.0F, 1.0F);
  return std::acos(cosine) * DEGREES;
}

// Removes corners that turn too little or sit too close to a neighbour,
// one per pass, while at least four remain.
void merge_corners(std::vector<InkPoint>& corners, float diagonal) {
  // Each pass either erases one corner or returns, so the loop ends. Angles are recomputed every
  // time because an erased corner changes the turn at both its neighbours.
  while (corners.size() >= 4) {
    const size_t n = corners.size();
    std::vector<float> angles(n);
    for (size_t i = 0; i < n; ++i) angles[i] = turning(corners, i);
    size_t flattest = 0;
    for (size_t i = 1; i < n; ++i) {
      if (angles[i] < angles[flattest]) flattest = i;
    }
    if (angles[flattest] < MERGE_ANGLE) {
      corners.erase(corners.begin() + static_cast<std::ptrdiff_t>(flattest));
      continue;
    }
    // Reached only when every corner turns at least 30 degrees. Of the first short edge's two ends
    // the one turning less goes, the second on a tie.
    std::optional<size_t> gone;
    for (size_t i = 0; i < n; ++i) {
      const size_t j = (i + 1) % n;
      if (distance(corners[i], corners[j]) < SHORT_EDGE * diagonal) {
        gone = angles[i] < angles[j] ? i : j;
        break;
      }
    }
    if (!gone) return;
    corners.erase(corners.begin() + static_cast<std::ptrdiff_t>(*gone));
  }
}

// Every point lies within `tolerance` of the closed outline of the corners.
bool hugs_outline(std::span<const InkPoint> points, const std::vector<InkPoint>& corners, float tolerance) {
  // The check runs one way: points must lie near the outline, but a side that no point comes near
  // is not noticed.
  const size_t n = corners.size();
  for (const InkPoint& p : points) {
    bool near = false;
    for (size_t i = 0; i < n && !near; ++i) near = to_segment(p, corners[i], corners[(i + 1) % n]) <= tolerance;
    if (!near) return false;
  }
  return true;
}

}  // namespace

std::string_view InkShape::name() const {
  struct Namer {
    std::string_view operator()(const Line&) const { return "line"; }
    // Exact float equality works here because snapping in recognise writes one value into both
    // sides.
    std::string_view operator()(const Rectangle& r) const { return r.box.w == r.box.h ? "square" : "rectangle"; }
    std::string_view operator()(const Ellipse& e) const { return e.box.w == e.box.h ? "circle" : "ellipse"; }
    std::string_view operator()(const Polygon& p) const { return p.corners.size() == 3 ? "triangle" : "polygon"; }
  };
  return std::visit(Namer{}, value);
}

InkBox InkShape::bounds() const {
  struct Bounder {
    InkBox operator()(const Line& l) const {
      const float x = std::min(l.from[0], l.to[0]);
      const float y = std::min(l.from[1], l.to[1]);
      return {x, y, std::max(l.from[0], l.to[0]) - x, std::max(l.from[1], l.to[1]) - y};
    }
    InkBox operator()(const Rectangle& r) const { return r.box; }
    InkBox operator()(const Ellipse& e) const { return e.box; }
    InkBox operator()(const Polygon& p) const { return box_of(p.corners); }
  };
  return std::visit(Bounder{}, value);
}

std::vector<InkPoint> rdp(std::span<const InkPoint> points, float tolerance) {
  const size_t n = points.size();
  if (n <= 2) return {points.begin(), points.end()};
  std::vector<bool> keep(n, false);
  keep[0] = true;
  keep[n - 1] = true;
  std::vector<std::pair<size_t, size_t>> spans{{0, n - 1}};
  while (!spans.empty()) {
    const auto [s, e] = spans.back();
    spans.pop_back();
    // Neighbouring indices have no point between them to judge.
    if (e < s + 2) continue;
    size_t far = s;
    // Starts below any distance, so the first inner point is always taken, even one lying exactly
    // on the segment.
    float most = -1;
    for (size_t i = s + 1; i < e; ++i) {
      const float d = to_segment(points[i], points[s], points[e]);
      if (d > most) {
        most = d;
        far = i;
      }
    }
    // When the farthest inner point is within tolerance, the whole stretch collapses to its two
    // ends. Otherwise that point is kept and splits the stretch; the order of the halves doesn't
    // matter, as results are only flags.
    if (most > tolerance) {
      keep[far] = true;
      spans.emplace_back(far, e);
      spans.emplace_back(s, far);
    }
  }
  std::vector<InkPoint> out;
  for (size_t i = 0; i < n; ++i) {
    if (keep[i]) out.push_back(points[i]);
  }
  return out;
}

bool upright(std::span<const InkPoint, 4> corners) {
  enum class Way { Horizontal, Vertical, Neither };
  std::array<Way, 4> ways{};
  for (size_t i = 0; i < 4; ++i) {
    const InkPoint& a = corners[i];
    const InkPoint& b = corners[(i + 1) % 4];
    // Folds opposite directions together, since a side may be drawn either way: -170 degrees
    // becomes 10, and -90 becomes 90. fmod keeps the sign, hence the correction below.
    float angle = std::fmod(std::atan2(b[1] - a[1], b[0] - a[0]) * DEGREES, 180.0F);
    if (angle < 0) angle += 180.0F;
    if (angle <= FLAT || angle >= FLAT_AGAIN) ways[i] = Way::Horizontal;
    else if (angle >= STEEP_FROM && angle <= STEEP_TO) ways[i] = Way::Vertical;
    else ways[i] = Way::Neither;
  }
  for (size_t i = 0; i < 4; ++i) {
    if (ways[i] == Way::Neither || ways[i] == ways[(i + 1) % 4]) return false;
  }
  return true;
}

std::optional<InkShape> recognise(std::span<const InkPoint> points) {
  // Cleaning.
  std::vector<InkPoint> kept;
  // The limit counts points looked at, not points kept; whatever follows the first 5000 is
  // ignored.
  const size_t looked = std::min(points.size(), MAX_POINTS);
  kept.reserve(looked);
  for (size_t i = 0; i < looked; ++i) {
    const InkPoint& p = points[i];
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || std::abs(p[0]) >= COORD_LIMIT ||
        std::abs(p[1]) >= COORD_LIMIT)
      continue;
    // Compares with the last kept point only, so a stroke may still return to an earlier position.
    if (!kept.empty() && kept.back() == p) continue;
    kept.push_back(p);
  }
  if (kept.size() < 2) return std::nullopt;

  // Measures.
  const InkBox box = box_of(kept);
  const float w = box.w;
  const float h = box.h;
  const float extent = std::max(w, h);
  const float diagonal = std::sqrt(w * w + h * h);
  float path = 0;
  for (size_t i = 1; i < kept.size(); ++i) path += distance(kept[i - 1], kept[i]);
  const InkPoint& first = kept.front();
  const InkPoint& last = kept.back();
  const float chord = distance(first, last);
  if (extent < LEAST_EXTENT) return std::nullopt;

  // A line.
  if (chord > CHORD_SHARE * path && chord >= LEAST_EXTENT) {
    // A stroke that fails this can't pass the closed test below: its chord is at most 1.42
    // extents, so its path is under 1.67 extents, short of the 2 required.
    float deviation = 0;
    for (const InkPoint& p : kept) deviation = std::max(deviation, to_segment(p, first, last));
    if (deviation <= std::max(LINE_TOLERANCE * chord, LINE_TOLERANCE_FLOOR))
      return InkShape{InkShape::Line{first, last}};
  }

  // Anything else comes back to where it began.
  if (!(path >= CLOSED_PATH * extent && chord <= CLOSED_GAP * extent)) return std::nullopt;

  // For an extent of 100 both sides must exceed 20. Thinner closed strokes can't become ellipses
  // but may still become polygons.
  const bool wide_enough = w > SIDE_SHARE * extent && h > SIDE_SHARE * extent;
  bool roundish = false;
  const float rx = w / 2;
  const float ry = h / 2;
  if (rx > 0 && ry > 0) {
    const float cx = box.x + rx;
    const float cy = box.y + ry;
    float sum = 0;
    for (const InkPoint& p : kept) {
      const float ux = (p[0] - cx) / rx;
      const float uy = (p[1] - cy) / ry;
      // Scaled by the radii, a point on the ellipse gives 0 and one at the centre gives -1.
      const float off = std::sqrt(ux * ux + uy * uy) - 1;
      sum += off * off;
    }
    // Root mean square over the points. An evenly sampled square scores about 0.19 and fails both
    // limits; a score from 0.06 up to 0.1 is only remembered for the fallback at the end.
    const float error = std::sqrt(sum / static_cast<float>(kept.size()));
    if (wide_enough && error < ELLIPSE_ERROR) return ellipse_in(box, extent);
    roundish = error < ROUNDISH_ERROR;
  }

  // Corners: cut at the point farthest from the start, simplify each half.
  size_t far = 0;
  float most = -1;
  for (size_t i = 0; i < kept.size(); ++i) {
    const float d = distance(first, kept[i]);
    if (d > most) {
      most = d;
      far = i;
    }
  }
  const float tolerance = SIMPLIFY * diagonal;
  const std::span<const InkPoint> all(kept);
  // Simplifying the closed stroke in one go would measure against the tiny gap between its ends;
  // the far point gives each half a long baseline.
  std::vector<InkPoint> half_a = rdp(all.subspan(0, far + 1), tolerance);
  std::vector<InkPoint> tail(kept.begin() + static_cast<std::ptrdiff_t>(far), kept.end());
  tail.push_back(first);
  std::vector<InkPoint> half_b = rdp(tail, tolerance);
  // Each half drops its last point, which the other half begins with: A B C and C D A join as A B
  // C D.
  std::vector<InkPoint> corners(half_a.begin(), half_a.end() - 1);
  corners.insert(corners.end(), half_b.begin(), half_b.end() - 1);
  merge_corners(corners, diagonal);

  if (corners.size() >= 3 && hugs_outline(kept, corners, OUTLINE_TOLERANCE * diagonal)) {
    if (corners.size() == 4 && upright(std::span<const InkPoint, 4>(corners.data(), 4))) {
      // The rectangle is the corners' upright box, so a tilt that upright accepted is lost.
      const InkBox b = box_of(corners);
      if (std::abs(b.w - b.h) <= SNAP * std::max(b.w, b.h)) {
        const float s = (b.w + b.h) / 2;
        return InkShape{InkShape::Rectangle{{b.x + (b.w - s) / 2, b.y + (b.h - s) / 2, s, s}}};
      }
      return InkShape{InkShape::Rectangle{b}};
    }
    if (corners.size() <= MOST_CORNERS) return InkShape{InkShape::Polygon{std::move(corners)}};
  }

  // Catches rough ovals whose corners failed the outline test or number more than eight.
  if (wide_enough && roundish) return ellipse_in(box, extent);
  return std::nullopt;
}

}  // namespace brivel::engine::cmd::ink_shape
