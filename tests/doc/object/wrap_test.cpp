/*
 * Pins down the geometry of wrap outlines in two coordinate systems: whole numbers where 21600
 * spans the object's full size, and floats where 1 does. WrapPolygon converts between the two,
 * clamping coordinates, capping the point count and refusing fewer than three usable points. The
 * hull and simplification tests fix the starting point, order and tie-breaking exactly, because
 * results are compared point by point. The alpha tests feed cell grids through a counting
 * callback, so they check which cells are read as well as the outline that results.
 */
#include "doc/object/wrap.h"

#include <gtest/gtest.h>

#include "float_values.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

using namespace brivel::doc::wrap;

namespace {

using brivel::doc::test_floats::NaN;
constexpr float Inf = std::numeric_limits<float>::infinity();
using Pairs = std::vector<std::pair<int64_t, int64_t>>;
using Points = std::vector<Point>;
using Units = std::vector<UnitPoint>;

// Fewer than three points give no polygon. Coordinates clamp to ±86400, four times the full size,
// so 86401 becomes 86400. Points that become equal by clamping are both kept, and the flag is
// passed on as edited.
TEST(WrapPolygon, MakeTable) {
  struct Case {
    Pairs in;
    std::optional<Points> out;
  };
  // The largest value is used with both signs because its negation still fits in int64_t; the
  // smallest value could not be negated.
  const int64_t big = std::numeric_limits<int64_t>::max();
  const Case cases[] = {
      {{}, std::nullopt},
      {{{0, 0}, {1, 1}}, std::nullopt},
      {{{0, 0}, {21600, 0}, {0, 21600}}, Points{{0, 0}, {21600, 0}, {0, 21600}}},
      {{{86401, -86401}, {big, -big}, {-86400, 86400}},
       Points{{86400, -86400}, {86400, -86400}, {-86400, 86400}}},
  };
  for (const Case& c : cases) {
    const auto p = WrapPolygon::make(c.in, true);
    ASSERT_EQ(p.has_value(), c.out.has_value()) << c.in.size();
    if (p) {
      EXPECT_EQ(p->points, *c.out);
      EXPECT_TRUE(p->edited);
    }
  }
  // Points past the cap are dropped from the end and the polygon is still accepted, so the last
  // one kept is number 1023.
  Pairs many;
  for (int64_t i = 0; i < 1500; ++i) many.emplace_back(i, -i);
  const auto p = WrapPolygon::make(many, false);
  ASSERT_TRUE(p.has_value());
  ASSERT_EQ(p->points.size(), MAX_POLYGON_POINTS);
  EXPECT_EQ(p->points.back(), (Point{1023, -1023}));
}

// Points with a NaN or infinite coordinate are dropped before the minimum of three is applied: the
// third row keeps one point and fails, while the last row loses one of four and passes. 1e30 fits
// no 32-bit integer, so clamping has to come before the conversion.
TEST(WrapPolygon, FromUnitTable) {
  struct Case {
    Units in;
    std::optional<Points> out;
  };
  const Case cases[] = {
      {{{0, 0}, {1, 0}, {0.5f, 1}}, Points{{0, 0}, {21600, 0}, {10800, 21600}}},
      {{{0, 0}, {1, 0}, {NaN, 1}}, std::nullopt},
      {{{0, 0}, {Inf, 0}, {1, -Inf}}, std::nullopt},
      {{{10, -5}, {0, 0}, {1e30f, -1e30f}}, Points{{86400, -86400}, {0, 0}, {86400, -86400}}},
      // Halves round away from zero: ±1/64 scales to exactly ±337.5.
      {{{1.0f / 64, -1.0f / 64}, {0, NaN}, {0, 0}, {1, 1}}, Points{{338, -338}, {0, 0}, {21600, 21600}}},
  };
  for (const Case& c : cases) {
    const auto p = WrapPolygon::from_unit(c.in, false);
    ASSERT_EQ(p.has_value(), c.out.has_value());
    if (p) {
      EXPECT_EQ(p->points, *c.out);
      EXPECT_FALSE(p->edited);
    }
  }
}

// The leading NaN point must not use up one of the 1024 places. The kept points are therefore i =
// 0 to 1023, and i / 21600 scales back to i after rounding.
TEST(WrapPolygon, FromUnitKeepsTheFirst1024FinitePoints) {
  Units in;
  in.push_back({NaN, 0});
  for (int i = 0; i < 2000; ++i) in.push_back({static_cast<float>(i) / 21600.0f, 0.5f});
  const auto p = WrapPolygon::from_unit(in, true);
  ASSERT_TRUE(p.has_value());
  ASSERT_EQ(p->points.size(), 1024u);
  EXPECT_EQ(p->points.front(), (Point{0, 10800}));
  EXPECT_EQ(p->points.back(), (Point{1023, 10800}));
}

TEST(WrapPolygon, UnitIsCappedAndScaled) {
  WrapPolygon p;
  // Filling points directly bypasses the cap in make, so unit has to apply its own.
  for (int32_t i = 0; i < 1500; ++i) p.points.push_back({i * 10, -i});
  const Units u = p.unit();
  ASSERT_EQ(u.size(), 1024u);
  EXPECT_EQ(u[0], (UnitPoint{0, 0}));
  EXPECT_EQ(u.back(), (UnitPoint{10230.0f / 21600.0f, -1023.0f / 21600.0f}));
  // Values beyond the object's edges are kept as they are: -43200 / 21600 is -2.
  const WrapPolygon small{false, {{10800, 21600}, {-43200, 86400}, {2160, 0}}};
  EXPECT_EQ(small.unit(), (Units{{0.5f, 1}, {-2, 4}, {0.1f, 0}}));
  const WrapPolygon empty;
  EXPECT_TRUE(empty.unit().empty());
}

// The flag, the starting point and a repeated last point all count, so two polygons covering the
// same area can still be unequal.
TEST(WrapPolygon, Equality) {
  const WrapPolygon a{false, {{0, 0}, {1, 0}, {0, 1}}};
  EXPECT_EQ(a, (WrapPolygon{false, {{0, 0}, {1, 0}, {0, 1}}}));
  EXPECT_NE(a, (WrapPolygon{true, {{0, 0}, {1, 0}, {0, 1}}}));
  EXPECT_NE(a, (WrapPolygon{false, {{1, 0}, {0, 0}, {0, 1}}}));
  EXPECT_NE(a, (WrapPolygon{false, {{0, 0}, {1, 0}, {0, 1}, {0, 1}}}));
}

// The hull starts at the smallest point by x, then y, and drops points lying on an edge. Fewer
// than three distinct points come back sorted and without duplicates. In the last row a cross
// product reaches 172800 × 172800, about 3e10, which is too large for 32 bits.
TEST(ConvexHull, Table) {
  struct Case {
    Points in, out;
  };
  const Case cases[] = {
      {{}, {}},
      {{{5, 5}}, {{5, 5}}},
      {{{5, 5}, {5, 5}}, {{5, 5}}},
      {{{3, 1}, {1, 2}}, {{1, 2}, {3, 1}}},
      // Square corners plus the centre and a side's midpoint: the corners, from the smallest.
      {{{10, 10}, {5, 5}, {0, 10}, {5, 0}, {10, 0}, {0, 0}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      // Points on one line: the two ends.
      {{{2, 2}, {0, 0}, {1, 1}}, {{0, 0}, {2, 2}}},
      {{{0, 3}, {0, 1}, {0, 2}, {0, 1}}, {{0, 1}, {0, 3}}},
      // Duplicates are removed.
      {{{0, 0}, {4, 0}, {0, 4}, {4, 0}, {0, 0}, {0, 4}}, {{0, 0}, {4, 0}, {0, 4}}},
      // Negative and large coordinates.
      {{{-86400, -86400}, {86400, -86400}, {0, 86400}, {0, 0}}, {{-86400, -86400}, {86400, -86400}, {0, 86400}}},
  };
  for (const Case& c : cases) EXPECT_EQ(convex_hull(c.in), c.out) << ::testing::PrintToString(c.in.size());
}

// Points of a regular n-gon rounded to integers. For 100 points at radius 100000 each corner
// stands about 197 units clear of the line between its neighbours, so rounding cannot flatten one
// and the hull keeps all 100.
Points circle(int n, double radius) {
  Points pts;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * 3.141592653589793 * i / n;
    pts.push_back({static_cast<int32_t>(std::lround(radius * std::cos(a))),
                   static_cast<int32_t>(std::lround(radius * std::sin(a)))});
  }
  return pts;
}

// A target below three acts as three, and an input already at or below the target, or with fewer
// than three points, keeps its size.
TEST(SimplifyConvex, Table) {
  const Points hull100 = convex_hull(circle(100, 100000));
  ASSERT_EQ(hull100.size(), 100u);
  struct Case {
    Points in;
    size_t target;
    size_t size;
  };
  const Case cases[] = {
      {hull100, 64, 64}, {hull100, 100, 100}, {hull100, 200, 100}, {hull100, 0, 3},
      {hull100, 1, 3},   {hull100, 2, 3},     {hull100, 3, 3},     {{{0, 0}, {1, 0}}, 0, 2},
  };
  for (const Case& c : cases) {
    const Points out = simplify_convex(c.in, c.target);
    EXPECT_EQ(out.size(), c.size) << c.target;
    // What is left keeps its order: a subsequence of the input.
    size_t j = 0;
    // Walks the input once and steps j at each match, so j reaches the end only if every kept
    // point occurs in the input in the same order.
    for (const Point& p : c.in)
      if (j < out.size() && out[j] == p) ++j;
    EXPECT_EQ(j, out.size());
  }
}

// The doubled area at (10, 0) is 10 × 1 - 0 × 20 = 10, against 190 or more at the other corners.
TEST(SimplifyConvex, RemovesTheFlattestCornerLowestIndexFirst) {
  // (10, 0) spans the smallest triangle with its neighbours.
  EXPECT_EQ(simplify_convex({{0, 0}, {10, 0}, {20, 1}, {20, 20}, {0, 20}}, 4),
            (Points{{0, 0}, {20, 1}, {20, 20}, {0, 20}}));
  // A square: all four corners tie, so index 0 goes.
  EXPECT_EQ(simplify_convex({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 3), (Points{{10, 0}, {10, 10}, {0, 10}}));
}

// A recording opacity test over a set of cells.
struct Grid {
  // The callback from test() holds a pointer to this Grid, so the Grid must stay in place and
  // alive while the callback is in use.
  std::function<bool(uint32_t, uint32_t)> cell;
  uint64_t calls = 0;
  uint32_t max_col = 0, max_row = 0;
  OpacityTest test() {
    return [this](uint32_t c, uint32_t r) {
      ++calls;
      max_col = std::max(max_col, c);
      max_row = std::max(max_row, r);
      return cell(c, r);
    };
  }
};

// The outline is the hull of the opaque cells' corners, divided by the column and row counts: cell
// 4 of 10 spans 0.4 to 0.5. Nothing opaque and everything opaque both give no outline, yet a grid
// with an empty middle row gives the full rectangle. In the staircase the step corners between
// (0.25, 0) and (1, 0.75) lie on one line and drop out.
TEST(AlphaOutline, Table) {
  struct Case {
    const char* name;
    uint32_t cols, rows;
    std::function<bool(uint32_t, uint32_t)> cell;
    std::optional<Units> out;
  };
  const Case cases[] = {
      {"all opaque", 10, 10, [](uint32_t, uint32_t) { return true; }, std::nullopt},
      {"none opaque", 10, 10, [](uint32_t, uint32_t) { return false; }, std::nullopt},
      {"single cell", 10, 10, [](uint32_t c, uint32_t r) { return c == 4 && r == 4; },
       Units{{0.4f, 0.4f}, {0.5f, 0.4f}, {0.5f, 0.5f}, {0.4f, 0.5f}}},
      {"zero counts act as one", 0, 0, [](uint32_t, uint32_t) { return true; }, std::nullopt},
      {"zero columns", 0, 2, [](uint32_t, uint32_t r) { return r == 0; },
       Units{{0, 0}, {1, 0}, {1, 0.5f}, {0, 0.5f}}},
      {"staircase", 4, 4, [](uint32_t c, uint32_t r) { return c <= r; },
       Units{{0, 0}, {0.25f, 0}, {1, 0.75f}, {1, 1}, {0, 1}}},
      {"full rows but one empty", 3, 3, [](uint32_t, uint32_t r) { return r != 1; },
       Units{{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {"gap inside a row counts as covered", 5, 1, [](uint32_t c, uint32_t) { return c == 1 || c == 3; },
       Units{{0.2f, 0}, {0.8f, 0}, {0.8f, 1}, {0.2f, 1}}},
      {"single column on one row", 4, 2, [](uint32_t c, uint32_t r) { return c == 0 && r == 0; },
       Units{{0, 0}, {0.25f, 0}, {0.25f, 0.5f}, {0, 0.5f}}},
  };
  for (const Case& c : cases) {
    Grid g{c.cell};
    EXPECT_EQ(alpha_outline(c.cols, c.rows, g.test()), c.out) << c.name;
    // No cell outside the grid may be asked for. A count of zero acts as one, so only index 0 is
    // allowed there.
    EXPECT_LT(g.max_col, std::max<uint32_t>(c.cols, 1)) << c.name;
    EXPECT_LT(g.max_row, std::max<uint32_t>(c.rows, 1)) << c.name;
  }
}

TEST(AlphaOutline, RowsStopAtTheFirstOpaqueCellFromEachSide) {
  // Row 0: opaque at 2 and 7 of 10: tests 0, 1, 2 and then 9, 8, 7.
  Grid one{[](uint32_t c, uint32_t) { return c == 2 || c == 7; }};
  ASSERT_TRUE(alpha_outline(10, 1, one.test()).has_value());
  EXPECT_EQ(one.calls, 6u);
  // A single opaque cell: the right scan stops above it without testing it again.
  Grid single{[](uint32_t c, uint32_t) { return c == 3; }};
  ASSERT_TRUE(alpha_outline(10, 1, single.test()).has_value());
  // Columns 0 to 3 are read from the left, then 9 down to 4 from the right.
  EXPECT_EQ(single.calls, 4u + 6u);
  // An empty row tests every column once.
  Grid empty{[](uint32_t, uint32_t) { return false; }};
  EXPECT_FALSE(alpha_outline(10, 3, empty.test()).has_value());
  EXPECT_EQ(empty.calls, 30u);
}

TEST(AlphaOutline, CountsAbove1024ActAs1024) {
  // Only the last cell of the capped grid is opaque, so the outline reaches 1 only if the division
  // uses 1024 and not the counts passed in. 1023/1024 is exact in a float, which allows an exact
  // comparison.
  Grid g{[](uint32_t c, uint32_t r) { return c == 1023 && r == 1023; }};
  const auto out = alpha_outline(5000, 100000, g.test());
  EXPECT_EQ(g.max_col, 1023u);
  EXPECT_EQ(g.max_row, 1023u);
  const float a = 1023.0f / 1024.0f;
  EXPECT_EQ(out, (Units{{a, a}, {1, a}, {1, 1}, {a, 1}}));
}

TEST(AlphaOutline, ADiscHasAtMost64Corners) {
  // Cell centres are tested against a circle of radius 400 around 512, so opaque cells span 112 to
  // 912, or about 0.109 to 0.891. The bounds below hold because simplifying only removes hull
  // corners and never moves one outward.
  Grid g{[](uint32_t c, uint32_t r) {
    const double dx = c + 0.5 - 512, dy = r + 0.5 - 512;
    return dx * dx + dy * dy <= 400.0 * 400.0;
  }};
  const auto out = alpha_outline(1024, 1024, g.test());
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->size(), MAX_OUTLINE_POINTS);
  for (const UnitPoint& p : *out) {
    EXPECT_GE(p.x, 0.1f);
    EXPECT_LE(p.x, 0.9f);
    EXPECT_GE(p.y, 0.1f);
    EXPECT_LE(p.y, 0.9f);
  }
}

}  // namespace
