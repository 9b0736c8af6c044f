// Outlines of named preset shapes and the adjust values and dashes a shape's
// look keeps.
#include "doc/object/preset_outline.h"
#include "doc/object/shape_look.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace brivel::doc {
namespace {

using preset::AdjLookup;

// Answers each adjust name with the caller's own fallback, so an outline built with it has its
// default proportions.
const AdjLookup NO_ADJ = [](std::string_view, double fallback) { return fallback; };

// Turns an outline into text so that a whole point list can be compared in one EXPECT_EQ.
// Coordinates are rounded to thousandths and %g drops trailing zeros, so 75.0004 prints as 75. A
// tiny negative value would print as -0 and fail to match 0. A missing outline gives "none", and
// an unclosed one ends in " open".
std::string points(const std::optional<preset::Outline>& o) {
  if (!o) return "none";
  std::string out;
  for (const geom::Point& p : o->points) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%g,%g)", std::round(p.x * 1000) / 1000, std::round(p.y * 1000) / 1000);
    out += buf;
  }
  return out + (o->closed ? "" : " open");
}

// The defaults scale with the shorter side: rightArrow at 100 by 40 has a head 20 long, and so has
// upArrow at 40 by 100. Adjust values count in 100000ths, so the trapezoid's 50000 insets its top
// by 0.5 × 40 = 20 on both sides.
TEST(PresetOutline, OutlinesByName) {
  struct Case {
    const char* preset;
    float w, h;
    std::vector<PresetAdj> adj;
    const char* expected;
  } cases[] = {
      {"chevron", 100, 50, {}, "(0,0)(75,0)(100,25)(75,50)(0,50)(25,25)"},
      // The inset is held to half the width, not 0.9 of the height.
      {"hexagon", 40, 100, {{"adj", "val 90000"}}, "(0,50)(20,0)(20,0)(40,50)(20,100)(20,100)"},
      {"rightArrow", 100, 40, {}, "(0,10)(80,10)(80,0)(100,20)(80,40)(80,30)(0,30)"},
      {"upArrow", 40, 100, {}, "(10,100)(10,20)(0,20)(20,0)(40,20)(30,20)(30,100)"},
      {"downArrow", 40, 100, {}, "(10,0)(10,80)(0,80)(20,100)(40,80)(30,80)(30,0)"},
      {"diamond", 10, 20, {}, "(5,0)(10,10)(5,20)(0,10)"},
      {"triangle", 10, 20, {{"adj", "val 0"}}, "(0,0)(10,20)(0,20)"},
      {"rtTriangle", 10, 20, {}, "(0,0)(0,20)(10,20)"},
      {"parallelogram", 100, 40, {}, "(0,40)(10,0)(100,0)(90,40)"},
      {"trapezoid", 100, 40, {{"adj", "val 50000"}}, "(0,40)(20,0)(80,0)(100,40)"},
      {"homePlate", 100, 40, {}, "(0,0)(80,0)(100,20)(80,40)(0,40)"},
      // An adjust value in another form takes the default.
      {"homePlate", 100, 40, {{"adj", "*/ 1 2"}}, "(0,0)(80,0)(100,20)(80,40)(0,40)"},
      {"leftRightArrow", 100, 40, {}, "(0,20)(20,0)(20,10)(80,10)(80,0)(100,20)(80,40)(80,30)(20,30)(20,40)"},
      {"rect", 10, 10, {}, "none"},
      {"cloud", 10, 10, {}, "none"},
  };
  for (const Case& c : cases) {
    ShapeLook look;
    look.adj = c.adj;
    // Lookups go through ShapeLook, so the raw "val ..." strings are parsed on the way to the
    // outline. The lambda refers to this iteration's look and must not outlive it.
    const AdjLookup adj = [&](std::string_view n, double d) { return look.adj_value(n, d); };
    EXPECT_EQ(points(preset::outline(c.preset, c.w, c.h, adj)), c.expected) << c.preset;
  }
}

TEST(PresetOutline, ArcsAndRoundedCorners) {
  // The default pie runs clockwise from 0 to 270 degrees: centre, then 37
  // arc points ending straight above the centre.
  const auto pie = preset::outline("pie", 100, 100, NO_ADJ);
  // A missing outline has to stop the test here, because the next lines dereference it. The size
  // check likewise guards the indexing up to 37.
  ASSERT_TRUE(pie);
  ASSERT_EQ(pie->points.size(), 38u);
  EXPECT_NEAR(pie->points[1].x, 100, 1e-3);
  EXPECT_NEAR(pie->points[37].x, 50, 1e-3);
  EXPECT_NEAR(pie->points[37].y, 0, 1e-3);
  const auto arc = preset::outline("blockArc", 100, 100, NO_ADJ);
  ASSERT_TRUE(arc);
  EXPECT_EQ(arc->points.size(), 74u);
  const auto round = preset::outline("roundRect", 100, 50, NO_ADJ);
  ASSERT_TRUE(round);
  EXPECT_EQ(round->points.size(), 28u);
  EXPECT_TRUE(round->closed);
}

// A name is drawable through a shape kind or through an outline of its own: "rect" counts although
// it has no preset outline, while "chevron" has an outline but no kind. Matching is
// case-sensitive, so "Rect" fails.
TEST(PresetOutline, WhatThePaintersDraw) {
  for (const char* name : {"rect", "ellipse", "heart", "star5", "flowChartDecision", "chevron", "pie", "leftArrow",
                           "line", "bentConnector3"})
    EXPECT_TRUE(preset::drawable(name)) << name;
  for (const char* name : {"cloud", "can", "wedgeRectCallout", "Rect", ""}) EXPECT_FALSE(preset::drawable(name)) << name;
  EXPECT_EQ(preset::drawn_kind("flowChartDecision"), ShapeKind::Diamond);
  EXPECT_EQ(preset::drawn_kind("chevron"), std::nullopt);
}

TEST(ShapeLook, HoldsAdjustValuesAndDashes) {
  ShapeLook look;
  look.kind = ShapeKind::Arrow;
  look.fill = Rgb{1, 2, 3};
  look.stroke_width = 2;
  // The first call matches the look in full. Each call after it changes one argument, so a
  // comparison that skipped that field would show up.
  EXPECT_TRUE(look.holds(ShapeKind::Arrow, Rgb{1, 2, 3}, std::nullopt, 2, false, false));
  EXPECT_FALSE(look.holds(ShapeKind::Rectangle, Rgb{1, 2, 3}, std::nullopt, 2, false, false));
  EXPECT_FALSE(look.holds(ShapeKind::Arrow, Rgb{9, 2, 3}, std::nullopt, 2, false, false));
  EXPECT_FALSE(look.holds(ShapeKind::Arrow, Rgb{1, 2, 3}, std::nullopt, 3, false, false));
  EXPECT_FALSE(look.holds(ShapeKind::Arrow, Rgb{1, 2, 3}, std::nullopt, 2, false, true));

  // Extra spaces around the number are accepted. A value that is not a number, a formula other
  // than "val" and an unknown name all return the caller's fallback, here 1.
  look.adj = {{"adj1", "val 25000"}, {"adj2", "val  -7 "}, {"adj3", "val x"}, {"adj4", "pin 0 5 10"}};
  EXPECT_EQ(look.adj_value("adj1", 1), 25000);
  EXPECT_EQ(look.adj_value("adj2", 1), -7);
  EXPECT_EQ(look.adj_value("adj3", 1), 1);
  EXPECT_EQ(look.adj_value("adj4", 1), 1);
  EXPECT_EQ(look.adj_value("missing", 1), 1);

  // No dash name and "solid" both give an empty pattern, so the pattern alone cannot tell them
  // apart.
  EXPECT_TRUE(look.dash_pattern().empty());
  look.dash = "sysDashDot";
  EXPECT_EQ(look.dash_pattern(), (std::vector<float>{3, 1, 1, 1}));
  look.dash = "solid";
  EXPECT_TRUE(look.dash_pattern().empty());
}

}  // namespace
}  // namespace brivel::doc
