/*
 * Turns a shape kind and its size into a polygon whose coordinates run from 0 to 1 across the
 * shape's box. shape_outline cleans both sizes once, then returns a fixed point list or calls a
 * builder; no state outlives a call. Only the rounded rectangle and the arrow use the size,
 * because their corners and head must keep their proportions once the box is stretched.
 */
#include "doc/object/shape_outline.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brivel::doc::wrap {

namespace {

constexpr float PI = 3.14159265358979323846f;
constexpr float MAX_SIZE = 1000000.0f;

// The finite test comes first because std::clamp would hand a NaN straight back.
float safe_size(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, MAX_SIZE) : 0.0f; }

// Four corner arcs of seven points each, clockwise from the bottom right.
std::vector<UnitPoint> rounded_rectangle(float w, float h) {
  float rx = 0;
  float ry = 0;
  // With a zero side the radii stay 0, which avoids dividing by zero and collapses each arc onto
  // its corner. Otherwise a 200 by 100 shape has r = 16, so rx = 0.08 and ry = 0.16: unequal
  // fractions that make a round corner.
  if (w > 0 && h > 0) {
    float r = 0.16f * std::min(w, h);
    rx = r / w;
    ry = r / h;
  }
  struct Corner {
    float cx, cy, start;
  };
  const Corner corners[] = {
      {1 - rx, 1 - ry, 0},
      {rx, 1 - ry, PI / 2},
      {rx, ry, PI},
      {1 - rx, ry, 3 * PI / 2},
  };
  std::vector<UnitPoint> out;
  out.reserve(28);
  for (const Corner& c : corners) {
    for (int k = 0; k <= 6; ++k) {
      // Steps of 15 degrees; k = 6 completes the quarter turn, and the straight side to the next
      // corner follows from joining the points.
      float a = c.start + static_cast<float>(k) * PI / 12;
      out.push_back({c.cx + rx * std::cos(a), c.cy + ry * std::sin(a)});
    }
  }
  return out;
}

std::vector<UnitPoint> ellipse() {
  std::vector<UnitPoint> out;
  out.reserve(48);
  for (int k = 0; k < 48; ++k) {
    float a = static_cast<float>(k) * 2 * PI / 48;
    out.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
  }
  return out;
}

std::vector<UnitPoint> arrow(float w, float h) {
  // The head is half the height long, as a fraction of the width: 200 by 100 gives 0.25, so s =
  // 0.75. In a tall, narrow shape the cap holds s at 0 and the head fills the whole width.
  float s = w > 0 ? 1 - std::min(0.5f * h / w, 1.0f) : 0.5f;
  return {{0, 0.3f}, {s, 0.3f}, {s, 0}, {1, 0.5f}, {s, 1}, {s, 0.7f}, {0, 0.7f}};
}

std::vector<UnitPoint> star() {
  std::vector<UnitPoint> out;
  out.reserve(10);
  for (int k = 0; k < 10; ++k) {
    // The quarter turn taken off puts the first tip at the top, (0.5, 0); even k are tips, odd k
    // the notches between them.
    float a = static_cast<float>(k) * PI / 5 - PI / 2;
    float r = k % 2 == 0 ? 0.5f : 0.2f;
    out.push_back({0.5f + r * std::cos(a), 0.5f + r * std::sin(a)});
  }
  return out;
}

// Four cubic segments, each sampled at t = 0, 0.1, ... 0.9 so that a
// segment's end point is the next one's first.
std::vector<UnitPoint> heart() {
  using Segment = std::array<UnitPoint, 4>;
  constexpr Segment SEGMENTS[] = {
      {{{0.5f, 0.3f}, {0.5f, 0}, {0, 0}, {0, 0.3f}}},
      {{{0, 0.3f}, {0, 0.6f}, {0.4f, 0.75f}, {0.5f, 1}}},
      {{{0.5f, 1}, {0.6f, 0.75f}, {1, 0.6f}, {1, 0.3f}}},
      {{{1, 0.3f}, {1, 0}, {0.5f, 0}, {0.5f, 0.3f}}},
  };
  std::vector<UnitPoint> out;
  out.reserve(40);
  for (const Segment& p : SEGMENTS) {
    for (int i = 0; i < 10; ++i) {
      float t = static_cast<float>(i) / 10;
      float u = 1 - t;
      // Bernstein weights of a cubic Bézier curve, which sum to 1: t = 0.5 gives 0.125, 0.375,
      // 0.375 and 0.125.
      float b0 = u * u * u;
      float b1 = 3 * t * u * u;
      float b2 = 3 * t * t * u;
      float b3 = t * t * t;
      out.push_back({b0 * p[0].x + b1 * p[1].x + b2 * p[2].x + b3 * p[3].x,
                     b0 * p[0].y + b1 * p[1].y + b2 * p[2].y + b3 * p[3].y});
    }
  }
  return out;
}

}  // namespace

std::optional<std::vector<UnitPoint>> shape_outline(ShapeKind kind, float width, float height) {
  const float w = safe_size(width);
  const float h = safe_size(height);
  switch (kind) {
    case ShapeKind::RoundedRectangle:
      return rounded_rectangle(w, h);
    case ShapeKind::Ellipse:
      return ellipse();
    case ShapeKind::Triangle:
      return std::vector<UnitPoint>{{0.5f, 0}, {1, 1}, {0, 1}};
    case ShapeKind::Diamond:
      return std::vector<UnitPoint>{{0.5f, 0}, {1, 0.5f}, {0.5f, 1}, {0, 0.5f}};
    case ShapeKind::Arrow:
      return arrow(w, h);
    case ShapeKind::Star:
      return star();
    case ShapeKind::Heart:
      return heart();
    case ShapeKind::Rectangle:
    case ShapeKind::Line:
    case ShapeKind::TextBox:
    case ShapeKind::Freeform:
    case ShapeKind::StraightConnector:
    case ShapeKind::ElbowConnector:
    case ShapeKind::CurvedConnector:
      return std::nullopt;
  }
  // Reached only by a value that no case names.
  return std::nullopt;
}

}  // namespace brivel::doc::wrap
