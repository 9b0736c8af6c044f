// Turning ink into shapes, Ink Replay, and the whole road from a pen to a
// saved Word file that LibreOffice draws.

#include "draw_support.h"

#include "doc/document/document.h"
#include "doc/text/paragraph.h"
#include "support/commands.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace brivel::engine::draw_test {
namespace {

// A closed triangle outline with its apex at (x + 50, y).
Pts triangle(float x, float y) {
  Pts out;
  for (float t = 0; t < 1; t += 0.05F) out.emplace_back(x + 50 + 50 * t, y + 90 * t);
  for (float t = 0; t < 1; t += 0.05F) out.emplace_back(x + 100 - 100 * t, y + 90);
  for (float t = 0; t <= 1; t += 0.05F) out.emplace_back(x + 50 * t, y + 90 - 90 * t);
  return out;
}

// A closed circle of radius 40 about (x, y).
Pts circle(float x, float y) {
  Pts out;
  for (int k = 0; k <= 72; ++k) {
    const double a = 2 * 3.14159265358979 * (k % 72) / 72;
    out.emplace_back(static_cast<float>(x + 40 * std::cos(a)), static_cast<float>(y + 40 * std::sin(a)));
  }
  return out;
}

TEST(DrawConvert, InkToShapeAsTheStrokeIsDrawn) {
  Session s = lines(1);
  ASSERT_EQ(outcome(s, "draw.inkToShape", R"({"value":true})"), R"({"value":true})");
  ASSERT_NE(outcome(s, "draw.pen", R"({"color":"0000FF","width":2})"), "");
  EXPECT_EQ(outcome(s, "draw.stroke", stroke(square(100, 400, 100))),
            R"({"page":0,"pos":{"off":0,"path":[0],"story":"body"},"rect":[99.0,399.0,102.0,102.0],"shape":"square"})");
  const doc::obj::Shape* shape = shape_at(s, 0, 0);
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->kind, doc::ShapeKind::Rectangle);
  EXPECT_FALSE(shape->freeform);
  EXPECT_FALSE(shape->fill);
  EXPECT_EQ(shape->stroke, (doc::Rgb{0, 0, 0xFF}));
  EXPECT_EQ(shape->w, 100);
  EXPECT_EQ(shape->h, 100);
  // Where the stroke was: the box grew by the corner of the square in it.
  auto hit = arrange_test::laid_at(s, doc::Pos::body(0, 0));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->rect, (geom::Rect{100, 400, 100, 100}));
  // The conversion is part of the stroke's undo step.
  EXPECT_EQ(s.undo_stack.back()->label, "Draw Ink");
  ASSERT_TRUE(s.undo());
  EXPECT_FALSE(object_at(s, 0, 0));

  // A highlighter stays ink, Ink to Shape or not.
  EXPECT_NE(outcome(s, "draw.stroke", stroke(circle(300, 300), R"(,"tool":"highlighter")")).find(R"("shape":null)"),
            std::string::npos);
  EXPECT_TRUE((*shape_at(s, 0, 0)->freeform)->ink);
  // A line becomes a plain freeform of two points: no longer ink.
  EXPECT_NE(outcome(s, "draw.stroke", stroke(across(600, 100, 300))).find(R"("shape":"line")"), std::string::npos);
  const doc::obj::Shape* line = shape_at(s, 0, 0);
  ASSERT_TRUE(line && line->freeform);
  EXPECT_EQ(line->kind, doc::ShapeKind::Freeform);
  EXPECT_FALSE((*line->freeform)->ink);
  EXPECT_FALSE((*line->freeform)->order);
  ASSERT_EQ((*line->freeform)->paths.size(), 1U);
  EXPECT_FALSE((*line->freeform)->paths[0].closed);
  EXPECT_EQ((*line->freeform)->paths[0].pts, (std::vector<doc::FreePoint>{{0, 0}, {200, 0}}));
  EXPECT_EQ(line->w, 200);
  EXPECT_EQ(line->h, 1);
  EXPECT_EQ(outcome(s, "draw.erase", R"({"page":0,"x":200,"y":600})"), "no ink stroke there");
  // Replay lists the highlighter only.
  const std::string replay = replayed(s);
  EXPECT_NE(replay.find(R"("tool":"highlighter")"), std::string::npos) << replay;
  EXPECT_EQ(replay.find(R"("tool":"pen")"), std::string::npos) << replay;
}

TEST(DrawConvert, ConvertToShapesOverTheLasso) {
  Session s = lines(2);
  ASSERT_NE(outcome(s, "draw.stroke", stroke(across(300, 100, 190))), "");
  ASSERT_NE(outcome(s, "draw.stroke", stroke(triangle(250, 250))), "");
  ASSERT_NE(outcome(s, "draw.stroke", stroke({{100, 400}, {150, 450}, {120, 380}, {180, 420}})), "");
  EXPECT_EQ(outcome(s, "draw.convertInk"), "nothing is selected with the lasso");
  // Anchored in turn at the paragraph's start: the scribble at 0, the
  // triangle at 3, the straight stroke at 6. The scribble stays.
  ASSERT_NE(outcome(s, "draw.lasso", lasso_box(50, 240, 400, 500)).find(R"("count":3)"), std::string::npos);
  EXPECT_EQ(outcome(s, "draw.convertInk"),
            R"({"converted":[{"pos":{"off":3,"path":[1],"story":"body"},"shape":"triangle"},)"
            R"({"pos":{"off":6,"path":[1],"story":"body"},"shape":"line"}],"count":2})");
  EXPECT_EQ(s.undo_stack.back()->label, "Convert to Shapes");
  const doc::obj::Shape* tri = shape_at(s, 1, 3);
  ASSERT_TRUE(tri && tri->freeform);
  ASSERT_EQ((*tri->freeform)->paths.size(), 1U);
  EXPECT_TRUE((*tri->freeform)->paths[0].closed);
  EXPECT_EQ((*tri->freeform)->paths[0].pts.size(), 3U);
  // The pick still holds for the next command.
  EXPECT_EQ(outcome(s, "draw.lassoMove", R"({"dx":5,"dy":5})"), R"({"moved":3})");
  // Nothing left that looks like a shape: the whole command fails.
  EXPECT_EQ(outcome(s, "draw.convertInk"), "none of the selected strokes looks like a shape");
}

TEST(DrawConvert, InkToShapeWithoutAValueConvertsTheLassoedInk) {
  Session s = lines(1);
  ASSERT_NE(outcome(s, "draw.stroke", stroke(circle(200, 300))), "");
  ASSERT_NE(outcome(s, "draw.lasso", lasso_box(100, 200, 300, 400)).find(R"("count":1)"), std::string::npos);
  EXPECT_EQ(outcome(s, "draw.inkToShape"),
            R"({"converted":[{"pos":{"off":0,"path":[0],"story":"body"},"shape":"circle"}],"count":1})");
  // Its own undo step; Ink to Shape itself unchanged.
  EXPECT_EQ(s.undo_stack.back()->label, "Convert to Shapes");
  EXPECT_FALSE(s.view.draw.ink_to_shape);
  EXPECT_EQ(shape_at(s, 0, 0)->kind, doc::ShapeKind::Ellipse);
  // Now the pick holds no ink: the command toggles.
  EXPECT_EQ(outcome(s, "draw.inkToShape"), R"({"value":true})");
}

TEST(DrawConvert, WhatIsNeverConverted) {
  struct NeverCase {
    const char* what;
    std::string stroke_more;
    float rot;
    bool flip;
  };
  const NeverCase cases[] = {
      {"a highlighter circle", R"(,"tool":"highlighter")", 0, false},
      {"a turned circle", "", 30, false},
      {"a mirrored circle", "", 0, true},
  };
  for (const NeverCase& c : cases) {
    Session s = lines(1);
    ASSERT_NE(outcome(s, "draw.stroke", stroke(circle(200, 300), c.stroke_more)), "");
    doc::obj::Shape* shape =
        MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(0)))->object_at_mut(0)->first->as<doc::obj::Shape>();
    shape->float_.rot = c.rot;
    shape->float_.flip_h = c.flip;
    ++s.changes;
    ASSERT_NE(outcome(s, "draw.lasso", lasso_box(100, 200, 300, 400)).find(R"("count":1)"), std::string::npos)
        << c.what;
    EXPECT_EQ(outcome(s, "draw.convertInk"), "none of the selected strokes looks like a shape") << c.what;
    EXPECT_TRUE((*shape_at(s, 0, 0)->freeform)->ink) << c.what;
  }
}

TEST(DrawConvert, ReplayInDrawingOrder) {
  Session s = lines(3);
  EXPECT_EQ(outcome(s, "draw.replay", R"({"value":true})"), "there is no ink to replay");
  EXPECT_FALSE(s.view.draw.replaying);
  // A failed start leaves the flag, so the next replay tries to start again.
  EXPECT_EQ(outcome(s, "draw.replay"), "there is no ink to replay");
  // The first stroke lower on the page: the order, not the place, counts.
  ASSERT_NE(outcome(s, "draw.stroke", stroke(across(500, 100, 200))), "");
  ASSERT_NE(outcome(s, "draw.stroke", stroke(across(80, 100, 130), R"(,"tool":"pencil")")), "");
  EXPECT_EQ(outcome(s, "draw.replay"),
            R"({"replaying":true,"strokes":[)"
            R"({"order":1,"page":0,"points":11,"pos":{"off":0,"path":[2],"story":"body"},"tool":"pen"},)"
            R"({"order":2,"page":0,"points":4,"pos":{"off":0,"path":[0],"story":"body"},"tool":"pencil"}]})");
  EXPECT_TRUE(s.view.draw.replaying);
  EXPECT_EQ(outcome(s, "draw.replay"), R"({"replaying":false,"strokes":[]})");
  // Hidden ink is not replayed.
  ASSERT_NE(outcome(s, "review.hideInk"), "");
  EXPECT_EQ(outcome(s, "draw.replay"), "there is no ink to replay");
  EXPECT_FALSE(s.view.draw.replaying);
}

// The pen, a line and a square drawn with Ink to Shape on, and Ink Replay,
// as the command line runs them.
Session pen_line_and_square() {
  Session s = laid(document({para("Ink over one paragraph.")}));
  EXPECT_NE(outcome(s, "draw.pen", R"({"color":"FF0000","width":6})"), "");
  EXPECT_EQ(outcome(s, "draw.stroke", R"({"page":0,"points":[[100,300],[250,300],[400,300]]})"),
            R"({"page":0,"pos":{"off":0,"path":[0],"story":"body"},"rect":[97.0,297.0,306.0,6.0],"shape":null})");
  EXPECT_EQ(outcome(s, "draw.inkToShape", R"({"value":true})"), R"({"value":true})");
  EXPECT_NE(outcome(s, "draw.stroke", stroke(square(100, 400, 100))).find(R"("shape":"square")"), std::string::npos);
  EXPECT_EQ(outcome(s, "draw.replay"),
            R"({"replaying":true,"strokes":[{"order":1,"page":0,"points":3,"pos":{"off":3,"path":[0],"story":"body"},)"
            R"("tool":"pen"}]})");
  return s;
}

std::string output_of(const std::string& command) { return brivel::test::command_output(command); }

TEST(DrawPeers, LibreOfficeDrawsTheSavedInk) {
  Session s = pen_line_and_square();
  if (std::system("command -v soffice > /dev/null 2>&1") != 0) GTEST_SKIP() << "needs LibreOffice (soffice)";
  if (std::system("command -v pdftoppm > /dev/null 2>&1") != 0) GTEST_SKIP() << "needs pdftoppm (poppler-utils)";
  // Pillow may sit with the system's Python only.
  std::string python;
  for (const char* candidate : {"/usr/bin/python3", "python3"}) {
    if (std::system((std::string(candidate) + " -c 'import PIL' > /dev/null 2>&1").c_str()) == 0) {
      python = candidate;
      break;
    }
  }
  if (python.empty()) GTEST_SKIP() << "needs Pillow (python3-pil)";
  brivel::test::TempDir dir("brivel-draw");
  const std::string saved = (dir.path() / "ink.docx").string();
  auto r = s.run("file.save", json::Value::object({{"path", json::Value(saved)}}));
  ASSERT_TRUE(r) << r.error().to_string();
  const std::string seen = output_of(python + " '" + BRIVEL_TEST_DATA + "/ink_peer.py' '" + saved + "' '" +
                                     dir.path().string() + "'");
  std::ifstream committed(std::string(BRIVEL_TEST_DATA) + "/ink_peer.txt");
  std::stringstream expected;
  expected << committed.rdbuf();
  // The red line from x 97 to 403 at y 300 ± 3, the square's outline round
  // (100, 400, 100, 100) with its middle white.
  std::istringstream got(seen);
  std::istringstream want(expected.str());
  for (int k = 0; k < 2; ++k) {
    int a[4];
    int b[4];
    ASSERT_TRUE(got >> a[0] >> a[1] >> a[2] >> a[3]) << seen;
    ASSERT_TRUE(want >> b[0] >> b[1] >> b[2] >> b[3]);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 1) << seen;
  }
  std::string middle;
  got >> middle;
  EXPECT_EQ(middle, "white") << seen;
}

}  // namespace
}  // namespace brivel::engine::draw_test
