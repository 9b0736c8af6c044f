// The lasso: which objects a loop picks, when the pick goes stale, and
// moving, deleting and recolouring what it picked.

#include "draw_support.h"

#include "doc/document/document.h"
#include "doc/text/paragraph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine::draw_test {
namespace {

// A floating picture and an inline one of 50 × 50 (no bytes needed to
// place them).
std::string picture(const std::string& placement) {
  return R"({"type":"image","media":"none.png","w":50,"h":50,"float":)" + placement + "}";
}
const std::string FLOATING = picture(arrange_test::placement(300, 500));
const std::string INLINE = picture(R"({"wrap":"inline"})");

// Two lines of text, the second holding a floating picture centred at
// (325, 525) and an inline one.
Session with_pictures() {
  return laid(document({para("First."), para(ANCHOR + ANCHOR + "Pictures.", {FLOATING, INLINE})}));
}

TEST(DrawLasso, WhatALoopPicks) {
  struct LassoCase {
    const char* what;
    std::string params;
    std::string answer;
  };
  // A stroke along y 300 from 100 to 190 (ten points), anchored at the
  // start of paragraph 1, before the two pictures (now at 3 and 6).
  const LassoCase cases[] = {
      {"three points", R"({"page":0,"points":[[50,250],[400,250],[50,400]]})",
       R"({"count":1,"page":0,"selected":[{"off":0,"path":[1],"story":"body"}]})"},
      {"two usable points", R"({"page":0,"points":[[50,250],[400,250],["x",3],[1]]})",
       "bad parameters: a lasso loop needs at least three points"},
      {"the ink and the floating picture's centre", lasso_box(50, 250, 400, 600),
       R"({"count":2,"page":0,"selected":[{"off":0,"path":[1],"story":"body"},{"off":3,"path":[1],"story":"body"}]})"},
      {"six of ten points is 60 %", lasso_box(50, 250, 155, 350),
       R"({"count":1,"page":0,"selected":[{"off":0,"path":[1],"story":"body"}]})"},
      {"five of ten is not", lasso_box(50, 250, 145, 350), R"({"count":0,"page":0,"selected":[]})"},
      {"the picture's box but not its centre", lasso_box(290, 490, 320, 600), R"({"count":0,"page":0,"selected":[]})"},
      {"no points", R"({"page":0,"points":[]})", "bad parameters: a lasso loop needs at least three points"},
      {"points without a page", R"({"points":[]})", "bad parameters: `page` (0-based) is required"},
      {"clear", R"({"clear":true,"page":0,"points":[]})", R"({"count":0,"selected":[]})"},
  };
  for (const LassoCase& c : cases) {
    Session s = with_pictures();
    ASSERT_NE(outcome(s, "draw.stroke", stroke(across(300, 100, 190))), "") << c.what;
    ASSERT_TRUE(shape_at(s, 1, 0)) << c.what;
    EXPECT_EQ(outcome(s, "draw.lasso", c.params), c.answer) << c.what;
  }
}

TEST(DrawLasso, SixtyPercentOfTheSampledPoints) {
  // 64 points, all sampled: 39 inside (61 %) picks, 38 (59 %) does not.
  Pts pts;
  for (int k = 0; k < 64; ++k) pts.emplace_back(100 + k, 300);
  for (const auto& [edge, picked] : {std::pair{138.5F, true}, std::pair{137.5F, false}}) {
    Session s = lines(1);
    ASSERT_NE(outcome(s, "draw.stroke", stroke(pts)), "");
    EXPECT_EQ(outcome(s, "draw.lasso", lasso_box(50, 250, edge, 350)).find(R"("count":1)") != std::string::npos,
              picked)
        << edge;
  }
  // 130 points are sampled every third: 44 taken.
  pts.clear();
  for (int k = 0; k < 130; ++k) pts.emplace_back(100 + k, 300);
  for (const auto& [edge, picked] : {std::pair{179.5F, true}, std::pair{176.5F, false}}) {
    Session s = lines(1);
    ASSERT_NE(outcome(s, "draw.stroke", stroke(pts)), "");
    EXPECT_EQ(outcome(s, "draw.lasso", lasso_box(50, 250, edge, 350)).find(R"("count":1)") != std::string::npos,
              picked)
        << edge;
  }
}

TEST(DrawLasso, ALongLoopIsThinnedToEverySecondPoint) {
  // 1000 points: the even ones go round the stroke, the odd ones round a
  // place far below it. Thinned to the even ones, the loop holds the
  // stroke; all 1000 zigzag between the two places.
  Session s = lines(1);
  ASSERT_NE(outcome(s, "draw.stroke", stroke(across(300, 100, 190))), "");
  // The point a share t of the way round the rectangle's outline.
  auto round = [](float t, float x0, float y0, float x1, float y1) -> std::pair<float, float> {
    const float side = t * 4;
    if (side < 1) return {x0 + (x1 - x0) * side, y0};
    if (side < 2) return {x1, y0 + (y1 - y0) * (side - 1)};
    if (side < 3) return {x1 - (x1 - x0) * (side - 2), y1};
    return {x0, y1 - (y1 - y0) * (side - 3)};
  };
  Pts loop;
  for (int k = 0; k < 500; ++k) {
    const float t = static_cast<float>(k) / 500;
    loop.push_back(round(t, 50, 250, 250, 350));
    loop.push_back(round(t, 50, 650, 250, 750));
  }
  const std::string params = R"({"page":0,"points":)" + points_json(loop) + "}";
  EXPECT_EQ(outcome(s, "draw.lasso", params), R"({"count":1,"page":0,"selected":[{"off":0,"path":[0],"story":"body"}]})");
}

TEST(DrawLasso, HiddenInkIsLeftOutButPicturesAreNot) {
  Session s = with_pictures();
  ASSERT_NE(outcome(s, "draw.stroke", stroke(across(300, 100, 190))), "");
  ASSERT_EQ(outcome(s, "review.hideInk"), R"({"value":true})");
  EXPECT_EQ(outcome(s, "draw.lasso", lasso_box(50, 250, 400, 600)),
            R"({"count":1,"page":0,"selected":[{"off":3,"path":[1],"story":"body"}]})");
}

TEST(DrawLasso, TheSelectionGoesStale) {
  Session s = lines(2);
  ASSERT_NE(outcome(s, "draw.stroke", stroke(across(300, 100, 190))), "");
  // Two moves in a row: each stores the pick again for its own change.
  ASSERT_NE(outcome(s, "draw.lasso", lasso_box(50, 250, 400, 350)).find(R"("count":1)"), std::string::npos);
  const float x = arrange_test::float_at(s, 1, 0).x;
  EXPECT_EQ(outcome(s, "draw.lassoMove", R"({"dx":10,"dy":-5})"), R"({"moved":1})");
  EXPECT_EQ(outcome(s, "draw.lassoMove", R"({"dx":10,"dy":0})"), R"({"moved":1})");
  EXPECT_FLOAT_EQ(arrange_test::float_at(s, 1, 0).x, x + 20);
  EXPECT_EQ(s.undo_stack.back()->label, "Move Selected Ink");
  // Typing is a change of another command's: the pick is stale.
  cmd_test::select(s, 0, 0, 0, 0);
  ASSERT_NE(outcome(s, "text.insert", R"({"text":"x"})"), "");
  EXPECT_EQ(outcome(s, "draw.lassoDelete"), "nothing is selected with the lasso");
  EXPECT_EQ(outcome(s, "draw.lassoMove", R"({"dx":1,"dy":1})"), "nothing is selected with the lasso");
  // A loop that picks nothing drops an earlier pick.
  ASSERT_NE(outcome(s, "draw.lasso", lasso_box(50, 250, 400, 350)).find(R"("count":1)"), std::string::npos);
  ASSERT_EQ(outcome(s, "draw.lasso", lasso_box(50, 600, 400, 700)), R"({"count":0,"page":0,"selected":[]})");
  EXPECT_EQ(outcome(s, "draw.lassoMove", R"({"dx":1,"dy":1})"), "nothing is selected with the lasso");
  // And a clear drops it too.
  ASSERT_NE(outcome(s, "draw.lasso", lasso_box(50, 250, 400, 350)).find(R"("count":1)"), std::string::npos);
  ASSERT_EQ(outcome(s, "draw.lasso", R"({"clear":true})"), R"({"count":0,"selected":[]})");
  EXPECT_EQ(outcome(s, "draw.lassoColor", R"({"color":"FF0000"})"), "nothing is selected with the lasso");
}

TEST(DrawLasso, MovesStayNearThePage) {
  Session s = lines(1);
  ASSERT_NE(outcome(s, "draw.stroke", stroke(across(300, 100, 190))), "");
  ASSERT_NE(outcome(s, "draw.lasso", lasso_box(50, 250, 400, 350)).find(R"("count":1)"), std::string::npos);
  EXPECT_EQ(outcome(s, "draw.lassoMove", R"({"dx":"1","dy":0})"), "bad parameters: `dx` (number) is required");
  EXPECT_EQ(outcome(s, "draw.lassoMove", R"({"dx":1})"), "bad parameters: `dy` (number) is required");
  // A step of 20000 is cut to 10000, and the offset to 4000, however many
  // moves follow.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(outcome(s, "draw.lassoMove", R"({"dx":20000,"dy":-20000})"), R"({"moved":1})");
  EXPECT_EQ(arrange_test::float_at(s, 0, 0).x, 4000);
  EXPECT_EQ(arrange_test::float_at(s, 0, 0).y, -4000);
  EXPECT_EQ(outcome(s, "draw.lassoMove", R"({"dx":-5000,"dy":0})"), R"({"moved":1})");
  EXPECT_EQ(arrange_test::float_at(s, 0, 0).x, -1000);
}

TEST(DrawLasso, InlineObjectsDoNotMoveAndPicturesHaveNoOutline) {
  Session s = with_pictures();
  // The inline picture sits at the start of paragraph 1's line.
  auto inline_box = arrange_test::laid_at(s, doc::Pos::body(1, 3));
  ASSERT_TRUE(inline_box);
  const float cx = inline_box->rect.x + inline_box->rect.w / 2;
  const float cy = inline_box->rect.y + inline_box->rect.h / 2;
  ASSERT_EQ(outcome(s, "draw.lasso", lasso_box(cx - 5, cy - 5, cx + 5, cy + 5)),
            R"({"count":1,"page":0,"selected":[{"off":3,"path":[1],"story":"body"}]})");
  EXPECT_EQ(outcome(s, "draw.lassoMove", R"({"dx":10,"dy":10})"), "nothing selected can be moved");
  // Both pictures: neither has an outline to recolour.
  ASSERT_NE(outcome(s, "draw.lasso", lasso_box(cx - 5, cy - 5, 400, 600)).find(R"("count":2)"), std::string::npos);
  EXPECT_EQ(outcome(s, "draw.lassoColor", R"({"color":"FF0000"})"), "nothing selected has an outline to recolour");
  EXPECT_EQ(outcome(s, "draw.lassoColor", R"({"color":7})"), "bad parameters: `color` (string) is required");
  EXPECT_EQ(outcome(s, "draw.lassoColor", R"({"color":"F00"})"), "bad parameters: `color` is RRGGBB");
  // With ink among them, the ink is recoloured and the answer is upper case.
  ASSERT_NE(outcome(s, "draw.stroke", stroke(across(300, 100, 190))), "");
  ASSERT_NE(outcome(s, "draw.lasso", lasso_box(cx - 5, cy - 5, 400, 600)).find(R"("count":3)"), std::string::npos);
  EXPECT_EQ(outcome(s, "draw.lassoColor", R"({"color":"12ab34"})"), R"({"color":"12AB34","recolored":1})");
  EXPECT_EQ(shape_at(s, 1, 0)->stroke, (doc::Rgb{0x12, 0xAB, 0x34}));
}

TEST(DrawLasso, DeletingTwoInOneParagraphAndTheCaret) {
  Session s = lines(2);
  ASSERT_NE(outcome(s, "draw.stroke", stroke(across(300, 100, 190))), "");
  ASSERT_NE(outcome(s, "draw.stroke", stroke(across(320, 100, 190))), "");
  // The caret after "Li" of paragraph 1, behind the two anchors.
  cmd_test::select(s, 1, 8, 1, 8);
  ASSERT_NE(outcome(s, "draw.lasso", lasso_box(50, 250, 400, 350)).find(R"("count":2)"), std::string::npos);
  EXPECT_EQ(outcome(s, "draw.lassoDelete"), R"({"deleted":2})");
  EXPECT_EQ(s.doc.para(doc::StoryRef::body(), doc::Path::top(1))->text, "Line 1.");
  EXPECT_EQ(s.sel.focus.off, 2U);
  EXPECT_EQ(s.undo_stack.back()->label, "Delete Selected Ink");
  // The pick is gone with them.
  EXPECT_EQ(outcome(s, "draw.lassoDelete"), "nothing is selected with the lasso");
}

TEST(DrawLasso, TheCaretMovesBackThreeBytesNeverBeforeTheAnchor) {
  struct CaretCase {
    uint64_t before;
    uint64_t after;
  };
  // The stroke's anchor at offset 0 of paragraph 1: a caret behind it moves
  // back with it; one on it stays.
  const CaretCase cases[] = {{0, 0}, {3, 0}, {5, 2}, {10, 7}};
  for (const CaretCase& c : cases) {
    Session s = lines(2);
    ASSERT_NE(outcome(s, "draw.stroke", stroke(across(300, 100, 190))), "");
    cmd_test::select(s, 1, c.before, 0, 2);
    ASSERT_NE(outcome(s, "draw.erase", R"({"page":0,"x":150,"y":300})"), "no ink stroke there");
    EXPECT_EQ(s.sel.anchor.off, c.after) << c.before;
    EXPECT_EQ(s.sel.focus, doc::Pos::body(0, 2));
  }
}

TEST(DrawLasso, AMoveThatReroutesAConnectorLeavesThePickStale) {
  // A rectangle with a connector glued to it: moving it reroutes the
  // connector, a change of its own, after which the pick no longer holds.
  std::vector<std::string> objects = {arrange_test::shape("rectangle", 100, 200, 100, 100),
                                      arrange_test::shape("rectangle", 300, 350, 100, 100),
                                      arrange_test::shape("straightConnector", 400, 600, 50, 50)};
  Session s = laid(document({para("First."), para(ANCHOR + ANCHOR + ANCHOR + "Shapes.", objects)}));
  arrange_test::pick(s, 1, 6);
  ASSERT_NE(outcome(s, "shape.connect",
                    R"({"start":{"path":[1],"off":0,"site":3},"end":{"path":[1],"off":3,"site":1}})"),
            "");
  ASSERT_EQ(outcome(s, "draw.lasso", lasso_box(90, 190, 210, 310)),
            R"({"count":1,"page":0,"selected":[{"off":0,"path":[1],"story":"body"}]})");
  const uint64_t changes = s.changes;
  EXPECT_EQ(outcome(s, "draw.lassoMove", R"({"dx":0,"dy":20})"), R"({"moved":1})");
  EXPECT_EQ(s.changes, changes + 2);
  EXPECT_EQ(outcome(s, "draw.lassoMove", R"({"dx":0,"dy":20})"), "nothing is selected with the lasso");
}

}  // namespace
}  // namespace brivel::engine::draw_test
