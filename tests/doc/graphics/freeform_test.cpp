// Freeforms and ink: tools and their opacity, cleaning, placing into a box,
// the distance to the strokes, equality and the JSON form.
#include "doc/graphics/freeform.h"

#include <gtest/gtest.h>

#include "float_values.h"

#include <cmath>
#include <limits>

#include "json/codec.h"
#include "json_sources.h"

namespace brivel::doc {
namespace {

using source_cases::expect_outcomes;
using source_cases::SourceCase;

using test_floats::NaN;
using test_floats::INF;

TEST(InkTool, NamesAndOpacity) {
  struct Case {
    const char* name;
    std::optional<InkTool> tool;
  } cases[] = {
      {"pen", InkTool::Pen},          {"PEN", InkTool::Pen},      {"Pencil", InkTool::Pencil},
      {"hIGHLIGHTER", InkTool::Highlighter}, {" pen", std::nullopt}, {"pen ", std::nullopt},
      {"", std::nullopt},             {"marker", std::nullopt},   {"pens", std::nullopt},
  };
  // Case is ignored, but the whole string has to match: blanks are not trimmed and longer words
  // are refused. The JSON reader below is stricter and refuses "Pen".
  for (const Case& c : cases) EXPECT_EQ(parse_ink_tool(c.name), c.tool) << c.name;

  struct Stroke {
    InkTool tool;
    float alpha;
  } strokes[] = {{InkTool::Pen, 1.0f}, {InkTool::Pencil, 0.85f}, {InkTool::Highlighter, 0.5f}};
  for (const Stroke& s : strokes) {
    // The tool alone decides the opacity, and the stroke comes out as one open path without an
    // order.
    Freeform f = Freeform::ink_stroke(s.tool, 100, 40, {{0, 0}, {50, 20}, {NaN, 1}, {100, 40}});
    EXPECT_EQ(f.alpha, s.alpha);
    EXPECT_EQ(f.ink, s.tool);
    EXPECT_FALSE(f.order);
    ASSERT_EQ(f.paths.size(), 1u);
    EXPECT_FALSE(f.paths[0].closed);
    // Made through sanitized: the point without a value is gone.
    EXPECT_EQ(f.paths[0].pts, (std::vector<FreePoint>{{0, 0}, {50, 20}, {100, 40}}));
  }
  // Without points the stroke's path is dropped altogether instead of staying behind as an empty
  // one.
  EXPECT_TRUE(Freeform::ink_stroke(InkTool::Pen, 10, 10, {}).paths.empty());
}

TEST(FreeformSanitized, SizesAlphaPathsAndPoints) {
  struct Size {
    float in;
    float out;
  } sizes[] = {{-5, 0}, {2e6f, 1e6f}, {NaN, 0}, {INF, 0}, {0, 0}, {12.5f, 12.5f}};
  // Finite sizes are clamped to 0 to 1e6. Infinity becomes 0 and not the upper limit, since it
  // counts as having no value.
  for (const Size& s : sizes) {
    Freeform f;
    f.w = s.in;
    f.h = s.in;
    f = Freeform::sanitized(f);
    EXPECT_EQ(f.w, s.out) << s.in;
    EXPECT_EQ(f.h, s.out) << s.in;
  }
  struct Alpha {
    float in;
    float out;
  } alphas[] = {{NaN, 1}, {1.5f, 1}, {-0.2f, 0}, {0.3f, 0.3f}, {-INF, 1}};
  // An opacity without a value falls back to opaque, so even -INF gives 1, while the finite -0.2
  // is clamped to 0.
  for (const Alpha& a : alphas) {
    Freeform f;
    f.alpha = a.in;
    EXPECT_EQ(Freeform::sanitized(f).alpha, a.out) << a.in;
  }

  Freeform many;
  // Each path carries its index as x, so the check on path 255 shows that the first 256 are kept
  // in order.
  for (int k = 0; k < 300; ++k) many.paths.push_back(FreePath{{{static_cast<float>(k), 0}}, false});
  many = Freeform::sanitized(many);
  ASSERT_EQ(many.paths.size(), 256u);
  EXPECT_EQ(many.paths[255].pts[0][0], 255.0f);

  Freeform pts;
  // One coordinate without a value is enough to drop the point, and a path that loses its last
  // point goes as well.
  pts.paths.push_back(FreePath{{{NaN, 0}, {1, NaN}}, true});
  FreePath long_path;
  for (int k = 0; k < 6000; ++k) long_path.pts.push_back({static_cast<float>(k), 0});
  pts.paths.push_back(long_path);
  // Coordinates too large are clamped to 1e6 either way, but the point holding infinity is
  // dropped, not clamped.
  pts.paths.push_back(FreePath{{{3e6f, -3e6f}, {INF, 0}}, true});
  pts.ink = InkTool::Pencil;
  pts.order = 4;
  pts = Freeform::sanitized(pts);
  // The path of points without values is gone; the long one keeps 5,000.
  ASSERT_EQ(pts.paths.size(), 2u);
  EXPECT_EQ(pts.paths[0].pts.size(), 5000u);
  EXPECT_EQ(pts.paths[0].pts.back()[0], 4999.0f);
  EXPECT_EQ(pts.paths[1].pts, (std::vector<FreePoint>{{1e6f, -1e6f}}));
  EXPECT_TRUE(pts.paths[1].closed);
  EXPECT_EQ(pts.ink, InkTool::Pencil);
  EXPECT_EQ(pts.order, 4u);
  // Cleaning a clean record must change nothing, so it can be repeated freely.
  EXPECT_EQ(Freeform::sanitized(pts), pts);
}

Freeform triangle() {
  Freeform f;
  f.w = 10;
  f.h = 10;
  // The closing side runs from 0/10 back to 0/0 along the left edge; the distance cases rely on
  // that.
  f.paths.push_back(FreePath{{{0, 0}, {10, 0}, {0, 10}}, true});
  return f;
}

TEST(FreeformPlaced, ScaleAndOffset) {
  // Each axis has its own scale, here 20 / 10 = 2 and 5 / 10 = 0.5, applied before the offset:
  // 10/0 becomes 120/200 and 0/10 becomes 100/205.
  auto placed = triangle().placed(100, 200, 20, 5);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].first, (std::vector<FreePoint>{{100, 200}, {120, 200}, {100, 205}}));
  EXPECT_TRUE(placed[0].second);

  // Width 0: scale 1, only moved; a path without points still yields a list.
  Freeform flat;
  // The zero width avoids a division by 0: x is 3 + 10 = 13, while y still scales by 20 / 10 and
  // gives 4 * 2 + 10 = 18.
  flat.w = 0;
  flat.h = 10;
  flat.paths.push_back(FreePath{{{3, 4}}, false});
  flat.paths.push_back(FreePath{});
  placed = flat.placed(10, 10, 50, 20);
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].first, (std::vector<FreePoint>{{13, 18}}));
  EXPECT_TRUE(placed[1].first.empty());

  // A box without a value scales by 1 as well.
  placed = triangle().placed(0, 0, NaN, INF);
  EXPECT_EQ(placed[0].first[1], (FreePoint{10, 0}));

  // Unsanitized records are looked at only up to the limits.
  Freeform big;
  for (int k = 0; k < 300; ++k) {
    FreePath p;
    // The first path goes over the point limit and the number of paths over the path limit, so one
    // call tests both.
    p.pts.assign(k == 0 ? 6000 : 1, FreePoint{1, 1});
    big.paths.push_back(p);
  }
  placed = big.placed(0, 0, 1, 1);
  ASSERT_EQ(placed.size(), 256u);
  EXPECT_EQ(placed[0].first.size(), 5000u);
}

TEST(FreeformDistance, Cases) {
  Freeform single;
  single.paths.push_back(FreePath{{{3, 4}}, false});
  Freeform open_two;
  open_two.paths.push_back(FreePath{{{0, 0}, {10, 0}}, false});
  Freeform closed_two = open_two;
  closed_two.paths[0].closed = true;
  Freeform open_triangle = triangle();
  open_triangle.paths[0].closed = false;
  // The shapes are outlines, not areas: 2/5 lies inside the triangle, yet its distance is 2, to
  // the left edge. Opening the path removes that edge, so -1/5 is measured to the slanted side, 6
  // / sqrt(2) = 4.2426, instead of 1 to the left edge. Beyond the end of a stroke the end point
  // counts: 13/4 is 3 and 4 away from 10/0, which makes 5.
  struct Case {
    const char* what;
    Freeform f;
    float px, py;
    std::optional<float> d;
  } cases[] = {
      {"no points", Freeform{}, 1, 1, std::nullopt},
      {"single point", single, 0, 0, 5.0f},
      {"on the stroke", open_two, 5, 0, 0.0f},
      {"beyond the end", open_two, 13, 4, 5.0f},
      {"closing side counts", triangle(), 2, 5, 2.0f},
      {"open: no closing side", open_triangle, -1, 5, 4.2426405f},
      {"closed: the closing side", triangle(), -1, 5, 1.0f},
      {"two points closed: one side", closed_two, 5, 3, 3.0f},
  };
  for (const Case& c : cases) {
    // The box has the freeform's own size, so the scale is 1 and the expected distances are in its
    // own units.
    auto d = c.f.distance(0, 0, c.f.w > 0 ? c.f.w : 1, c.f.h > 0 ? c.f.h : 1, c.px, c.py);
    if (!c.d) {
      EXPECT_FALSE(d) << c.what;
      continue;
    }
    ASSERT_TRUE(d) << c.what;
    EXPECT_NEAR(*d, *c.d, 1e-5) << c.what;
  }
  // Placed into a box twice its size, the distance is in page points.
  EXPECT_NEAR(*triangle().distance(0, 0, 20, 20, 30, 0), 10.0f, 1e-5);
  // Points without values are passed over.
  Freeform nan = open_two;
  nan.paths[0].pts.push_back({NaN, NaN});
  EXPECT_NEAR(*nan.distance(0, 0, 1, 1, 5, 2), 2.0f, 1e-5);
}

TEST(Freeform, Equality) {
  Freeform a = triangle();
  Freeform b = a;
  EXPECT_EQ(a, b);
  b.paths[0].closed = false;
  EXPECT_NE(a, b);
  // Starting again from a copy keeps each inequality below down to a single differing field.
  b = a;
  b.w = -0.0f;
  a.w = 0.0f;
  EXPECT_EQ(a, b);
  b.ink = InkTool::Pen;
  EXPECT_NE(a, b);
  b = a;
  b.order = 1;
  EXPECT_NE(a, b);
  b = a;
  // Floats compare by value: the two zeros above are equal, while NaN makes a record unequal even
  // to itself.
  b.alpha = NaN;
  EXPECT_NE(b, b);
}

TEST(FreeformJson, FormsAndFaults) {
  // Width, height, paths and alpha are written even at their defaults, ink and order just when
  // set. The array form takes the fields in the order they are written. An array that is too long
  // is worded differently depending on the source it is read from, hence the extra strings.
  const SourceCase cases[] = {
      {R"({"paths": []})", R"({"w":0.0,"h":0.0,"paths":[],"alpha":1.0})"},
      {"{}", R"({"w":0.0,"h":0.0,"paths":[],"alpha":1.0})"},
      // Not sanitized on reading.
      {R"({"alpha": 7, "w": -3})", R"({"w":-3.0,"h":0.0,"paths":[],"alpha":7.0})"},
      {R"({"w": 10, "h": 5, "paths": [{"pts": [[0, 0], [1.5, 2]], "closed": true}, {}], "alpha": 0.5,)"
       R"( "ink": "highlighter", "order": 3, "tool": "pen"})",
       R"({"w":10.0,"h":5.0,"paths":[{"pts":[[0.0,0.0],[1.5,2.0]],"closed":true},{"pts":[],"closed":false}],)"
       R"("alpha":0.5,"ink":"highlighter","order":3})"},
      {R"({"ink": null, "order": null})", R"({"w":0.0,"h":0.0,"paths":[],"alpha":1.0})"},
      {R"([1, 2, [[[[3, 4]]]], 0.5, "pen", 9])",
       R"({"w":1.0,"h":2.0,"paths":[{"pts":[[3.0,4.0]],"closed":false}],"alpha":0.5,"ink":"pen","order":9})"},
      {R"({"ink": "Pen"})", "unknown variant `Pen`, expected one of `pen`, `pencil`, `highlighter`"},
      {R"({"order": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"order": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"paths": [{"pts": [[1]]}]})", "invalid length 1, expected an array of length 2"},
      {R"({"paths": [{"pts": [[1, 2, 3]]}]})", "trailing characters", "invalid length 3, expected 2 elements in sequence",
       "invalid length 3, expected fewer elements in array"},
      {R"({"paths": [{"pts": [["1", 2]]}]})", R"(invalid type: string "1", expected f32)"},
      {R"({"w": 1, "w": 2})", "duplicate field `w`", nullptr, R"({"w":2.0,"h":0.0,"paths":[],"alpha":1.0})"},
  };
  expect_outcomes<Freeform>(cases);
}

}  // namespace
}  // namespace brivel::doc
