/*
 * Checks the plane geometry used for placing things: angle normalising, rectangle growth, and a
 * turn with two optional mirrors, plus the names and JSON form of length units. Nearly all tests
 * run a table of inputs and expected outputs through one function and stream the input into the
 * failure message. The tests of the turn build on each other: the expected points of apply fix the
 * convention, then unapply and matrix are checked against apply. Non-finite inputs recur
 * throughout, because the expected result for them is 0 rather than NaN.
 */
#include "geom/geom.h"
#include "json/codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace brivel::geom;

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float EPS = 1e-4f;  // "up to float rounding"

// The tolerance is absolute and applies to each coordinate separately. A NaN coordinate fails too,
// since no comparison with NaN holds.
void expect_point(Point p, float x, float y, const std::string& what = {}) {
  EXPECT_NEAR(p.x, x, EPS) << what;
  EXPECT_NEAR(p.y, y, EPS) << what;
}

// The result must lie in the half-open range [0, 360). Tiny negative angles are the hard case:
// -1e-30 + 360 rounds to exactly 360 in float, which is outside the range, so 0 is expected. An
// ordinary negative such as -450 leaves -90 after whole turns are removed and becomes 270.
TEST(NormalizeDegrees, Table) {
  struct Case {
    float in, out;
  };
  const Case cases[] = {
      {0, 0},       {90, 90},    {-90, 270}, {360, 0},        {720, 0},       {450, 90},
      {-360, 0},    {-450, 270}, {359.5f, 359.5f},            {1e30f, std::fmod(1e30f, 360.0f)},
      {NaN, 0},     {Inf, 0},    {-Inf, 0},  {-0.000001f, 0}, {-1e-30f, 0},
  };
  for (const Case& c : cases) {
    const float r = normalize_degrees(c.in);
    EXPECT_EQ(r, c.out) << c.in;
    EXPECT_TRUE(r >= 0.0f && r < 360.0f) << c.in;
  }
}

// Growing by d moves the origin by -d and adds 2d to each side, with a side never below 0: {10,
// 10, 4, 4} by -3 moves to 13, 13 and its sides 4 - 6 = -2 become 0. Each non-finite result is
// replaced by 0 on its own, so a NaN width leaves the height at 5 + 2 = 7.
TEST(RectExpand, Table) {
  struct Case {
    Rect in;
    float d;
    Rect out;
  };
  const Case cases[] = {
      {{10, 10, 4, 4}, -3, {13, 13, 0, 0}},
      {{10, 10, 4, 4}, 2, {8, 8, 8, 8}},
      {{10, 10, 4, 4}, 0, {10, 10, 4, 4}},
      {{0, 0, NaN, 5}, 1, {-1, -1, 0, 7}},
      {{0, 0, 5, Inf}, 1, {-1, -1, 7, 0}},
      {{Inf, 0, 1, 1}, 1, {0, -1, 3, 3}},
      {{0, 0, 1, 1}, NaN, {0, 0, 0, 0}},
      {{0, 0, -10, 4}, 1, {-1, -1, 0, 6}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.in.expand(c.d), c.out) << c.in.x << "," << c.in.w << " by " << c.d;
}

// make stores a normalised angle, while brace initialisation keeps the angle as written.
// is_identity therefore has to cope with raw values: 360, -720 and NaN all count as no turn, but
// 0.001 does not, so there is no tolerance.
TEST(Spin, MakeNormalisesAndIdentity) {
  EXPECT_EQ(Spin::make(450, false, false).degrees, 90);
  EXPECT_EQ(Spin::make(-90, true, false), (Spin{270, true, false}));
  EXPECT_EQ(Spin::make(NaN, false, true), (Spin{0, false, true}));

  struct Case {
    Spin s;
    bool identity;
  };
  const Case cases[] = {
      {{0, false, false}, true},    {{360, false, false}, true}, {{-720, false, false}, true},
      {{NaN, false, false}, true},  {{0, true, false}, false},   {{0, false, true}, false},
      {{0.001f, false, false}, false}, {{90, false, false}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.s.is_identity(), c.identity) << c.s.degrees;
}

// The mirror acts before the turn, both about (cx, cy). The second row shows it: (1, 0) is
// mirrored to (-1, 0) and then turned by 90 to (0, -1); turning first would give (0, 1), which the
// mirror leaves alone. Both mirrors together equal a half turn, so with 180 degrees the point
// comes back unchanged.
TEST(Spin, ApplyTable) {
  struct Case {
    Spin s;
    float cx, cy, x, y;
    float ex, ey;
  };
  const Case cases[] = {
      {{90, false, false}, 0, 0, 1, 0, 0, 1},
      {{90, true, false}, 0, 0, 1, 0, 0, -1},
      {{0, false, false}, 5, 5, 7, 9, 7, 9},
      {{0, true, false}, 10, 0, 3, 4, 17, 4},
      {{0, false, true}, 0, 10, 3, 4, 3, 16},
      {{180, false, false}, 1, 1, 2, 3, 0, -1},
      {{180, true, true}, 1, 1, 2, 3, 2, 3},
      {{270, false, false}, 0, 0, 1, 0, 0, -1},
      {{-90, false, false}, 0, 0, 0, 1, 1, 0},
      {{450, false, false}, 0, 0, 1, 0, 0, 1},  // stored unnormalised
  };
  for (const Case& c : cases) {
    expect_point(c.s.apply(c.cx, c.cy, c.x, c.y), c.ex, c.ey, std::to_string(c.s.degrees));
  }
}

TEST(Spin, UnapplyUndoesApplyForEveryFlip) {
  const float angles[] = {0, 30, 90, 135.5f, 180, 271, 359.9f, -45, 1000};
  const Point points[] = {{0, 0}, {1, 0}, {3, -7}, {120.5f, 40.25f}};
  for (float a : angles)
    for (int flips = 0; flips < 4; ++flips)
      for (Point p : points) {
        // The two low bits of the counter select the two mirrors, so 0 to 3 covers all four
        // combinations.
        const Spin s{a, (flips & 1) != 0, (flips & 2) != 0};
        // The pivot is off the origin, so an error in moving to the pivot or back shows up.
        const Point q = s.apply(10, 20, p.x, p.y);
        expect_point(s.unapply(10, 20, q.x, q.y), p.x, p.y, std::to_string(a) + " flips " + std::to_string(flips));
      }
}

// The extent is the upright box around the turned rectangle, |w cos| + |h sin| wide. A unit square
// at 45 degrees gives √2, and mirrors have no effect. Negative sides count by magnitude and
// non-finite sides as 0, so at 90 degrees a NaN width only empties the resulting height.
TEST(Spin, ExtentTable) {
  struct Case {
    Spin s;
    float w, h, ew, eh;
  };
  const float r2 = std::sqrt(2.0f);
  const Case cases[] = {
      {{90, false, false}, 100, 50, 50, 100},
      {{0, true, true}, 100, 50, 100, 50},
      {{0, false, false}, -100, 50, 100, 50},
      {{180, false, false}, 100, -50, 100, 50},
      {{45, false, false}, 1, 1, r2, r2},
      {{90, false, false}, NaN, 50, 50, 0},
      {{0, false, false}, Inf, 50, 0, 50},
  };
  for (const Case& c : cases) {
    const Size e = c.s.extent(c.w, c.h);
    EXPECT_NEAR(e.w, c.ew, EPS) << c.s.degrees << " " << c.w;
    EXPECT_NEAR(e.h, c.eh, EPS) << c.s.degrees << " " << c.w;
  }
}

// The box turns about its own centre: {0, 0, 100, 50} has its centre at (50, 25), and the turned
// size of 50 × 100 puts the corner at 50 - 25 = 25 and 25 - 50 = -25.
TEST(Spin, BoundsTable) {
  struct Case {
    Spin s;
    Rect in, out;
  };
  const Case cases[] = {
      {{90, false, false}, {0, 0, 100, 50}, {25, -25, 50, 100}},
      {{0, true, false}, {3, 4, 100, 50}, {3, 4, 100, 50}},
      {{180, false, false}, {0, 0, 100, 50}, {0, 0, 100, 50}},
      {{270, false, true}, {10, 10, 20, 40}, {0, 20, 40, 20}},
      {{90, false, false}, {NaN, 0, 100, 50}, {0, -25, 50, 100}},
      {{90, false, false}, {0, 0, NaN, 50}, {0, 25, 50, 0}},  // W uses |NaN| = 0, x the signed NaN
  };
  for (const Case& c : cases) {
    const Rect b = c.s.bounds(c.in);
    EXPECT_NEAR(b.x, c.out.x, EPS) << c.s.degrees;
    EXPECT_NEAR(b.y, c.out.y, EPS) << c.s.degrees;
    EXPECT_NEAR(b.w, c.out.w, EPS) << c.s.degrees;
    EXPECT_NEAR(b.h, c.out.h, EPS) << c.s.degrees;
  }
}

TEST(Spin, MatrixIdentityAndFlip) {
  for (float cx : {0.0f, 10.0f, -3.5f})
    for (float cy : {0.0f, 7.0f}) {
      // Array equality uses ==, for which -0.0f equals 0, so the sign of that zero is not tested.
      const auto m = Spin{0, false, false}.matrix(cx, cy);
      EXPECT_EQ(m, (std::array<float, 6>{1, 0, -0.0f, 1, 0, 0})) << cx << "," << cy;
    }
  // Mirroring about x = 10 sends x to 20 - x and leaves y alone; the two checks below multiply the
  // matrix out for y = 5.
  const auto m = Spin{0, true, false}.matrix(10, 0);
  for (float x : {0.0f, 3.0f, 20.0f, -4.0f}) {
    EXPECT_FLOAT_EQ(m[0] * x + m[2] * 5 + m[4], 20 - x);
    EXPECT_FLOAT_EQ(m[1] * x + m[3] * 5 + m[5], 5);
  }
  // A non-finite centre counts as 0.
  EXPECT_EQ((Spin{0, true, false}.matrix(NaN, Inf)), (Spin{0, true, false}.matrix(0, 0)));
}

// The six numbers are read column by column: x' = m0·x + m2·y + m4 and y' = m1·x + m3·y + m5.
// Swapping m1 and m2 would reverse the turn.
TEST(Spin, MatrixMapsAsApply) {
  const float angles[] = {0, 30, 90, 200, 333.3f};
  for (float a : angles)
    for (int flips = 0; flips < 4; ++flips) {
      const Spin s{a, (flips & 1) != 0, (flips & 2) != 0};
      const float cx = 12, cy = -8;
      const auto m = s.matrix(cx, cy);
      for (Point p : {Point{0, 0}, Point{5, 9}, Point{-30, 2}}) {
        const Point q = s.apply(cx, cy, p.x, p.y);
        expect_point({m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]}, q.x, q.y,
                     std::to_string(a));
      }
    }
}

// Composition applies inner first, then outer. A single outer mirror reverses the sense of the
// inner turn, so 30 within a mirrored 90 gives 90 - 30 = 60, and 90 within a mirrored 30 gives
// -60, stored as 300. Two outer mirrors keep the sense. Equal mirrors cancel, as in an exclusive
// or.
TEST(Spin, WithinTable) {
  struct Case {
    Spin inner, outer, out;
  };
  const Case cases[] = {
      {{30, false, false}, {90, false, false}, {120, false, false}},
      {{30, false, false}, {90, true, false}, {60, true, false}},
      {{30, false, false}, {90, false, true}, {60, false, true}},
      {{30, false, false}, {90, true, true}, {120, true, true}},
      {{0, false, true}, {0, false, true}, {0, false, false}},
      {{0, true, true}, {0, true, false}, {0, false, true}},
      {{300, false, false}, {90, false, false}, {30, false, false}},
      {{90, false, false}, {30, true, false}, {300, true, false}},
      {{400, false, false}, {400, false, false}, {80, false, false}},  // added as stored
      {{NaN, false, false}, {90, false, false}, {0, false, false}},
      {{3e38f, false, false}, {3e38f, false, false}, {0, false, false}},  // sum overflows
  };
  for (const Case& c : cases) EXPECT_EQ(c.inner.within(c.outer), c.out) << c.inner.degrees << " in " << c.outer.degrees;
}

TEST(Unit, NameTable) {
  struct Case {
    Unit unit;
    std::string_view name;
  };
  // The table is constexpr, and the static assertions below also need both lookups to work at
  // compile time.
  constexpr Case cases[] = {
      {Unit::Inches, "inches"},   {Unit::Centimeters, "centimeters"}, {Unit::Millimeters, "millimeters"},
      {Unit::Points, "points"},   {Unit::Picas, "picas"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unit_name(c.unit), c.name);
    EXPECT_EQ(unit_from_name(c.name), c.unit);
  }
  static_assert(unit_from_name("points") == Unit::Points);
  static_assert(unit_name(Unit::Picas) == "picas");
  // Matching is exact: abbreviations, capitals, surrounding spaces and other spellings are all
  // rejected.
  for (std::string_view bad : {"pt", "Points", "", "inch", " points", "centimetres"})
    EXPECT_EQ(unit_from_name(bad), std::nullopt) << bad;
}

}  // namespace

namespace brivel::geom {
namespace {

// A unit may be written as a string or as a map with one key whose value is null. The result
// column holds the unit's name on success and the full error text on failure. The column counts up
// to the last character read: "Points" with its quotes is eight characters long.
TEST(Unit, Json) {
  using json::from_text;
  EXPECT_EQ(json::to_compact(Unit::Centimeters), "\"centimeters\"");
  EXPECT_EQ(json::to_value(Unit::Picas), json::Value("picas"));
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {R"("points")", "points"},
      {R"({"inches": null})", "inches"},
      {R"("Points")",
       "unknown variant `Points`, expected one of `inches`, `centimeters`, `millimeters`, `points`, `picas` at line 1 column 8"},
      {R"({"points": null, "picas": null})", "expected value at line 1 column 15"},
      {R"({"points": 1})", "invalid type: integer `1`, expected unit at line 1 column 12"},
  };
  for (const auto& c : cases) {
    auto r = from_text<Unit>(c.text);
    EXPECT_EQ(r ? std::string(unit_name(*r)) : r.error().to_string(), c.result) << c.text;
  }
  // A value tree has no text position, so the same two-key mistake gives a different message here,
  // without line and column.
  auto two = json::from_value<Unit>(json::Value::object({{"points", nullptr}, {"picas", nullptr}}));
  ASSERT_FALSE(two);
  EXPECT_EQ(two.error().to_string(), "invalid value: map, expected map with a single key");
}

}  // namespace
}  // namespace brivel::geom
