#pragma once
// Ink shape recognition: whether the points of one hand-drawn stroke look
// like a straight line, an ellipse or circle, a rectangle or square, or a
// polygon such as a triangle.
//
// How it works
// ------------
// Pure geometry on a list of points, in 32-bit floats, knowing nothing of
// documents or sessions. The stroke is cleaned (at most 5000 points, no
// wild or repeated points) and measured. A nearly straight stroke is a
// line. Otherwise it must come back to where it began; then an ellipse is
// fitted to its bounding box, and failing a close fit the stroke is cut at
// the point farthest from its start, each half simplified, and the corners
// left over are merged while they turn too little or lie too close. When
// the corners' outline stays near every point the stroke is a rectangle
// (four corners with horizontal and vertical sides) or a polygon; a
// roundish stroke with too many corners is still an ellipse. Nearly equal
// sides snap to a circle or square of their mean size, centred in the box.

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace brivel::engine::cmd::ink_shape {

/// A point (x, y).
using InkPoint = std::array<float, 2>;

/// An axis-aligned box.
struct InkBox {
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;

  friend bool operator==(const InkBox&, const InkBox&) = default;
};

/// A recognised stroke.
struct InkShape {
  struct Line {
    InkPoint from{};
    InkPoint to{};
    friend bool operator==(const Line&, const Line&) = default;
  };
  struct Rectangle {
    InkBox box;
    friend bool operator==(const Rectangle&, const Rectangle&) = default;
  };
  struct Ellipse {
    InkBox box;
    friend bool operator==(const Ellipse&, const Ellipse&) = default;
  };
  /// A closed outline through the corners in order.
  struct Polygon {
    std::vector<InkPoint> corners;
    friend bool operator==(const Polygon&, const Polygon&) = default;
  };

  std::variant<Line, Rectangle, Ellipse, Polygon> value;

  /// "line", "square" or "rectangle", "circle" or "ellipse" (sides exactly
  /// equal or not), "triangle" (three corners) or "polygon".
  std::string_view name() const;
  /// The box of a rectangle or ellipse; the box a line spans (smaller
  /// coordinates first); the bounding box of a polygon's corners, zero
  /// without corners.
  InkBox bounds() const;

  friend bool operator==(const InkShape&, const InkShape&) = default;
};

/// The shape the stroke looks like, or nothing.
std::optional<InkShape> recognise(std::span<const InkPoint> points);

/// The points kept by Ramer–Douglas–Peucker simplification at the
/// tolerance, in input order; two points or fewer come back unchanged.
/// Works from an explicit stack, so a long stroke cannot run it deep.
std::vector<InkPoint> rdp(std::span<const InkPoint> points, float tolerance);

/// True when the four corners' sides run horizontal and vertical by turns
/// (each within 15 degrees).
bool upright(std::span<const InkPoint, 4> corners);

}  // namespace brivel::engine::cmd::ink_shape
