// Drawing canvases through Session::run, and add_member.

#include "cmd_support.h"
#include "doc/document/document.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/canvas/canvas.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::engine {
namespace {

using cmd_test::outcome;
using cmd_test::real_session;

const doc::obj::Group& canvas_at(const Session& s) {
  return std::get<doc::obj::Group>(s.doc.para(doc::StoryRef::body(), {0})->object_at(0)->first->value);
}

doc::InlineObject box(float w, float h) {
  doc::obj::Shape shape;
  shape.w = w;
  shape.h = h;
  shape.float_.wrap = doc::Wrap::Square;
  shape.float_.alt.text = "kept";
  return shape;
}

TEST(Canvas, InsertExpandAndList) {
  auto s = real_session({""});
  ASSERT_NE(outcome(s, "insert.canvas", R"({"width":5,"fill":"FF0000"})"), "");
  EXPECT_EQ(canvas_at(s).w, 9);
  EXPECT_EQ(canvas_at(s).h, 216);
  ASSERT_NE(outcome(s, "canvas.expand", R"({"by":100})"), "");
  EXPECT_EQ(canvas_at(s).w, 109);
  EXPECT_EQ(canvas_at(s).ch_w, 109);
  // Listing changes nothing and leaves no undo step.
  const size_t undo = s.undo_stack.size();
  EXPECT_EQ(outcome(s, "canvas.member"), R"({"members":[]})");
  EXPECT_EQ(s.undo_stack.size(), undo);
  EXPECT_EQ(outcome(s, "canvas.member", R"({"index":-1})"), R"({"members":[]})");
  // The canvas is still selected.
  EXPECT_EQ(s.sel.focus.off, 3U);
  // A text width counts as the default; a bad colour as none.
  auto t = real_session({""});
  ASSERT_NE(outcome(t, "insert.canvas", R"({"width":"x","fill":"red"})"), "");
  EXPECT_EQ(canvas_at(t).w, 432);
  EXPECT_FALSE(canvas_at(t).canvas->fill);
  EXPECT_EQ(canvas_at(t).canvas->stroke_width, 0.75F);
}

TEST(Canvas, MembersArePlacedFittedAndCounted) {
  auto s = real_session({""});
  ASSERT_NE(outcome(s, "insert.canvas"), "");
  struct Case {
    size_t n;
    float x, y;
  };
  // First centred, second 12 pt right and down, seventh centred again.
  const Case cases[] = {{0, 196, 98}, {1, 208, 110}, {2, 220, 122}, {3, 232, 134}, {4, 244, 146}, {5, 256, 158},
                        {6, 196, 98}};
  for (const Case& c : cases) {
    auto n = MUST(cmd::canvas::add_member(s, box(40, 20)));
    ASSERT_EQ(n, c.n);
    const auto& child = canvas_at(s).children[c.n];
    EXPECT_EQ(child.x, c.x) << c.n;
    EXPECT_EQ(child.y, c.y) << c.n;
  }
  // The member's placement is reset but its alternative text stays.
  const auto& first = std::get<doc::obj::Shape>(canvas_at(s).children[0].obj->value);
  EXPECT_EQ(first.float_.wrap, doc::Wrap::Inline);
  EXPECT_EQ(first.float_.alt.text, "kept");
  // Too big: scaled down keeping proportions, flush with the frame it fills.
  auto big = MUST(cmd::canvas::add_member(s, box(864, 216)));
  const auto& child = canvas_at(s).children[*big];
  const auto& shape = std::get<doc::obj::Shape>(child.obj->value);
  EXPECT_EQ(shape.w, 432);
  EXPECT_EQ(shape.h, 108);
  EXPECT_EQ(child.x, 0);
  // Not an object.
  EXPECT_EQ(cmd::canvas::add_member(s, doc::obj::BookmarkStart{"b"}).error().to_string(),
            "bad parameters: not a picture or shape");
  // 999 members take one more; 1000 take none.
  auto& group = std::get<doc::obj::Group>(
      MUST(s.doc.para_mut(doc::StoryRef::body(), {0}))->object_at_mut(0)->first->value);
  group.children.resize(999, group.children[0]);
  ASSERT_TRUE(cmd::canvas::add_member(s, box(10, 10)));
  EXPECT_EQ(cmd::canvas::add_member(s, box(10, 10)).error().to_string(), "the drawing canvas is full");
  // Nothing selected: no canvas, the caller inserts at the caret.
  cmd_test::select(s, 0, 0, 0, 0);
  EXPECT_FALSE(MUST(cmd::canvas::add_member(s, box(10, 10))));
}

TEST(Canvas, FitScaleAndMemberEdits) {
  auto s = real_session({""});
  ASSERT_NE(outcome(s, "insert.canvas"), "");
  MUST(cmd::canvas::add_member(s, box(5, 5)));
  MUST(cmd::canvas::add_member(s, box(40, 20)));
  struct Case {
    const char* p;
    const char* error;  // nullptr: accepted
  };
  const Case factors[] = {{R"({"factor":0.09})", "bad parameters: `factor` must be between 0.1 and 10"},
                          {R"({"factor":10.5})", "bad parameters: `factor` must be between 0.1 and 10"},
                          {"{}", "bad parameters: `factor` (number) is required"},
                          {R"({"factor":10})", nullptr},
                          {R"({"factor":0.1})", nullptr}};
  for (const Case& c : factors) {
    const std::string out = outcome(s, "canvas.scale", c.p);
    if (c.error) {
      EXPECT_EQ(out, c.error) << c.p;
    } else {
      EXPECT_EQ(out.rfind("{\"object\"", 0), 0U) << c.p << " " << out;
    }
  }
  // Scaled by 10 then 0.1: a 5 pt member stays at least 1 pt.
  EXPECT_EQ(std::get<doc::obj::Shape>(canvas_at(s).children[0].obj->value).w, 5);
  ASSERT_NE(outcome(s, "canvas.scale", R"({"factor":0.1})"), "");
  EXPECT_EQ(std::get<doc::obj::Shape>(canvas_at(s).children[0].obj->value).w, 1);
  // Member edits and their limits.
  EXPECT_EQ(outcome(s, "canvas.member", R"({"index":2})"), "bad parameters: no member 2 (the canvas has 2)");
  ASSERT_NE(outcome(s, "canvas.member", R"({"index":1,"x":-9000,"y":3,"width":0,"height":5000})"), "");
  const auto& m = canvas_at(s).children[1];
  EXPECT_EQ(m.x, -4000);
  EXPECT_EQ(m.y, 3);
  EXPECT_EQ(std::get<doc::obj::Shape>(m.obj->value).w, 1);
  EXPECT_EQ(std::get<doc::obj::Shape>(m.obj->value).h, 4000);
  // Fit moves the members to the top-left corner and takes their bounds.
  ASSERT_NE(outcome(s, "canvas.member", R"({"index":0,"x":10,"y":20,"width":30,"height":40})"), "");
  ASSERT_NE(outcome(s, "canvas.member", R"({"index":1,"delete":true})"), "");
  ASSERT_NE(outcome(s, "canvas.fit"), "");
  EXPECT_EQ(canvas_at(s).w, 30);
  EXPECT_EQ(canvas_at(s).h, 40);
  EXPECT_EQ(canvas_at(s).children[0].x, 0);
  // Expand by a negative amount still reaches every member's far edge.
  ASSERT_NE(outcome(s, "canvas.member", R"({"index":0,"x":100})"), "");
  ASSERT_NE(outcome(s, "canvas.expand", R"({"by":-10})"), "");
  EXPECT_EQ(canvas_at(s).w, 130);
  // Not a canvas.
  cmd_test::select(s, 0, 0, 0, 0);
  EXPECT_EQ(outcome(s, "canvas.fit"), "not available: canvas.fit: select a drawing canvas first");
}

}  // namespace
}  // namespace brivel::engine
