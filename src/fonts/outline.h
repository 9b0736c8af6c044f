#pragma once
// Glyph outlines: paths in font units with the y axis pointing down, and the
// pen that builds them from a font's outline (turning y over).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace brivel::fonts {

struct PathPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const PathPoint&, const PathPoint&) = default;
};

/// One element of a path. Move-to and line-to use `points[0]`; quad-to has
/// its control point in `points[0]` and its end in `points[1]`; cubic-to has
/// two control points and its end in `points[0..2]`.
struct PathEl {
  enum class Kind : uint8_t { MoveTo, LineTo, QuadTo, CurveTo, Close };
  Kind kind = Kind::MoveTo;
  std::array<PathPoint, 3> points{};
  friend bool operator==(const PathEl&, const PathEl&) = default;
};

/// An axis-aligned box (x0, y0) to (x1, y1).
struct PathBox {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
  friend bool operator==(const PathBox&, const PathBox&) = default;
};

/// A glyph outline: f64 coordinates in font units, y pointing down.
struct Outline {
  std::vector<PathEl> elements;

  bool empty() const { return elements.empty(); }
  /// The exact bounding box of the path (curve extrema included, control
  /// points that the curve does not reach left out); nothing for a path
  /// without points.
  std::optional<PathBox> bounding_box() const;
  friend bool operator==(const Outline&, const Outline&) = default;
};

/// The pen that builds an outline: every point (x, y) it receives is stored
/// as (x, −y).
class FlipPen {
 public:
  void move_to(double x, double y);
  void line_to(double x, double y);
  void quad_to(double cx, double cy, double x, double y);
  void curve_to(double c1x, double c1y, double c2x, double c2y, double x, double y);
  void close();

  Outline& path() { return m_path; }
  Outline take() { return std::move(m_path); }

 private:
  Outline m_path;
};

/// Operations on lists of covered character ranges: (first, last) pairs,
/// both inclusive.
namespace coverage_ranges {

using Range = std::pair<uint32_t, uint32_t>;

/// Sorts the ranges and merges those that overlap or touch.
void compact(std::vector<Range>& ranges);

}  // namespace coverage_ranges

/// Whether a compacted list of ranges holds a code point.
bool ranges_hold(const std::vector<coverage_ranges::Range>& ranges, uint32_t c);

}  // namespace brivel::fonts
