// Ink strokes: the parameters, the box, where a stroke is anchored, the
// drawing order, and the eraser's hit test.

#include "draw_support.h"

#include "doc/document/document.h"
#include "doc/text/paragraph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine::draw_test {
namespace {

// One row of the table below. `params` goes to "draw.stroke" as it stands and `answer` is matched
// whole, so one row shape covers both accepted strokes and refusals.
struct StrokeCase {
  const char* what;
  std::string params;
  std::string answer;
};

// The answer's rect is the bounds of the usable points, grown by half the stroke width on each
// side. Points (10,20) and (30,5) at width 1.5 give x 10 - 0.75 = 9.25, y 5 - 0.75 = 4.25, w 20 +
// 1.5 = 21.5 and h 15 + 1.5 = 16.5. Points are held to the page but the box is not, so x -20
// becomes 0 and the box starts at -0.75.
TEST(DrawStroke, ParametersAndTheBox) {
  // Elements that are skipped still count towards the 5000 read: the good point [10,20] put after
  // these is not reached, and the stroke is refused as having none.
  std::string five_thousand_unusable;
  for (int k = 0; k < 5000; ++k) five_thousand_unusable += "[1],";
  // The width of 100 is cut to 72: half of it is 36, so the box starts at 100 - 36 = 64 and is 10
  // + 72 = 82 wide. A page of 1.7 loses its fraction and is looked up as page 1, while -1 is
  // answered as if no page were given.
  const StrokeCase cases[] = {
      {"one point at the pen's width", stroke({{100, 100}}),
       R"({"page":0,"pos":{"off":0,"path":[0],"story":"body"},"rect":[99.25,99.25,1.5,1.5],"shape":null})"},
      {"x below 0 is 0", stroke({{-20, 50}}),
       R"({"page":0,"pos":{"off":0,"path":[0],"story":"body"},"rect":[-0.75,49.25,1.5,1.5],"shape":null})"},
      {"x past the page is its width", stroke({{700, 50}}),
       R"({"page":0,"pos":{"off":0,"path":[0],"story":"body"},"rect":[611.25,49.25,1.5,1.5],"shape":null})"},
      {"a third coordinate is ignored", R"({"page":0,"points":[[1,2,3]]})",
       R"({"page":0,"pos":{"off":0,"path":[0],"story":"body"},"rect":[0.25,1.25,1.5,1.5],"shape":null})"},
      {"short and text elements are skipped", R"({"page":0,"points":[[1],["1",2],[10,20],[30,5],[1e39,3]]})",
       R"({"page":0,"pos":{"off":0,"path":[0],"story":"body"},"rect":[9.25,4.25,21.5,16.5],"shape":null})"},
      {"a wide pencil", stroke({{100, 100}, {110, 100}}, R"(,"tool":"Pencil","width":100)"),
       R"({"page":0,"pos":{"off":0,"path":[0],"story":"body"},"rect":[64.0,64.0,82.0,72.0],"shape":null})"},
      {"no usable point", R"({"page":0,"points":[[1],["1",2]]})", "bad parameters: `points` has no usable point"},
      {"the 5001st point is never read", R"({"page":0,"points":[)" + five_thousand_unusable + "[10,20]]}",
       "bad parameters: `points` has no usable point"},
      {"points missing", R"({"page":0})", "bad parameters: `points` ([[x, y], …]) is required"},
      {"points not an array", R"({"page":0,"points":{"x":1}})", "bad parameters: `points` ([[x, y], …]) is required"},
      {"no page", R"({"points":[[1,2]]})", "bad parameters: `page` (0-based) is required"},
      {"a negative page", R"({"page":-1,"points":[[1,2]]})", "bad parameters: `page` (0-based) is required"},
      {"a page past the last", R"({"page":1.7,"points":[[1,2]]})", "bad parameters: no page 1"},
      {"an unknown tool", stroke({{1, 2}}, R"(,"tool":"brush")"), "bad parameters: `tool` is pen, pencil or highlighter"},
      {"a bad colour", stroke({{1, 2}}, R"(,"color":"xyz")"), "bad parameters: `color` is RRGGBB"},
  };
  // A new one-line document for each row, so a stroke accepted by one row cannot affect the next.
  for (const StrokeCase& c : cases) {
    Session s = lines(1);
    EXPECT_EQ(outcome(s, "draw.stroke", c.params), c.answer) << c.what;
  }
}

TEST(DrawStroke, TheInkObject) {
  Session s = lines(1);
  // Sets the mode that the next stroke, which names no tool, colour or width, takes all three
  // from.
  ASSERT_NE(outcome(s, "draw.pencil", R"({"color":"336699","width":2})"), "");
  ASSERT_NE(outcome(s, "draw.stroke", stroke({{100, 100}, {150, 120}})), "");
  const doc::obj::Shape* shape = shape_at(s, 0, 0);
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->kind, doc::ShapeKind::Freeform);
  // The box with the width of 2 included: 50 + 2 across and 20 + 2 down.
  EXPECT_EQ(shape->w, 52);
  EXPECT_EQ(shape->h, 22);
  EXPECT_FALSE(shape->fill);
  EXPECT_EQ(shape->stroke, (doc::Rgb{0x33, 0x66, 0x99}));
  EXPECT_EQ(shape->stroke_width, 2);
  EXPECT_EQ(shape->float_.wrap, doc::Wrap::InFrontOfText);
  EXPECT_EQ(shape->float_.rot, 0);
  ASSERT_TRUE(shape->freeform);
  const doc::Freeform& ink = **shape->freeform;
  EXPECT_EQ(ink.ink, doc::InkTool::Pencil);
  EXPECT_EQ(ink.alpha, 0.85F);
  // The first ink in a document is numbered 1.
  EXPECT_EQ(ink.order, 1U);
  ASSERT_EQ(ink.paths.size(), 1U);
  EXPECT_FALSE(ink.paths[0].closed);
  // Points are kept relative to the box's top-left corner, here (99, 99), so (100, 100) is stored
  // as (1, 1) and (150, 120) as (51, 21).
  EXPECT_EQ(ink.paths[0].pts, (std::vector<doc::FreePoint>{{1, 1}, {51, 21}}));
  // One undo step, "Draw Ink", takes it away.
  ASSERT_FALSE(s.undo_stack.empty());
  EXPECT_EQ(s.undo_stack.back()->label, "Draw Ink");
  ASSERT_TRUE(s.undo());
  EXPECT_FALSE(object_at(s, 0, 0));

  // A highlighter lies behind the text; the tool given wins over the mode.
  ASSERT_NE(outcome(s, "draw.stroke", stroke({{100, 100}, {150, 100}}, R"(,"tool":"highlighter")")), "");
  EXPECT_EQ(shape_at(s, 0, 0)->float_.wrap, doc::Wrap::BehindText);
  EXPECT_EQ((*shape_at(s, 0, 0)->freeform)->alpha, 0.5F);
  // Naming the tool brings its own width along; the pencil mode's 2 is not carried over.
  EXPECT_EQ(shape_at(s, 0, 0)->stroke_width, 12);
}

TEST(DrawStroke, AnchoredInTheParagraphItWasDrawnOver) {
  Session s = lines(6);
  // The caret after "Li" in paragraph 2 stays there; one at its start too.
  cmd_test::select(s, 2, 0, 2, 2);
  // The first point decides. Its y of 130 lies in paragraph 2 (112 to 132), although the stroke
  // ends at 140, over paragraph 3.
  const std::string answer = outcome(s, "draw.stroke", stroke({{100, 130}, {200, 140}}));
  EXPECT_EQ(answer,
            R"({"page":0,"pos":{"off":0,"path":[2],"story":"body"},"rect":[99.25,129.25,101.5,11.5],"shape":null})");
  // The anchor character takes three bytes and goes in at offset 0. A selection end exactly there
  // stays in front of it, and the one at 2 is pushed to 5.
  EXPECT_EQ(s.sel.anchor.off, 0U);
  EXPECT_EQ(s.sel.focus.off, 5U);
  // Paragraph 2 begins at 112: offsets from it and its column.
  const doc::Float f = arrange_test::float_at(s, 2, 0);
  EXPECT_EQ(f.h_rel, doc::Anchor::Column);
  EXPECT_EQ(f.v_rel, doc::Anchor::Paragraph);
  // The box's corner less the paragraph's: 99.25 - 72 across and 129.25 - 112 down.
  EXPECT_FLOAT_EQ(f.x, 27.25F);
  EXPECT_FLOAT_EQ(f.y, 17.25F);
  auto hit = arrange_test::laid_at(s, doc::Pos::body(2, 0));
  ASSERT_TRUE(hit);
  // Laying the document out again must give back the rect the command answered, which ties the
  // stored offsets to the place drawn.
  EXPECT_EQ(hit->rect, (geom::Rect{99.25F, 129.25F, 101.5F, 11.5F}));
}

// In text turned a quarter clockwise the lines follow each other leftwards:
// paragraph k's column is the 20 pt left of x = 540 - 20k. A stroke goes to
// the last paragraph beginning at or right of its first point.
TEST(DrawStroke, InTurnedTextAnchoredInTheParagraphItWasDrawnOver) {
  // Paragraphs begin at x 540, 520, 500, 480, 460 and 440. For 470, paragraph 3 at 480 is the last
  // one not left of the point, as paragraph 4 begins at 460.
  const std::pair<float, uint32_t> cases[] = {
      {580, 0},  // right of all the text: the first
      {535, 0},
      {515, 1},
      {470, 3},
      {100, 5},  // left of all of it: the last
  };
  for (const auto& [x, want] : cases) {
    Session s = lines(6);
    ASSERT_TRUE(s.run("layout.textDirection", cmd_test::params(R"({"value":"down"})")));
    const std::string answer = outcome(s, "draw.stroke", stroke({{x, 100}, {x - 5, 200}}));
    EXPECT_NE(answer.find(R"("path":[)" + std::to_string(want) + "]"), std::string::npos) << x << ": " << answer;
  }
}

// Page 0 holds nothing but a table, and text in a cell does not serve as an anchor. The page break
// puts the paragraph "After", block 1, on page 1, where the same point is accepted.
TEST(DrawStroke, APageWithoutBodyTextRefusesTheStroke) {
  const std::string table =
      R"({"kind":"table","grid":[300],"rows":[{"cells":[{"props":{"width":300},"blocks":[)" + para("Cell") + "]}]}]}";
  const std::string after =
      R"({"kind":"para","text":"After","runs":[{"len":5}],"props":{"pageBreakBefore":true}})";
  Session s = laid(document({table, after}));
  // A full copy, to show that a refused stroke leaves the document exactly as it was.
  const doc::Document before = s.doc;
  EXPECT_EQ(outcome(s, "draw.stroke", stroke({{100, 100}})), "bad parameters: no text on that page to anchor to");
  EXPECT_EQ(s.doc, before);
  EXPECT_NE(outcome(s, "draw.stroke", stroke({{100, 100}}, "", 1)).find(R"("path":[1])"), std::string::npos);
}

TEST(DrawStroke, TheDrawingOrderReusesADeletedLargest) {
  Session s = lines(3);
  ASSERT_NE(outcome(s, "draw.stroke", stroke(across(100, 100, 200))), "");
  ASSERT_NE(outcome(s, "draw.stroke", stroke(across(300, 100, 200))), "");
  // The number is one more than the largest in the document, not counted per paragraph: these two
  // strokes have different anchors and still get 1 and 2.
  EXPECT_EQ((*shape_at(s, 1, 0)->freeform)->order, 1U);
  EXPECT_EQ((*shape_at(s, 2, 0)->freeform)->order, 2U);
  // The largest goes; the next stroke takes its number again.
  EXPECT_EQ(outcome(s, "draw.erase", R"({"page":0,"x":150,"y":300})"),
            R"({"erased":{"off":0,"path":[2],"story":"body"}})");
  ASSERT_NE(outcome(s, "draw.stroke", stroke(across(500, 100, 200))), "");
  EXPECT_EQ((*shape_at(s, 2, 0)->freeform)->order, 2U);
}

TEST(DrawStroke, APageHolds2000Strokes) {
  Session s = lines(1);
  // 1999 strokes put in directly, laid out once; the 2000th through the
  // command, and the 2001st refused.
  for (int k = 0; k < 1999; ++k) {
    // Each needs an ink freeform to count as a stroke. Placing them relative to the page keeps
    // them on page 0 whatever the paragraph does.
    doc::obj::Shape shape;
    shape.kind = doc::ShapeKind::Freeform;
    shape.w = 10;
    shape.h = 10;
    shape.float_.wrap = doc::Wrap::InFrontOfText;
    shape.float_.h_rel = doc::Anchor::Page;
    shape.float_.v_rel = doc::Anchor::Page;
    shape.float_.x = 100;
    shape.float_.y = 100;
    shape.freeform = Arc<doc::Freeform>(doc::Freeform::ink_stroke(doc::InkTool::Pen, 10, 10, {{0, 0}, {10, 10}}));
    MUST(s.doc.insert_object(doc::Pos::body(0, 0), std::move(shape), doc::CharProps{}));
  }
  // The insertions above went past the commands, so the change count is raised by hand to mark the
  // document as changed.
  ++s.changes;
  // Nine characters are enough to tell an accepted stroke from the refusal, which begins with
  // plain text. This one lies away from the others, so the limit goes by page and not by place.
  ASSERT_EQ(outcome(s, "draw.stroke", stroke({{300, 300}})).substr(0, 9), R"({"page":0)");
  EXPECT_EQ(outcome(s, "draw.stroke", stroke({{300, 300}})), "page 0 already has 2000 ink strokes");
}

// The reach is half the stroke's width plus 3, so 0.75 + 3 = 3.75. It holds past the ends as well:
// the line stops at x 400, so 403.5 is a hit and 404 a miss.
TEST(DrawStroke, TheErasersHitTest) {
  struct EraseCase {
    const char* what;
    // Kept as text because it is pasted straight into the JSON.
    std::string x;
    std::string y;
    bool hits;
  };
  // A pen stroke of width 1.5 along y 300: the eraser reaches 3.75 from it.
  const EraseCase cases[] = {
      {"on the line", "250", "300", true},
      {"3.5 below", "250", "303.5", true},
      {"4 below", "250", "304", false},
      {"3.5 past its end", "403.5", "300", true},
      {"4 past its end", "404", "300", false},
  };
  for (const EraseCase& c : cases) {
    Session s = lines(1);
    ASSERT_NE(outcome(s, "draw.stroke", stroke(across(300, 100, 400))), "");
    const std::string answer = outcome(s, "draw.erase", R"({"page":0,"x":)" + c.x + R"(,"y":)" + c.y + "}");
    if (c.hits) {
      EXPECT_EQ(answer, R"({"erased":{"off":0,"path":[0],"story":"body"}})") << c.what;
      // Erasing takes the object out of the paragraph, not just off the page.
      EXPECT_FALSE(object_at(s, 0, 0)) << c.what;
      EXPECT_EQ(s.undo_stack.back()->label, "Erase Ink");
    } else {
      EXPECT_EQ(answer, "no ink stroke there") << c.what;
    }
  }
}

// Both strokes fall below the last line and so share paragraph 1, and they overlap from x 200 to
// 400. At x 300 either could be hit, and the choice follows placement on the page, not the order
// of drawing.
TEST(DrawStroke, TheStrokePlacedLaterOnThePageIsHit) {
  Session s = lines(2);
  ASSERT_NE(outcome(s, "draw.stroke", stroke(across(300, 100, 400), R"(,"color":"FF0000")")), "");
  ASSERT_NE(outcome(s, "draw.stroke", stroke(across(300, 200, 500), R"(,"color":"0000FF")")), "");
  // The later stroke's anchor went in before the earlier's, at offset 0 of
  // the same paragraph, so the page places the earlier (now at 3) last.
  EXPECT_EQ(outcome(s, "draw.eraser", R"({"page":0,"x":300,"y":300})"),
            R"({"erased":{"off":3,"path":[1],"story":"body"}})");
  // The blue stroke, drawn second, is the one left.
  ASSERT_TRUE(shape_at(s, 1, 0));
  EXPECT_EQ(shape_at(s, 1, 0)->stroke, (doc::Rgb{0, 0, 0xFF}));
  // The eraser's nested run is an undo step of its own.
  EXPECT_EQ(s.undo_stack.back()->label, "Erase Ink");
}

// Once turned, the line runs along x 200 from y 200 to 400. The point (150, 300) is on the
// unturned line but 50 away from the turned one, and (200, 250) is the reverse, so a test that
// ignored the rotation would fail both checks.
TEST(DrawStroke, ARotatedStrokeIsHitWhereItShows) {
  Session s = lines(1);
  ASSERT_NE(outcome(s, "draw.stroke", stroke(across(300, 100, 300))), "");
  // Turned a quarter about its centre (200, 300): it shows upright.
  MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(0)))
      ->object_at_mut(0)
      ->first->as<doc::obj::Shape>()
      ->float_.rot = 90;
  ++s.changes;
  EXPECT_EQ(outcome(s, "draw.erase", R"({"page":0,"x":150,"y":300})"), "no ink stroke there");
  EXPECT_EQ(outcome(s, "draw.erase", R"({"page":0,"x":200,"y":250})"),
            R"({"erased":{"off":0,"path":[0],"story":"body"}})");
}

TEST(DrawStroke, HiddenInkIsNotHit) {
  Session s = lines(1);
  ASSERT_NE(outcome(s, "draw.stroke", stroke(across(300, 100, 300))), "");
  ASSERT_EQ(outcome(s, "review.hideInk"), R"({"value":true})");
  EXPECT_EQ(outcome(s, "draw.erase", R"({"page":0,"x":150,"y":300})"), "no ink stroke there");
  // Hiding leaves the stroke in the document, which is why the same point hits it after the second
  // call turns hiding off.
  EXPECT_TRUE(object_at(s, 0, 0));
  ASSERT_EQ(outcome(s, "review.hideInk"), R"({"value":false})");
  EXPECT_NE(outcome(s, "draw.erase", R"({"page":0,"x":150,"y":300})"), "no ink stroke there");
}

// The document has no ink, yet none of these answers is "no ink stroke there": the parameters and
// the page are checked before any stroke is looked for.
TEST(DrawStroke, EraseParameters) {
  Session s = lines(1);
  EXPECT_EQ(outcome(s, "draw.erase", R"({"page":0,"y":3})"), "bad parameters: `x` (number) is required");
  EXPECT_EQ(outcome(s, "draw.erase", R"({"page":0,"x":3})"), "bad parameters: `y` (number) is required");
  EXPECT_EQ(outcome(s, "draw.erase", R"({"page":3,"x":3,"y":3})"), "bad parameters: no page 3");
}

}  // namespace
}  // namespace brivel::engine::draw_test
