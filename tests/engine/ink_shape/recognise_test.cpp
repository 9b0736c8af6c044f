// Recognising shapes in strokes: each case a stroke and the shape it
// should give (its name and box), or none.

#include "engine/cmd/ink_shape/ink_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace brivel::engine::cmd::ink_shape {
namespace {

using Points = std::vector<InkPoint>;

// Points every `step` along the closed outline through the corners, back
// to the first corner.
Points outline(const Points& corners, float step = 2) {
  Points out;
  for (size_t i = 0; i < corners.size(); ++i) {
    const InkPoint& a = corners[i];
    // The modulo joins the last corner back to the first, which draws the closing side.
    const InkPoint& b = corners[(i + 1) % corners.size()];
    const float length = std::hypot(b[0] - a[0], b[1] - a[1]);
    // At least one step keeps a side shorter than `step` in the outline and avoids dividing by
    // zero below. Rounding down makes the spacing slightly wider than asked: 5.9 at a step of 0.5
    // gives 11 steps of about 0.54.
    const int n = std::max(1, static_cast<int>(length / step));
    // The loop stops short of the side's end, because the next side begins with that corner; going
    // on to `n` would repeat it.
    for (int k = 0; k < n; ++k) {
      const float t = static_cast<float>(k) / static_cast<float>(n);
      out.push_back({a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t});
    }
  }
  // Ends the stroke exactly where it began. `corners` must not be empty.
  out.push_back(corners.front());
  return out;
}

// An ellipse in the box (0, 0, w, h), `n` steps round and closed; `wobble`
// makes the radius swing `lobes` times around.
Points ellipse(float w, float h, int n = 72, float wobble = 0, int lobes = 0) {
  Points out;
  for (int k = 0; k <= n; ++k) {
    // At k = n the modulo brings the angle back to exactly 0, so the last point equals the first;
    // the sine of a rounded full turn would miss it slightly.
    const double a = 2 * std::numbers::pi * (k % n) / n;
    // With a wobble of 0.08 the radius runs between 0.92 and 1.08 of the plain one, so such a
    // stroke reaches outside the box.
    const double r = 1 + wobble * std::sin(lobes * a);
    out.push_back({static_cast<float>(w / 2 + w / 2 * r * std::cos(a)),
                   static_cast<float>(h / 2 + h / 2 * r * std::sin(a))});
  }
  return out;
}

struct Case {
  const char* what;
  Points points;
  // Empty: none.
  std::string name;
  // Left at its default when the box is not to be compared, as for the wobbly circle.
  InkBox bounds{};
};

std::vector<Case> cases() {
  // Half the diagonal of a square of side 100, about 70.7. The turned square therefore has sides
  // of 100 but a box of about 141.4 each way.
  const float d = 100 / std::numbers::sqrt2_v<float>;
  return {
      {"two equal points", {{10, 10}, {10, 10}}, ""},
      {"one point repeated and a non-finite one", {{10, 10}, {NAN, 3}, {10, 10}}, ""},
      {"a square of side 5.9", outline({{0, 0}, {5.9F, 0}, {5.9F, 5.9F}, {0, 5.9F}}, 0.5F), ""},
      {"a line of 5.9", {{0, 0}, {5.9F, 0}}, ""},
      {"a line bent by 5 (tolerance 6)", {{0, 0}, {50, 5}, {100, 0}}, "line", {0, 0, 100, 0}},
      {"a line bent by 7, open", {{0, 0}, {50, 7}, {100, 0}}, ""},
      {"a circle of radius 50", ellipse(100, 100), "circle", {0, 0, 100, 100}},
      {"an ellipse 100 by 80 stays one", ellipse(100, 80), "ellipse", {0, 0, 100, 80}},
      {"an ellipse 100 by 90 snaps to a circle of 95", ellipse(100, 90), "circle", {2.5F, -2.5F, 95, 95}},
      {"a square 100 by 110 snaps to 105", outline({{0, 0}, {100, 0}, {100, 110}, {0, 110}}), "square",
       {-2.5F, 2.5F, 105, 105}},
      {"a rectangle 100 by 120 stays one", outline({{0, 0}, {100, 0}, {100, 120}, {0, 120}}), "rectangle",
       {0, 0, 100, 120}},
      {"a triangle", outline({{50, 0}, {100, 90}, {0, 90}}), "triangle", {0, 0, 100, 90}},
      {"a square turned by 45 degrees", outline({{d, 0}, {2 * d, d}, {d, 2 * d}, {0, d}}), "polygon",
       {0, 0, 2 * d, 2 * d}},
      {"an open U", {{0, 0}, {0, 100}, {100, 100}, {100, 0}}, ""},
      {"a wobbly circle off the ellipse by 0.083, roundish", ellipse(200, 200, 360, 0.08F, 10), "circle"},
      {"a star of ten points is not roundish", ellipse(200, 200, 360, 0.5F, 10), ""},
  };
}

TEST(InkShape, RecognisesTheStrokesShape) {
  for (const Case& c : cases()) {
    const std::optional<InkShape> shape = recognise(c.points);
    if (c.name.empty()) {
      EXPECT_FALSE(shape) << c.what << ": " << (shape ? shape->name() : "");
      // There is no shape to look into after this, so the checks below must be skipped.
      continue;
    }
    ASSERT_TRUE(shape) << c.what;
    EXPECT_EQ(shape->name(), c.name) << c.what;
    if (c.bounds == InkBox{}) continue;
    const InkBox b = shape->bounds();
    // The points and the boxes are worked out in floating point, so exact equality would be too
    // strict.
    EXPECT_NEAR(b.x, c.bounds.x, 0.01) << c.what;
    EXPECT_NEAR(b.y, c.bounds.y, 0.01) << c.what;
    EXPECT_NEAR(b.w, c.bounds.w, 0.01) << c.what;
    EXPECT_NEAR(b.h, c.bounds.h, 0.01) << c.what;
  }
}

// The outline returns to (50, 0) at its end, but the polygon must list that corner once. Exact
// comparison works because every side's first point is the corner itself, with nothing added.
TEST(InkShape, PolygonsKeepTheirCornersInOrder) {
  const auto shape = recognise(outline({{50, 0}, {100, 90}, {0, 90}}));
  ASSERT_TRUE(shape);
  const auto* polygon = std::get_if<InkShape::Polygon>(&shape->value);
  ASSERT_TRUE(polygon);
  EXPECT_EQ(polygon->corners, (std::vector<InkPoint>{{50, 0}, {100, 90}, {0, 90}}));
}

TEST(InkShape, OnlyTheFirst5000PointsCount) {
  // A clean line, then far points that would bend it.
  Points points;
  // The points run along y = 0 from x = 0 to 4999 * 0.02 = 99.98 and use up the limit exactly.
  for (int k = 0; k < 5000; ++k) points.push_back({static_cast<float>(k) * 0.02F, 0});
  // If even one of these were read, the stroke would stray 500 from the line and no longer be
  // recognised as one.
  for (int k = 0; k < 100; ++k) points.push_back({50, 500});
  const auto shape = recognise(points);
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->name(), "line");
}

TEST(InkShape, BoundsOfEachForm) {
  // The ends are given from the larger coordinates to the smaller, and the box still starts at the
  // smaller ones with a positive size: 10 - 0 wide and 20 - 5 high.
  EXPECT_EQ((InkShape{InkShape::Line{{10, 20}, {0, 5}}}.bounds()), (InkBox{0, 5, 10, 15}));
  // No corners give the empty box, not one built from the starting values of a minimum and maximum
  // search.
  EXPECT_EQ((InkShape{InkShape::Polygon{}}.bounds()), (InkBox{}));
  EXPECT_EQ((InkShape{InkShape::Polygon{{{3, 9}, {1, 4}, {7, 2}}}}.bounds()), (InkBox{1, 2, 6, 7}));
  // The name follows from the sides: an ellipse as wide as it is high is called a circle.
  EXPECT_EQ((InkShape{InkShape::Ellipse{{1, 2, 3, 3}}}.name()), "circle");
  EXPECT_EQ((InkShape{InkShape::Rectangle{{1, 2, 3, 4}}}.name()), "rectangle");
}

TEST(InkShape, RdpKeepsTheEndsAndTheFarPoints) {
  struct RdpCase {
    Points in;
    float tolerance;
    Points out;
  };
  const RdpCase table[] = {
      {{{0, 0}, {5, 5}}, 0, {{0, 0}, {5, 5}}},
      {{{0, 0}, {5, 0.5F}, {10, 0}}, 1, {{0, 0}, {10, 0}}},
      {{{0, 0}, {5, 2}, {10, 0}}, 1, {{0, 0}, {5, 2}, {10, 0}}},
      // Two equal maxima: the earlier is kept, and then the later is near
      // the new segment's line no more.
      {{{0, 0}, {3, 2}, {7, 2}, {10, 0}}, 1, {{0, 0}, {3, 2}, {7, 2}, {10, 0}}},
      {{{0, 0}, {3, 2}, {7, 2}, {10, 0}}, 2.5F, {{0, 0}, {10, 0}}},
  };
  for (const RdpCase& c : table) EXPECT_EQ(rdp(c.in, c.tolerance), c.out);
  // A long zigzag needs no deep recursion.
  Points zigzag;
  // Neighbours alternate between 0 and 10, so no point is within 1 of a line that could replace it
  // and all 5000 must stay. The splits peel off about one point at a time from an end, which would
  // nest thousands of calls deep in a recursive version.
  for (int k = 0; k < 5000; ++k) zigzag.push_back({static_cast<float>(k), static_cast<float>(k % 2) * 10});
  EXPECT_EQ(rdp(zigzag, 1).size(), zigzag.size());
}

// Both directions round the box are accepted. The slanted rows rise 2.6 and 2.9 over 10, which is
// about 14.6 and 16.2 degrees, one on each side of the limit. Level and upright sides also have to
// take turns, so being level is not enough for a side that follows another level one.
TEST(InkShape, UprightCorners) {
  struct UprightCase {
    std::array<InkPoint, 4> corners;
    bool upright;
  };
  const UprightCase table[] = {
      {{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, true},
      {{{{0, 0}, {0, 10}, {10, 10}, {10, 0}}}, true},
      // 15 degrees off still counts, 16 does not.
      {{{{0, 0}, {10, 2.6F}, {10, 12.6F}, {0, 10}}}, true},
      {{{{0, 0}, {10, 2.9F}, {10, 12.9F}, {0, 10}}}, false},
      {{{{5, 0}, {10, 5}, {5, 10}, {0, 5}}}, false},
      // Two horizontal sides in a row.
      {{{{0, 0}, {10, 0}, {20, 0}, {0, 10}}}, false},
  };
  // The second corner's y is printed because it tells the 2.6 row from the 2.9 row.
  for (const UprightCase& c : table) EXPECT_EQ(upright(c.corners), c.upright) << c.corners[1][1];
}

}  // namespace
}  // namespace brivel::engine::cmd::ink_shape
