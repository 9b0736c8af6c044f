#pragma once
// Path operations and the shapes the record readers build from them.
//
// Every GDI shape (rectangles, ellipses, rounded rectangles, arcs, chords,
// pies, groups of polygons) is turned into a list of `Op` in logical
// coordinates before the canvas maps and records it. Curves are cubic
// Béziers. These are pure functions on doubles.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace brivel::metafile {

struct Pt {
  double x = 0;
  double y = 0;
  friend bool operator==(const Pt&, const Pt&) = default;
};

/// One path operation: MoveTo and LineTo use p[0]; CubicTo uses p[0] and
/// p[1] as the controls and p[2] as the end point; Close uses none.
struct Op {
  enum class Kind : uint8_t { Move, Line, Cubic, Close };
  Kind kind = Kind::Close;
  std::array<Pt, 3> p{};

  static Op move(Pt a) { return {Kind::Move, {a, {}, {}}}; }
  static Op line(Pt a) { return {Kind::Line, {a, {}, {}}}; }
  static Op cubic(Pt c1, Pt c2, Pt end) { return {Kind::Cubic, {c1, c2, end}}; }
  static Op close() { return {}; }
  /// The number of points the kind uses.
  int points() const { return kind == Kind::Cubic ? 3 : kind == Kind::Close ? 0 : 1; }
  friend bool operator==(const Op&, const Op&) = default;
};

namespace geom {

/// The elliptical arc of centre (cx, cy) and radii (rx, ry) from angle
/// `start` through `sweep` radians, as 1 to 8 cubics (no MoveTo).
std::vector<Op> arc(double cx, double cy, double rx, double ry, double start, double sweep);
/// The closed rectangle, clockwise from (left, top).
std::vector<Op> rect(double left, double top, double right, double bottom);
/// The closed ellipse inscribed in the box, starting at its right end.
std::vector<Op> ellipse(double left, double top, double right, double bottom);
/// The closed rectangle with elliptical corners of the given full sizes
/// (each at most the box's side).
std::vector<Op> round_rect(double left, double top, double right, double bottom, double corner_w, double corner_h);

enum class ArcKind : uint8_t { Arc = 0, Chord = 1, Pie = 2 };
/// An arc, chord or pie of the ellipse inscribed in the box, running from
/// the direction of `start` to that of `end` with decreasing angle.
std::vector<Op> arc_shape(double left, double top, double right, double bottom, Pt start, Pt end, ArcKind kind);
/// One subpath per count over consecutive points (a count past the end is
/// cut there; an empty range gives nothing), closed when `close` is set.
std::vector<Op> subpaths(std::span<const Pt> points, std::span<const uint32_t> counts, bool close);

}  // namespace geom

}  // namespace brivel::metafile
