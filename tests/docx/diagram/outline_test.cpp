// Preset outlines of diagram shapes: kinds, adjustments, the polygons and
// the turned path.

#include "docx/diagram/support.h"

#include <cmath>

namespace brivel::docx::test {
namespace {

namespace dg = read::diagram;
using dg::Pt;

// Checks how a preset name, a box size and adjustment values become corner points, and how those
// points become path segments. geom wraps adjustment guides in the element that raw_adj and
// outline read them from; passing null instead gives the defaults. outline works in the box's own
// coordinates with y pointing down, and outline_path then flips, turns, moves and clamps the
// points. The expected lists fix the starting corner and the direction as well as the positions.
El geom(std::string_view gds) {
  auto el = xml::parse("<a:prstGeom xmlns:a=\"" + std::string(uri::NS_A) + "\"><a:avLst>" + std::string(gds) +
                       "</a:avLst></a:prstGeom>");
  EXPECT_TRUE(el);
  return el ? std::move(*el) : El{};
}

void expect_points(const std::vector<Pt>& got, const std::vector<Pt>& want, double tol = 1e-9) {
  // A failed ASSERT leaves only this helper, not the calling test, but it keeps the loop from
  // indexing past the shorter list.
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); ++k) {
    EXPECT_NEAR(got[k][0], want[k][0], tol) << "point " << k;
    EXPECT_NEAR(got[k][1], want[k][1], tol) << "point " << k;
  }
}

TEST(DiagramOutline, KindOfIsExact) {
  using K = doc::ShapeKind;
  // Two different outcomes: an unknown name, or one in the wrong case, falls back to Rectangle,
  // while nullopt marks a preset that is known but has no shape kind.
  const std::pair<const char*, std::optional<K>> cases[] = {
      {"rect", K::Rectangle},         {"Rect", K::Rectangle},       {"cloud", K::Rectangle},
      {"roundRect", K::RoundedRectangle}, {"ellipse", K::Ellipse},  {"triangle", K::Triangle},
      {"diamond", K::Diamond},        {"rightArrow", K::Arrow},     {"star4", K::Star},
      {"star5", K::Star},             {"star6", K::Star},           {"heart", K::Heart},
      {"chevron", std::nullopt},      {"pie", std::nullopt},        {"line", std::nullopt},
      {"upDownArrow", std::nullopt},  {"straightConnector1", std::nullopt},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(dg::kind_of(name), kind) << name;
}

TEST(DiagramOutline, RawAdjWantsAPlainValue) {
  // The default passed in is -1, so -1 here means "not read". 1e300 is a valid double and is cut
  // to 1e9; 1e999 does not fit a double and counts as unreadable.
  const std::pair<const char*, double> cases[] = {
      {"val 90000", 90'000},  {"val  12.5 ", 12.5}, {"val -3", -3},     {"val 1e300", 1e9},
      {"val12", -1},          {"VAL 5", -1},        {"val abc", -1},    {"val inf", -1},
      {"val nan", -1},        {"val 1e999", -1},    {"*/ 1 2 3", -1},   {"val ", -1},
  };
  for (const auto& [fmla, want] : cases) {
    const El g = geom(std::string("<a:gd name=\"adj\" fmla=\"") + fmla + "\"/>");
    EXPECT_EQ(dg::raw_adj(&g, "adj", -1), want) << fmla;
  }
  // Names must match in full, so adj1 is not taken for adj, and of two guides with the same name
  // the first wins.
  const El two = geom("<a:gd name=\"adj1\" fmla=\"val 7\"/><a:gd name=\"adj\" fmla=\"val 1\"/><a:gd name=\"adj\" fmla=\"val 2\"/>");
  EXPECT_EQ(dg::raw_adj(&two, "adj", -1), 1);
  EXPECT_EQ(dg::raw_adj(&two, "adj2", -1), -1);
  EXPECT_EQ(dg::raw_adj(nullptr, "adj", 5), 5);
}

TEST(DiagramOutline, Polygons) {
  const El none = geom("");
  struct Case {
    const char* preset;
    double w, h;
    std::string gds;
    std::vector<Pt> want;
  };
  // Adjustments count in 100,000ths. The narrow hexagon asks for 40 × 0.9 = 36 but gets 20, and
  // the points that then coincide are kept. By default the wide hexagon cuts in by 40 × 0.25 = 10
  // and the arrow heads are 40 × 0.5 = 20 long. The triangle's apex stops at the right edge, x =
  // 100, instead of going to 200.
  const Case cases[] = {
      {"chevron", 100, 50, "", {{0, 0}, {75, 0}, {100, 25}, {75, 50}, {0, 50}, {25, 25}}},
      // The adjustment reaches past half the width: d stops at 20, not 36.
      {"hexagon", 40, 100, "<a:gd name=\"adj\" fmla=\"val 90000\"/>",
       {{0, 50}, {20, 0}, {20, 0}, {40, 50}, {20, 100}, {20, 100}}},
      {"hexagon", 100, 40, "", {{0, 20}, {10, 0}, {90, 0}, {100, 20}, {90, 40}, {10, 40}}},
      {"rightArrow", 100, 40, "", {{0, 10}, {80, 10}, {80, 0}, {100, 20}, {80, 40}, {80, 30}, {0, 30}}},
      {"leftArrow", 100, 40, "", {{100, 10}, {20, 10}, {20, 0}, {0, 20}, {20, 40}, {20, 30}, {100, 30}}},
      {"upArrow", 40, 100, "", {{10, 100}, {10, 20}, {0, 20}, {20, 0}, {40, 20}, {30, 20}, {30, 100}}},
      {"downArrow", 40, 100, "", {{10, 0}, {10, 80}, {0, 80}, {20, 100}, {40, 80}, {30, 80}, {30, 0}}},
      {"leftRightArrow", 100, 40, "",
       {{0, 20}, {20, 0}, {20, 10}, {80, 10}, {80, 0}, {100, 20}, {80, 40}, {80, 30}, {20, 30}, {20, 40}}},
      {"upDownArrow", 40, 100, "",
       {{20, 0}, {0, 20}, {10, 20}, {10, 80}, {0, 80}, {20, 100}, {40, 80}, {30, 80}, {30, 20}, {40, 20}}},
      {"triangle", 100, 50, "<a:gd name=\"adj\" fmla=\"val 200000\"/>", {{100, 0}, {100, 50}, {0, 50}}},
      {"diamond", 100, 50, "", {{50, 0}, {100, 25}, {50, 50}, {0, 25}}},
      {"rtTriangle", 100, 50, "", {{0, 0}, {0, 50}, {100, 50}}},
      {"parallelogram", 100, 40, "", {{0, 40}, {10, 0}, {100, 0}, {90, 40}}},
      {"trapezoid", 100, 40, "", {{0, 40}, {10, 0}, {90, 0}, {100, 40}}},
      {"homePlate", 100, 40, "", {{0, 0}, {80, 0}, {100, 20}, {80, 40}, {0, 40}}},
      {"line", 100, 40, "", {{0, 0}, {100, 40}}},
      {"rect", 100, 40, "", {{0, 0}, {100, 0}, {100, 40}, {0, 40}}},
      {"cloud", 100, 40, "", {{0, 0}, {100, 0}, {100, 40}, {0, 40}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    const El g = geom(c.gds);
    const auto pts = dg::outline(c.preset, c.w, c.h, &g);
    ASSERT_TRUE(pts);
    expect_points(*pts, c.want);
  }
  // No outline is a valid answer here: these presets are drawn as upright shapes even when turned.
  for (const char* p : {"ellipse", "heart", "star4", "star5", "star6"}) EXPECT_FALSE(dg::outline(p, 10, 10, &none)) << p;
}

TEST(DiagramOutline, Pentagon) {
  const auto pts = dg::outline("pentagon", 100, 100, nullptr);
  ASSERT_TRUE(pts);
  // The corners lie on a circle of radius 50 about (50, 50), from the top in steps of 72 degrees:
  // 50 + 50 × sin 72° = 97.55. The wider tolerance covers the two-decimal rounding.
  expect_points(*pts, {{50, 0}, {97.55, 34.55}, {79.39, 90.45}, {20.61, 90.45}, {2.45, 34.55}}, 0.005);
}

TEST(DiagramOutline, RoundedRectangle) {
  const auto pts = dg::outline("roundRect", 100, 50, nullptr);
  ASSERT_TRUE(pts);
  // Four corner arcs of 7 points each, clockwise; the straight edges are just the gaps between
  // arcs, such as from point 6 to point 7.
  ASSERT_EQ(pts->size(), 28u);
  // Radius 50 × 0.16667; the first arc runs from the top edge to the right one.
  const double r = 50 * 0.16667;
  expect_points({(*pts)[0], (*pts)[6], (*pts)[7], (*pts)[27]}, {{100 - r, 0}, {100, r}, {100, 50 - r}, {r, 0}}, 1e-9);
}

TEST(DiagramOutline, PiesAndArcs) {
  // Defaults: clockwise from 0 to 270 degrees.
  auto pie = dg::outline("pie", 100, 100, nullptr);
  ASSERT_TRUE(pie);
  // The centre comes first, then 37 arc points, so 36 steps of 7.5 degrees for a sweep of 270.
  ASSERT_EQ(pie->size(), 38u);
  expect_points({(*pie)[0], (*pie)[1], (*pie)[37]}, {{50, 50}, {100, 50}, {50, 0}}, 1e-9);

  // Angles are in 60,000ths of a degree: 5400000 is 90. The sweep 0 - 90 = -90 becomes 270, so the
  // arc ends at 360, the right-hand point.
  const El quarter = geom("<a:gd name=\"adj1\" fmla=\"val 5400000\"/><a:gd name=\"adj2\" fmla=\"val 0\"/>");
  pie = dg::outline("pie", 100, 100, &quarter);
  expect_points({(*pie)[1], (*pie)[37]}, {{50, 100}, {100, 50}}, 1e-9);  // 90 to 360

  // Equal angles mean an empty sweep, not a full turn: all arc points fall on the first one.
  const El same = geom("<a:gd name=\"adj1\" fmla=\"val 600000\"/><a:gd name=\"adj2\" fmla=\"val 600000\"/>");
  pie = dg::outline("pie", 100, 100, &same);
  for (size_t k = 2; k < pie->size(); ++k) expect_points({(*pie)[k]}, {(*pie)[1]});

  // The sweep keeps the remainder's sign, then is raised into one turn.
  EXPECT_EQ(dg::sweep_of(180, 0), 180);
  EXPECT_EQ(dg::sweep_of(0, 270), 270);
  EXPECT_EQ(dg::sweep_of(10, 10), 0);
  EXPECT_EQ(dg::sweep_of(0, 720), 0);
  // The remainder of -90 by 360 stays -90, and adding 360 gives 270.
  EXPECT_EQ(dg::sweep_of(0, -90), 270);

  // The block arc's default band: the upper half, thickness 12.5.
  const auto arc = dg::outline("blockArc", 100, 50, nullptr);
  ASSERT_TRUE(arc);
  // Two arcs of 37 points: the outer one runs left to right over the top, the inner one back from
  // right to left, so that together they bound the band. Points 18 and 55 are their middles.
  ASSERT_EQ(arc->size(), 74u);
  expect_points({(*arc)[0], (*arc)[18], (*arc)[36], (*arc)[37], (*arc)[55], (*arc)[73]},
                {{0, 25}, {50, 0}, {100, 25}, {87.5, 25}, {50, 12.5}, {12.5, 25}}, 1e-9);
}

TEST(DiagramOutline, TurnedPath) {
  // A quarter turn about the centre: (0, 0) of a 100 × 50 box lands at (75, −25).
  const std::vector<Pt> rect = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
  // Seen from the centre (50, 25) the first corner is (-50, -25); a clockwise quarter turn makes
  // it (25, -50), and adding the centre gives (75, -25).
  auto segs = dg::outline_path(rect, 100, 50, false, false, 90, 0, 0, true);
  ASSERT_EQ(segs.size(), 5u);
  const auto& m = std::get<doc::seg::Move>(segs[0].value);
  EXPECT_NEAR(m.x, 75, 1e-4);
  EXPECT_NEAR(m.y, -25, 1e-4);
  EXPECT_EQ(segs[4], doc::PathSeg::close());

  // A flipped right triangle has its right angle at the bottom right.
  const auto tri = *dg::outline("rtTriangle", 100, 50, nullptr);
  // The flip mirrors x within the width before the offset is added: (0, 0) becomes (100, 0), then
  // (110, 20).
  segs = dg::outline_path(tri, 100, 50, true, false, 0, 10, 20, true);
  EXPECT_EQ(segs[0], doc::PathSeg::move(110, 20));
  EXPECT_EQ(segs[1], doc::PathSeg::line(110, 70));
  EXPECT_EQ(segs[2], doc::PathSeg::line(10, 70));

  // Open outlines have no close; numbers that are not numbers become 0,
  // the rest stay within the page bounds.
  const std::vector<Pt> odd = {{NAN, 5}, {-1e9, 1e9}};
  segs = dg::outline_path(odd, 0, 0, false, false, 0, 0, 0, false);
  ASSERT_EQ(segs.size(), 2u);
  // The y of 5 is lost as well: a NaN in x takes the whole point to (0, 0).
  EXPECT_EQ(segs[0], doc::PathSeg::move(0, 0));
  EXPECT_EQ(segs[1], doc::PathSeg::line(-14'400, 14'400));
}

}  // namespace
}  // namespace brivel::docx::test
