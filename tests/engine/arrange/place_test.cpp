// Moving floating objects to a point of a page, the preset positions,
// nudging, move-with-text and bounds, through Session::run over the
// program's page layout.

#include "arrange_support.h"
#include "engine/cmd/objects/objects.h"
#include "layout/page/hit.h"

#include <cmath>

namespace brivel::engine {
namespace {

using namespace arrange_test;
using cmd_test::outcome;

// Five one-line paragraphs, paragraph k beginning at 72 + 20 k; a 50 × 30
// rectangle floats in front of the text, anchored in paragraph `in`.
Session five(uint32_t in = 0, const std::string& rest = "") {
  std::vector<std::string> paras;
  for (uint32_t k = 0; k < 5; ++k) {
    if (k == in) {
      paras.push_back(para(ANCHOR + "Paragraph " + std::to_string(k), {shape("rectangle", 300, 300, 50, 30)}));
    } else {
      paras.push_back(para("Paragraph " + std::to_string(k)));
    }
  }
  return laid(document(paras, rest));
}

std::string at(float x, float y) { return R"({"x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + "}"; }

TEST(MoveObject, CornerKeptOnThePageAndAnchoredAbove) {
  struct Case {
    const char* what;
    float x, y;
    float laid_x, laid_y;  // where the corner is laid out afterwards
    uint32_t anchor;       // the anchor paragraph
    float offset_y;        // the stored offset from that paragraph
  };
  const Case cases[] = {
      {"x below the lower bound", -100, 150, -38, 150, 3, 150 - 132},
      {"x past the upper bound", 700, 150, 600, 150, 3, 150 - 132},
      {"a paragraph 0.4 below counts", 200, 111.6F, 200, 111.6F, 2, 111.6F - 112},
      {"one 0.6 below does not", 200, 111.4F, 200, 111.4F, 1, 111.4F - 92},
      {"above every paragraph: the first", 200, 20, 200, 20, 0, 20 - 72},
      {"y past the page", 200, 5000, 200, 780, 4, 780 - 152},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s = five(0);
    pick(s, 0, 0);
    const std::string out = outcome(s, "arrange.bounds", at(c.x, c.y));
    ASSERT_EQ(out.find("\"pos\":{\"off\":0,\"path\":[" + std::to_string(c.anchor) + "]"), out.find("\"pos\""))
        << out;
    const doc::Pos pos = doc::Pos::body(c.anchor, 0);
    const doc::Float f = float_at(s, c.anchor, 0);
    EXPECT_EQ(f.h_rel, doc::Anchor::Column);
    EXPECT_EQ(f.v_rel, doc::Anchor::Paragraph);
    EXPECT_EQ(f.wrap, doc::Wrap::InFrontOfText);
    EXPECT_NEAR(f.x, c.laid_x - 72, 1e-3);
    EXPECT_NEAR(f.y, c.offset_y, 1e-3);
    // The object is laid out with its corner where it was put.
    auto hit = laid_at(s, pos);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->rect.x, c.laid_x, 1e-3);
    EXPECT_NEAR(hit->rect.y, c.laid_y, 1e-3);
    // The object left its old paragraph, and the selection covers it.
    if (c.anchor != 0) {
      EXPECT_EQ(s.doc.para(doc::StoryRef::body(), {0})->text, "Paragraph 0");
    }
    EXPECT_EQ(s.sel.anchor, pos);
    EXPECT_EQ(s.sel.focus.off, 3U);
  }
}

TEST(MoveObject, InlineObjectFloatsKeepingItsDistance) {
  Session s = laid(document({para(ANCHOR + "Text", {shape("rectangle", 0, 0, 100, 50, "", "inline")}), para("Two")}));
  pick(s, 0, 0);
  // A page of -1 is no page: the object's own page is used.
  ASSERT_NE(outcome(s, "arrange.bounds", R"({"x":150,"y":95,"page":-1})"), "");
  const doc::Float f = float_at(s, 1, 0);
  EXPECT_EQ(f.wrap, doc::Wrap::Square);
  EXPECT_EQ(f.dist, 0);
  EXPECT_EQ(s.doc.para(doc::StoryRef::body(), {0})->text, "Text");
  auto hit = laid_at(s, doc::Pos::body(1, 0));
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->rect.x, 150, 1e-3);
  EXPECT_NEAR(hit->rect.y, 95, 1e-3);
}

TEST(MoveObject, TallPageCountsAsFourThousandPoints) {
  Session s = five(0, R"(,"lastSection":{"pageW":612,"pageH":5000})");
  pick(s, 0, 0);
  ASSERT_NE(outcome(s, "arrange.bounds", at(100, 4500)), "");
  auto hit = laid_at(s, doc::Pos::body(4, 0));
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->rect.y, 3988, 1e-3);
}

TEST(MoveObject, WithinItsOwnParagraphTheAnchorStays) {
  Session s = five(2);
  const std::string before = s.doc.para(doc::StoryRef::body(), {2})->text;
  pick(s, 2, 0);
  ASSERT_NE(outcome(s, "arrange.bounds", at(250, 118)), "");
  EXPECT_EQ(s.doc.para(doc::StoryRef::body(), {2})->text, before);
  const doc::Float f = float_at(s, 2, 0);
  EXPECT_NEAR(f.x, 178, 1e-3);
  EXPECT_NEAR(f.y, 6, 1e-3);
}

// A short paragraph holding a rectangle, then a paragraph long enough to
// run over three pages.
std::string short_then_long(bool object_in_long) {
  const std::string box = shape("rectangle", 300, 300, 50, 30);
  if (object_in_long) return document({para("Short"), long_para(1500, {box})});
  return document({para(ANCHOR + "Short", {box}), long_para(1500)});
}

// The start offset of the line nearest below-or-at y on the page, as the
// page's laid-out lines give it.
uint64_t line_start_at(Session& s, size_t page, float y) {
  auto pages = s.layout();
  const auto& p = pages->doc_layout()->pages[page];
  for (const auto& line : layout::page::page_lines(p, doc::StoryRef::body())) {
    if (line.top <= y && y <= line.bottom) return line.piece->layout->lines[line.line].start;
  }
  ADD_FAILURE() << "no line at " << y;
  return 0;
}

TEST(MoveObject, PageThatOnlyContinuesAParagraph) {
  Session s = laid(short_then_long(false));
  ASSERT_GE(s.layout()->page_count(), 3U);
  const uint64_t start = line_start_at(s, 1, 300);
  ASSERT_GT(start, 0U);
  pick(s, 0, 0);
  ASSERT_NE(outcome(s, "arrange.bounds", R"({"x":100,"y":300,"page":1})"), "");
  // No paragraph begins there: the nearest line's start takes the anchor,
  // in the page's frame.
  const doc::Pos pos = doc::Pos::body(1, start);
  EXPECT_EQ(s.sel.anchor, pos);
  const doc::Float f = float_at(s, 1, start);
  EXPECT_EQ(f.h_rel, doc::Anchor::Page);
  EXPECT_EQ(f.v_rel, doc::Anchor::Page);
  EXPECT_EQ(f.x, 100);
  EXPECT_EQ(f.y, 300);
  auto hit = laid_at(s, pos);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->page, 1U);
  EXPECT_NEAR(hit->rect.x, 100, 1e-3);
  EXPECT_NEAR(hit->rect.y, 300, 1e-3);
}

TEST(MoveObject, LaterLineOfItsOwnParagraph) {
  Session s = laid(short_then_long(true));
  const uint64_t start = line_start_at(s, 1, 300);
  ASSERT_GT(start, 3U);
  pick(s, 1, 0);
  ASSERT_NE(outcome(s, "arrange.bounds", R"({"x":100,"y":300,"page":1})"), "");
  // The line began after the old anchor, so it lies 3 bytes earlier once
  // the anchor is taken out.
  EXPECT_EQ(s.sel.anchor, doc::Pos::body(1, start - 3));
  EXPECT_EQ(float_at(s, 1, start - 3).v_rel, doc::Anchor::Page);
  const std::string& text = s.doc.para(doc::StoryRef::body(), {1})->text;
  EXPECT_EQ(text.substr(0, 4), "Word");
  EXPECT_EQ(text.substr(start - 3, 3), ANCHOR);
}

TEST(MoveObject, Refusals) {
  struct Case {
    const char* what;
    std::string doc;
    std::string params;
    const char* error;
  };
  // Forty rows of 40 pt: the second page holds nothing but the table.
  std::string rows;
  for (int k = 0; k < 40; ++k) {
    rows += std::string(k ? "," : "") +
            R"({"props":{"height":40,"heightRule":"exact"},"cells":[{"props":{"width":300},"blocks":[{"kind":"para","text":"c","runs":[{"len":1}]}]}]})";
  }
  const std::string table = R"({"kind":"table","grid":[300],"rows":[)" + rows + "]}";
  const std::string box = shape("rectangle", 300, 300, 50, 30);
  const Case cases[] = {
      {"a page past the end", short_then_long(false), R"({"x":100,"y":100,"page":3})", "bad parameters: no page 3"},
      {"x alone", short_then_long(false), R"({"x":10})", "bad parameters: `x` and `y` go together"},
      {"y alone", short_then_long(false), R"({"y":10})", "bad parameters: `x` and `y` go together"},
      {"x as text", short_then_long(false), R"({"x":"10","y":5})", "bad parameters: `x` and `y` go together"},
      {"a page of nothing but a table", document({para(ANCHOR + "Top", {box}), table, para("End")}),
       R"({"width":80,"x":100,"y":100,"page":1})", "bad parameters: no text on that page to anchor to"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s = laid(c.doc);
    pick(s, 0, 0);
    const std::string before = json::to_value(s.doc).to_compact();
    EXPECT_EQ(outcome(s, "arrange.bounds", c.params), c.error);
    // A resize before the failed move goes back with it.
    EXPECT_EQ(json::to_value(s.doc).to_compact(), before);
  }
  // An object in a table cell can't be moved.
  Session s = laid(document({R"({"kind":"table","grid":[300],"rows":[{"cells":[{"props":{"width":300},"blocks":[)" +
                             para(ANCHOR + "c", {box}) + "]}]}]}",
                             para("End")}));
  s.sel = Selection{doc::Pos{doc::StoryRef::body(), {0, 0, 0, 0}, 0}, doc::Pos{doc::StoryRef::body(), {0, 0, 0, 0}, 3}};
  EXPECT_EQ(outcome(s, "arrange.bounds", at(10, 10)),
            "not available: only objects in the body text, headers and footers can be moved");
}

TEST(MoveObject, NeedsPages) {
  Session s = five(0);
  s.layouter.reset();
  pick(s, 0, 0);
  EXPECT_EQ(outcome(s, "arrange.bounds", at(10, 10)), "the object isn't laid out");
}

TEST(Bounds, SizesAreClampedByKind) {
  struct Case {
    const char* object;
    const char* params;
    float w, h;
  };
  const std::string box = shape("textBox", 300, 300, 50, 30, R"(,"story":1)");
  const Case cases[] = {
      {"rectangle", R"({"width":1})", 4, 30},
      {"textBox", R"({"width":1})", 18, 30},
      {"rectangle", R"({"width":99999,"height":-5})", 4000, 4},
      {"rectangle", R"({"page":7})", 50, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.object) + " " + c.params);
    const std::string object = std::string(c.object) == "textBox" ? box : shape("rectangle", 300, 300, 50, 30);
    Session s = laid(document(
        {para(ANCHOR + "Text", {object})},
        R"(,"parts":{"1":{"kind":"textBox","blocks":[{"kind":"para","text":"In","runs":[{"len":2}]}]}})"));
    pick(s, 0, 0);
    const std::string out = outcome(s, "arrange.bounds", c.params);
    ASSERT_EQ(out.rfind("{\"object\":", 0), 0U) << out;
    const auto* shape_obj = object_at(s, 0, 0)->as<doc::obj::Shape>();
    EXPECT_EQ(shape_obj->w, c.w);
    EXPECT_EQ(shape_obj->h, c.h);
    EXPECT_EQ(s.sel.focus, doc::Pos::body(0, 3));
  }
}

TEST(Position, PresetsAndGivenOffsets) {
  struct Case {
    const char* params;
    float x, y;
  };
  // A 100 × 50 object on a Letter page with 72 pt margins: 368 × 598 of room.
  const Case cases[] = {
      {R"({"preset":"bottomRight"})", 368, 598},
      {R"({"preset":"TopLeft"})", 0, 299},
      {R"({"preset":"topLeft"})", 0, 0},
      {R"({})", 184, 299},
      {R"({"preset":"middleLeft","x":10})", 10, 299},
      {R"({"preset":"bottomCenter","y":-9000})", 184, -9000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    Session s = laid(document({para(ANCHOR + "Text", {shape("rectangle", 0, 0, 100, 50, "", "inline")})}));
    pick(s, 0, 0);
    ASSERT_NE(outcome(s, "arrange.position", c.params), "");
    const doc::Float f = float_at(s, 0, 0);
    EXPECT_EQ(f.x, c.x);
    EXPECT_EQ(f.y, c.y);
    EXPECT_EQ(f.h_rel, doc::Anchor::Margin);
    EXPECT_EQ(f.v_rel, doc::Anchor::Margin);
    EXPECT_EQ(f.wrap, doc::Wrap::Square);
    // An inline object that starts to float keeps some distance from the text.
    EXPECT_EQ(f.dist, 9);
  }
}

TEST(Nudge, StepsAreClampedAndAlignmentTurnsIntoOffsets) {
  Session s = five(0);
  pick(s, 0, 0);
  ASSERT_NE(outcome(s, "arrange.nudge", R"({"dx":-200,"dy":0.5})"), "");
  EXPECT_EQ(float_at(s, 0, 0).x, 100);
  EXPECT_EQ(float_at(s, 0, 0).y, 300.5F);
  // The step is clamped first, then the sum.
  ASSERT_NE(outcome(s, "arrange.nudge", R"({"dx":5000,"dy":"x"})"), "");
  EXPECT_EQ(float_at(s, 0, 0).x, 4000);
  EXPECT_EQ(float_at(s, 0, 0).y, 300.5F);

  // Centred between the margins: nudged from where it is drawn.
  Session t = laid(document({para(
      ANCHOR + "Text",
      {R"({"type":"shape","kind":"rectangle","w":100,"h":50,"float":{"wrap":"square","hRel":"margin","vRel":"page","hAlign":"center","x":0,"y":200}})"})}));
  pick(t, 0, 0);
  ASSERT_NE(outcome(t, "arrange.nudge", R"({"dx":10})"), "");
  const doc::Float f = float_at(t, 0, 0);
  EXPECT_FALSE(f.h_align);
  EXPECT_EQ(f.h_rel, doc::Anchor::Column);
  EXPECT_NEAR(f.x, 184 + 10, 1e-3);
  EXPECT_EQ(f.v_rel, doc::Anchor::Page);
  EXPECT_EQ(f.y, 200);
  EXPECT_NEAR(laid_at(t, doc::Pos::body(0, 0))->rect.x, 72 + 184 + 10, 1e-3);
  // Aligned only vertically: only that axis turns into an offset.
  Session v = laid(document({para(
      ANCHOR + "Text",
      {R"({"type":"shape","kind":"rectangle","w":100,"h":50,"float":{"wrap":"square","hRel":"page","vRel":"margin","vAlign":"center","x":50,"y":0}})"})}));
  pick(v, 0, 0);
  const float shown_y = laid_at(v, doc::Pos::body(0, 0))->rect.y;
  ASSERT_NE(outcome(v, "arrange.nudge", R"({"dy":1})"), "");
  const doc::Float g = float_at(v, 0, 0);
  EXPECT_FALSE(g.v_align);
  EXPECT_EQ(g.v_rel, doc::Anchor::Paragraph);
  EXPECT_NEAR(g.y, shown_y - 72 + 1, 1e-3);
  EXPECT_EQ(g.h_rel, doc::Anchor::Page);
  EXPECT_EQ(g.x, 50);
  // An inline object is refused before the handler runs.
  Session u = laid(document({para(ANCHOR + "Text", {shape("rectangle", 0, 0, 100, 50, "", "inline")})}));
  pick(u, 0, 0);
  EXPECT_EQ(outcome(u, "arrange.nudge", R"({"dx":10})"),
            "not available: arrange.nudge: select a floating picture or shape first");
}

TEST(MoveWithText, SwitchesFrameKeepingThePlace) {
  Session s = five(2);
  pick(s, 2, 0);
  // Already fixed on the page: nothing changes and no undo step is left.
  const size_t steps = s.undo_stack.size();
  const std::string before = json::to_value(s.doc).to_compact();
  ASSERT_NE(outcome(s, "arrange.moveWithText", R"({"value":false})"), "");
  EXPECT_EQ(s.undo_stack.size(), steps);
  EXPECT_EQ(json::to_value(s.doc).to_compact(), before);
  EXPECT_FALSE(s.dirty);
  // {} follows the text: the offset is counted from the paragraph.
  ASSERT_NE(outcome(s, "arrange.moveWithText"), "");
  doc::Float f = float_at(s, 2, 0);
  EXPECT_EQ(f.v_rel, doc::Anchor::Paragraph);
  EXPECT_NEAR(f.y, 300 - 112, 1e-3);
  EXPECT_EQ(f.h_rel, doc::Anchor::Page);
  EXPECT_NEAR(laid_at(s, doc::Pos::body(2, 0))->rect.y, 300, 1e-3);
  EXPECT_EQ(s.undo_stack.size(), steps + 1);
  // And back.
  ASSERT_NE(outcome(s, "arrange.moveWithText", R"({"value":false})"), "");
  f = float_at(s, 2, 0);
  EXPECT_EQ(f.v_rel, doc::Anchor::Page);
  EXPECT_NEAR(f.y, 300, 1e-3);
}

}  // namespace
}  // namespace brivel::engine
