/*
 * Builds shapes as lists of path operations, in the coordinates the caller passes in. The curves
 * all come from arc, which emits cubics and no move, so its callers first bring the path to the
 * arc's starting point. Where y grows downwards, an increasing angle turns clockwise on screen.
 */
#include "metafile/geom.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace brivel::metafile::geom {

namespace {

constexpr double PI = std::numbers::pi;
constexpr int MAX_ARC_SEGMENTS = 8;

void append(std::vector<Op>& out, const std::vector<Op>& more) { out.insert(out.end(), more.begin(), more.end()); }

}  // namespace

std::vector<Op> arc(double cx, double cy, double rx, double ry, double start, double sweep) {
  // A NaN or huge sweep still gives a bounded number of segments.
  const double quarters = std::ceil(std::abs(sweep) / (PI / 2));
  // The comparison is false for NaN and for a zero sweep, which both give one segment. The cap
  // comes before the cast because a huge double does not fit an int. A sweep of 3π/4 is 1.5
  // quarters and gives 2 segments.
  const int n = quarters >= 1 ? static_cast<int>(std::min<double>(quarters, MAX_ARC_SEGMENTS)) : 1;
  const double step = sweep / n;
  // The control distance on a unit circle: a quarter turn gives 4/3 · tan(π/8), about 0.5523. A
  // negative step makes it negative, which turns the controls round for a decreasing angle.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  std::vector<Op> out;
  out.reserve(static_cast<size_t>(n));
  double a0 = start;
  for (int i = 0; i < n; ++i) {
    const double a1 = a0 + step;
    const double s0 = std::sin(a0), c0 = std::cos(a0), s1 = std::sin(a1), c1 = std::cos(a1);
    const Pt p0{cx + rx * c0, cy + ry * s0};
    const Pt p1{cx + rx * c1, cy + ry * s1};
    out.push_back(Op::cubic({p0.x - k * rx * s0, p0.y + k * ry * c0}, {p1.x + k * rx * s1, p1.y - k * ry * c1}, p1));
    a0 = a1;
  }
  return out;
}

std::vector<Op> rect(double left, double top, double right, double bottom) {
  return {Op::move({left, top}), Op::line({right, top}), Op::line({right, bottom}), Op::line({left, bottom}),
          Op::close()};
}

std::vector<Op> ellipse(double left, double top, double right, double bottom) {
  const double cx = (left + right) / 2, cy = (top + bottom) / 2;
  const double rx = std::abs(right - left) / 2, ry = std::abs(bottom - top) / 2;
  std::vector<Op> out{Op::move({cx + rx, cy})};
  append(out, arc(cx, cy, rx, ry, 0, 2 * PI));
  out.push_back(Op::close());
  return out;
}

std::vector<Op> round_rect(double left, double top, double right, double bottom, double corner_w, double corner_h) {
  const double x0 = std::min(left, right), x1 = std::max(left, right);
  const double y0 = std::min(top, bottom), y1 = std::max(top, bottom);
  // Half the side is the limit, so that opposite corners at most meet: a box 10 wide with corner_w
  // 30 gets rx 5.
  const double rx = std::min((x1 - x0) / 2, std::abs(corner_w) / 2);
  const double ry = std::min((y1 - y0) / 2, std::abs(corner_h) / 2);
  std::vector<Op> out{Op::move({x0 + rx, y0}), Op::line({x1 - rx, y0})};
  append(out, arc(x1 - rx, y0 + ry, rx, ry, -PI / 2, PI / 2));
  out.push_back(Op::line({x1, y1 - ry}));
  append(out, arc(x1 - rx, y1 - ry, rx, ry, 0, PI / 2));
  out.push_back(Op::line({x0 + rx, y1}));
  append(out, arc(x0 + rx, y1 - ry, rx, ry, PI / 2, PI / 2));
  out.push_back(Op::line({x0, y0 + ry}));
  append(out, arc(x0 + rx, y0 + ry, rx, ry, PI, PI / 2));
  out.push_back(Op::close());
  return out;
}

std::vector<Op> arc_shape(double left, double top, double right, double bottom, Pt from, Pt to, ArcKind kind) {
  const double cx = (left + right) / 2, cy = (top + bottom) / 2;
  const double rx = std::abs(right - left) / 2, ry = std::abs(bottom - top) / 2;
  // A flat box gives directions along its other axis instead of dividing by 0.
  constexpr double TINY = std::numeric_limits<double>::min();
  const double dx = std::max(rx, TINY), dy = std::max(ry, TINY);
  // Dividing by the radii gives the ellipse's parameter, not the plain angle: with radii 20 and
  // 10, the offset (20, 10) gives π/4.
  const double start = std::atan2((from.y - cy) / dy, (from.x - cx) / dx);
  const double end = std::atan2((to.y - cy) / dy, (to.x - cx) / dx);
  // fmod keeps the sign of its first operand, so a negative rest is moved up by a full turn. From
  // 0 to π/2 the sweep is -3π/2; equal directions give the whole ellipse, not an empty arc.
  double v = std::fmod(start - end, 2 * PI);
  if (v < 0) v += 2 * PI;
  const double sweep = v < 1e-12 ? -2 * PI : -v;
  const Pt first{cx + rx * std::cos(start), cy + ry * std::sin(start)};
  std::vector<Op> out;
  if (kind == ArcKind::Pie) {
    out.push_back(Op::move({cx, cy}));
    out.push_back(Op::line(first));
  } else {
    out.push_back(Op::move(first));
  }
  append(out, arc(cx, cy, rx, ry, start, sweep));
  if (kind == ArcKind::Chord) out.push_back(Op::close());
  if (kind == ArcKind::Pie) {
    out.push_back(Op::line({cx, cy}));
    out.push_back(Op::close());
  }
  return out;
}

std::vector<Op> subpaths(std::span<const Pt> points, std::span<const uint32_t> counts, bool close) {
  std::vector<Op> out;
  size_t index = 0;
  for (const uint32_t count : counts) {
    // The index never passes the end, so the subtraction cannot wrap. Five points with counts 3
    // and 4 give subpaths of 3 and 2 points.
    const size_t end = count > points.size() - index ? points.size() : index + count;
    if (end > index) {
      out.push_back(Op::move(points[index]));
      for (size_t i = index + 1; i < end; ++i) out.push_back(Op::line(points[i]));
      if (close) out.push_back(Op::close());
    }
    index = end;
  }
  return out;
}

}  // namespace brivel::metafile::geom
