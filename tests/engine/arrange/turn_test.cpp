// Turning and mirroring, text wrapping, stacking and horizontal alignment
// of the selected object, through Session::run.

#include "arrange_support.h"

namespace brivel::engine {
namespace {

using namespace arrange_test;
using cmd_test::outcome;

// A paragraph holding one 100 × 50 rectangle with the given placement.
Session one(const std::string& placement_json) {
  // The placement text is spliced in as the whole `float` value, so it must be a complete JSON
  // object with its own braces; the last "}" closes the shape, not the placement.
  return laid(document({para(
      ANCHOR + "Text",
      {R"({"type":"shape","kind":"rectangle","w":100,"h":50,"float":)" + placement_json + "}"})}));
}

Session picked(const std::string& placement_json) {
  // The arrange commands work on the selected object, so the shape is picked here; tests that need
  // another selection change it afterwards.
  Session s = one(placement_json);
  pick(s, 0, 0);
  return s;
}

TEST(Rotation, AnglesAreNormalised) {
  struct Case {
    const char* params;
    float rot;
    bool flip_h, flip_v;
  };
  // Every row starts from 12° with flipV set. The angle is absolute, so 12 never shows in a
  // result: -90 + 360 = 270 and 725 - 720 = 5. For -0.00001, adding 360 gives a value that rounds
  // to 360 as a float, and that has to come out as 0. A flip that is left out, or is not a
  // boolean, keeps its old value.
  const Case cases[] = {
      {R"({"degrees":-90})", 270, false, true},
      {R"({"degrees":360})", 0, false, true},
      {R"({"degrees":725})", 5, false, true},
      {R"({"degrees":-0.00001})", 0, false, true},
      {R"({"degrees":45,"flipH":true,"flipV":false})", 45, true, false},
      {R"({"degrees":45,"flipH":"yes"})", 45, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    Session s = picked(R"({"wrap":"square","rot":12,"flipV":true})");
    // This only asks for a non-empty answer; the placement read back below shows what the command
    // did.
    ASSERT_NE(outcome(s, "arrange.rotation", c.params), "");
    const doc::Float f = float_at(s, 0, 0);
    EXPECT_EQ(f.rot, c.rot);
    EXPECT_EQ(f.flip_h, c.flip_h);
    EXPECT_EQ(f.flip_v, c.flip_v);
  }
  Session s = picked(R"({"wrap":"square"})");
  // A number written as a string is refused, not converted, although a flip of the wrong type is
  // merely ignored.
  EXPECT_EQ(outcome(s, "arrange.rotation", R"({"degrees":"90"})"), "bad parameters: `degrees` (number) is required");
}

TEST(Rotate, QuarterTurnsAndMirrors) {
  struct Step {
    const char* params;
    float rot;
    bool flip_h, flip_v;
  };
  // From 30°: mirrors turn the other way; two mirrors on one axis restore.
  const Step steps[] = {
      {"{}", 120, false, false},
      {R"({"direction":"left"})", 30, false, false},
      {R"({"direction":"flipH"})", 330, true, false},
      {R"({"direction":"flipHorizontal"})", 30, false, false},
      {R"({"direction":"flipVertical"})", 330, false, true},
      {R"({"direction":"flipV"})", 30, false, false},
      {R"({"direction":7})", 120, false, false},
  };
  // One session runs through all the steps, so each row starts from the result of the row before:
  // 30 + 90 = 120, 120 - 90 = 30, then a mirror gives 360 - 30 = 330. Moving or adding a row
  // changes the numbers expected after it. No direction, or one that is not a string, means a
  // right turn.
  Session s = picked(R"({"wrap":"square","rot":30})");
  for (const Step& step : steps) {
    SCOPED_TRACE(step.params);
    ASSERT_NE(outcome(s, "arrange.rotate", step.params), "");
    const doc::Float f = float_at(s, 0, 0);
    EXPECT_EQ(f.rot, step.rot);
    EXPECT_EQ(f.flip_h, step.flip_h);
    EXPECT_EQ(f.flip_v, step.flip_v);
  }
  // Left on 0 gives 270; four lefts come back.
  Session t = picked(R"({"wrap":"square"})");
  ASSERT_NE(outcome(t, "arrange.rotate", R"({"direction":"left"})"), "");
  EXPECT_EQ(float_at(t, 0, 0).rot, 270);
  // From 270 these go to 180, 90 and 0.
  for (int k = 0; k < 3; ++k) ASSERT_NE(outcome(t, "arrange.rotate", R"({"direction":"left"})"), "");
  EXPECT_EQ(float_at(t, 0, 0).rot, 0);
  // Names are compared exactly, before the selection is looked at.
  cmd_test::select(t, 0, 4, 0, 4);
  // With no object selected the answer is about the selection, although `Right` is no known
  // direction either. The same call gets the message about the name once the shape is picked.
  EXPECT_EQ(outcome(t, "arrange.rotate", R"({"direction":"Right"})"),
            "not available: arrange.rotate: select a picture or shape first");
  pick(t, 0, 0);
  EXPECT_EQ(outcome(t, "arrange.rotate", R"({"direction":"Right"})"), "bad parameters: unknown direction `Right`");
}

TEST(Wrap, KindsDistanceAndTheReadersTexts) {
  struct Case {
    const char* start;  // the placement before
    const char* params;
    const char* error;  // nullptr: accepted
    // For a refused row, this and `dist` are the starting values, which must survive the error.
    doc::Wrap wrap;
    float dist;
  };
  // An object leaving `inline` without a distance gets 9, while a distance of 4 is kept. One that
  // floats already goes from square to tight with its 0 untouched. Leaving out `wrap` means
  // square, but an explicit null is an error.
  const Case cases[] = {
      {R"({"wrap":"inline"})", "{}", nullptr, doc::Wrap::Square, 9},
      {R"({"wrap":"inline","dist":4})", "{}", nullptr, doc::Wrap::Square, 4},
      {R"({"wrap":"square"})", R"({"wrap":"tight"})", nullptr, doc::Wrap::Tight, 0},
      {R"({"wrap":"inline"})", R"({"wrap":"behindText"})", nullptr, doc::Wrap::BehindText, 9},
      {R"({"wrap":"inline"})", R"({"wrap":"Square"})",
       "bad parameters: `wrap`: unknown variant `Square`, expected one of `inline`, `square`, `tight`, `through`, "
       "`topAndBottom`, `behindText`, `inFrontOfText`",
       doc::Wrap::Inline, 0},
      {R"({"wrap":"inline"})", R"({"wrap":5})", "bad parameters: `wrap`: invalid type: integer `5`, expected string or map",
       doc::Wrap::Inline, 0},
      {R"({"wrap":"inline"})", R"({"wrap":null})", "bad parameters: `wrap`: invalid type: null, expected string or map",
       doc::Wrap::Inline, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " " + c.params);
    Session s = picked(c.start);
    const std::string out = outcome(s, "arrange.wrap", c.params);
    if (c.error) {
      EXPECT_EQ(out, c.error);
    } else {
      // Searching backwards from position 0 can only match at the very start, so this is a prefix
      // test; the rest of the answer is left open.
      EXPECT_EQ(out.rfind("{\"object\":", 0), 0U) << out;
    }
    // Read after both branches, so that a refused call is also shown to leave the object alone.
    EXPECT_EQ(float_at(s, 0, 0).wrap, c.wrap);
    EXPECT_EQ(float_at(s, 0, 0).dist, c.dist);
  }
  // Back in line, the floating placement is kept for next time.
  Session s = picked(R"({"wrap":"square","hRel":"page","vRel":"page","x":40,"y":50})");
  ASSERT_NE(outcome(s, "arrange.wrap", R"({"wrap":"inline"})"), "");
  // Only the wrap kind may change here; position and anchor have to outlive the time in line.
  const doc::Float f = float_at(s, 0, 0);
  EXPECT_EQ(f.wrap, doc::Wrap::Inline);
  EXPECT_EQ(f.x, 40);
  EXPECT_EQ(f.y, 50);
  EXPECT_EQ(f.h_rel, doc::Anchor::Page);
}

TEST(WrapText, Sides) {
  Session s = picked(R"({"wrap":"inline"})");
  ASSERT_NE(outcome(s, "arrange.wrapText", R"({"side":"largest"})"), "");
  EXPECT_EQ(float_at(s, 0, 0).wrap_text, doc::WrapText::Largest);
  // Choosing a side does not make an inline object float.
  EXPECT_EQ(float_at(s, 0, 0).wrap, doc::Wrap::Inline);
  EXPECT_EQ(outcome(s, "arrange.wrapText", R"({"side":"both"})"), "bad parameters: unknown side both");
  // The side was set to Largest above, so BothSides here is a default that is written, not an old
  // value left standing.
  ASSERT_NE(outcome(s, "arrange.wrapText"), "");
  EXPECT_EQ(float_at(s, 0, 0).wrap_text, doc::WrapText::BothSides);
}

TEST(Stacking, FrontAndBack) {
  struct Case {
    const char* start;
    const char* id;
    doc::Wrap wrap;
    float dist;
  };
  // The distance follows the same rule as for wrapping: 9 when an inline object starts to float
  // with none set, otherwise what it had, be it 0 or 2.
  const Case cases[] = {
      {R"({"wrap":"inline"})", "arrange.bringForward", doc::Wrap::InFrontOfText, 9},
      {R"({"wrap":"square"})", "arrange.bringForward", doc::Wrap::InFrontOfText, 0},
      {R"({"wrap":"inline","dist":2})", "arrange.sendBackward", doc::Wrap::BehindText, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " " + c.id);
    Session s = picked(c.start);
    ASSERT_NE(outcome(s, c.id), "");
    // The second run has to change nothing: the command sets a wrap kind and does not toggle it.
    ASSERT_NE(outcome(s, c.id), "");
    EXPECT_EQ(float_at(s, 0, 0).wrap, c.wrap);
    EXPECT_EQ(float_at(s, 0, 0).dist, c.dist);
  }
}

TEST(Align, HorizontalOnly) {
  struct Case {
    const char* params;
    float x;
  };
  // 468 pt of text width, a 100 pt wide object.
  const Case cases[] = {
      {R"({"value":"right"})", 368}, {R"({"value":"left"})", 0},  {"{}", 184},
      {R"({"value":"middle"})", 184}, {R"({"value":"Left"})", 184}, {R"({"value":3})", 184},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    // The object starts inline with an `hAlign`, so one call has to make it float, clear that
    // alignment and set x, all without touching the vertical members.
    Session s = picked(R"({"wrap":"inline","vRel":"page","vAlign":"center","y":7,"hAlign":"end"})");
    ASSERT_NE(outcome(s, "arrange.align", c.params), "");
    const doc::Float f = float_at(s, 0, 0);
    EXPECT_EQ(f.x, c.x);
    EXPECT_EQ(f.h_rel, doc::Anchor::Margin);
    // A named alignment left in place would compete with the x just worked out.
    EXPECT_FALSE(f.h_align);
    EXPECT_EQ(f.wrap, doc::Wrap::Square);
    EXPECT_EQ(f.dist, 9);
    // The vertical placement stays as it was.
    EXPECT_EQ(f.v_rel, doc::Anchor::Page);
    EXPECT_EQ(f.v_align, doc::FloatAlign::Center);
    EXPECT_EQ(f.y, 7);
  }
  // A text width under 18 pt counts as 18.
  Session s = laid(document(
      {para(ANCHOR + "T", {R"({"type":"shape","kind":"rectangle","w":10,"h":10,"float":{"wrap":"square"}})"})},
      R"(,"lastSection":{"pageW":100,"marginLeft":45,"marginRight":45})"));
  pick(s, 0, 0);
  ASSERT_NE(outcome(s, "arrange.align", R"({"value":"right"})"), "");
  // The text width is 100 - 45 - 45 = 10, which is raised to 18, and 18 - 10 = 8. Without the
  // minimum, x would be 0.
  EXPECT_EQ(float_at(s, 0, 0).x, 8);
}

TEST(Arrange, ChartsAreRefused) {
  Session s = laid(document({para(
      ANCHOR + "T",
      {R"({"type":"graphic","w":100,"h":50,"float":{"wrap":"square"},"graphic":{"kind":"chart","items":[],"w":100,"h":50}})"})}));
  pick(s, 0, 0);
  // The ids run without parameters, and each answers with the refusal, not with a complaint about
  // parameters.
  for (const char* id : {"arrange.rotate", "arrange.wrap", "arrange.align", "arrange.bounds", "arrange.position"}) {
    EXPECT_EQ(outcome(s, id), std::string("not available: ") + id + ": charts and diagrams can't be moved or resized yet");
  }
}

}  // namespace
}  // namespace brivel::engine
