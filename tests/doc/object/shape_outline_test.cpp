// Preset outlines of drawn shapes.
#include "doc/object/shape_outline.h"

#include <gtest/gtest.h>

#include "float_values.h"

#include <cmath>
#include <limits>

namespace brivel::doc::wrap {
namespace {

using test_floats::NaN;
using test_floats::INF;

// Compares in fractions of the shape's size. The tolerance of 1e-4 leaves room for expected values
// written to four decimals, and a mismatch does not stop the test.
void expect_point(const UnitPoint& p, float x, float y, const char* what) {
  EXPECT_NEAR(p.x, x, 1e-4f) << what;
  EXPECT_NEAR(p.y, y, 1e-4f) << what;
}

// The size passed is a usable one, so the empty result comes from the kind alone.
TEST(ShapeOutline, KindsWithoutOutline) {
  for (ShapeKind k : {ShapeKind::Rectangle, ShapeKind::Line, ShapeKind::TextBox, ShapeKind::Freeform,
                      ShapeKind::StraightConnector, ShapeKind::ElbowConnector, ShapeKind::CurvedConnector}) {
    EXPECT_FALSE(shape_outline(k, 100, 50)) << static_cast<int>(k);
  }
}

TEST(ShapeOutline, PointCounts) {
  struct Case {
    ShapeKind kind;
    size_t points;
  } cases[] = {
      {ShapeKind::RoundedRectangle, 28},
      {ShapeKind::Ellipse, 48},
      {ShapeKind::Triangle, 3},
      {ShapeKind::Diamond, 4},
      {ShapeKind::Arrow, 7},
      {ShapeKind::Star, 10},
      {ShapeKind::Heart, 40},
  };
  for (const auto& c : cases) {
    // A zero or NaN width must not change the number of points, since the tests below index into
    // outlines made from such sizes.
    for (float w : {100.0f, 0.0f, NaN}) {
      auto o = shape_outline(c.kind, w, 50);
      ASSERT_TRUE(o) << static_cast<int>(c.kind);
      EXPECT_EQ(o->size(), c.points) << static_cast<int>(c.kind) << " at width " << w;
    }
  }
}

TEST(ShapeOutline, RoundedRectangleCorners) {
  // r = 0.16 × 50 = 8: rx = 0.08, ry = 0.16. The first corner (bottom right)
  // starts at angle 0 and ends at angle π/2.
  auto o = shape_outline(ShapeKind::RoundedRectangle, 100, 50).value();
  // Each corner takes seven points, so corners start at 0, 7, 14 and 21. With y growing downward
  // they run bottom right, bottom left, top left, top right.
  expect_point(o[0], 1.0f, 1 - 0.16f, "first corner start");
  expect_point(o[6], 1 - 0.08f, 1.0f, "first corner end");
  expect_point(o[7], 0.08f, 1.0f, "second corner start");
  expect_point(o[14], 0.0f, 0.16f, "third corner start");
  expect_point(o[27], 1.0f, 0.16f, "last point");

  // Without a width every arc collapses to its corner, seven times each.
  auto flat = shape_outline(ShapeKind::RoundedRectangle, 0, 50).value();
  const UnitPoint corners[] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
  for (size_t k = 0; k < flat.size(); ++k) expect_point(flat[k], corners[k / 7].x, corners[k / 7].y, "collapsed");
}

// The head starts at s = 1 - 0.5 × h / w: 100 by 40 gives 0.8, and 10 by 40 would give -1 and is
// held at 0. A zero, negative or infinite width gives 0.5, and a NaN height acts as zero. In the
// last row both sizes clamp to 1e6, giving 0.5 where the raw ratio would give 0.75.
TEST(ShapeOutline, ArrowHead) {
  struct Case {
    float w, h, s;
  } cases[] = {
      {100, 40, 0.8f},
      {10, 40, 0.0f},
      {0, 40, 0.5f},
      {100, NaN, 1.0f},
      {INF, 40, 0.5f},
      {-5, 40, 0.5f},
      // Clamped to a million each: the ratio of the clamped sizes counts.
      {2e6f, 1e6f, 0.5f},
  };
  for (const auto& c : cases) {
    auto o = shape_outline(ShapeKind::Arrow, c.w, c.h).value();
    EXPECT_FLOAT_EQ(o[1].x, c.s) << c.w << " x " << c.h;
    expect_point(o[3], 1, 0.5f, "tip");
    expect_point(o[6], 0, 0.7f, "tail");
  }
}

TEST(ShapeOutline, StarAndHeart) {
  // Points alternate between radius 0.5 and 0.2 around the centre, 36 degrees apart from the top.
  // Point 1 is (0.5 + 0.2 × sin 36°, 0.5 - 0.2 × cos 36°) = (0.6176, 0.3382).
  const UnitPoint star[] = {{0.5f, 0},          {0.6176f, 0.3382f}, {0.9755f, 0.3455f}, {0.6902f, 0.5618f},
                            {0.7939f, 0.9045f}, {0.5f, 0.7f},       {0.2061f, 0.9045f}, {0.3098f, 0.5618f},
                            {0.0245f, 0.3455f}, {0.3824f, 0.3382f}};
  auto s = shape_outline(ShapeKind::Star, 10, 10).value();
  for (size_t k = 0; k < 10; ++k) expect_point(s[k], star[k].x, star[k].y, "star");

  auto h = shape_outline(ShapeKind::Heart, 10, 10).value();
  // Each curve segment supplies ten points and leaves its end to the next one, so index 10 opens
  // the second segment and index 5 is the middle of the first.
  expect_point(h[0], 0.5f, 0.3f, "heart first");
  expect_point(h[10], 0.0f, 0.3f, "heart eleventh");
  expect_point(h[20], 0.5f, 1.0f, "heart bottom");
  // t = 0.5 on the first segment weighs the control points 1/8, 3/8, 3/8, 1/8.
  expect_point(h[5], 0.25f, 0.075f, "heart sample");

  auto e = shape_outline(ShapeKind::Ellipse, 3, 1).value();
  // The 3 by 1 size leaves no trace in unit coordinates. With 48 points, index 12 is a quarter
  // turn, which lands at the bottom because y grows downward.
  expect_point(e[0], 1, 0.5f, "ellipse start");
  expect_point(e[12], 0.5f, 1, "ellipse quarter");
}

}  // namespace
}  // namespace brivel::doc::wrap
