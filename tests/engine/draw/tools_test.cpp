// The Draw tab's tools: the state JSON, the pen commands, the pen gallery,
// the eraser's two roles, Ink to Shape and Hide Ink, through Session::run.

#include "draw_support.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace brivel::engine::draw_test {
namespace {

// The whole state of a new session as compact text. It is compared character for character, so key
// order and number form count: keys are alphabetical and a whole width is written 12.0. Colours
// are triples of numbers here, while the gallery's pens write them as six hex digits.
const std::string FRESH =
    R"({"highlighter":{"color":[255,255,0],"width":12.0},"inkToShape":false,"mode":"select",)"
    R"("pen":{"color":[0,0,0],"width":1.5},"pencil":{"color":[89,89,89],"width":1.0},"pens":[]})";

// One command call: the command's id and its parameters as JSON text.
struct Step {
  std::string id;
  std::string params;
};

// A row of the table below. The steps run in order in one session, and the two expectations are
// looked at only after the last of them. An empty answer means that the last step's text is not
// compared, which suits rows that care only about the state.
struct ToolCase {
  const char* what;
  std::vector<Step> steps;
  // The last step's answer or error text.
  std::string answer;
  // A part of the state JSON afterwards; empty: not checked.
  std::string state_has = "";
};

// Repeats the same default pen n times. Equal pens are not merged, so 24 of these steps fill the
// gallery to its limit.
std::vector<Step> add_pens(size_t n) { return std::vector<Step>(n, Step{"draw.addPen", "{}"}); }

// Takes the list by value and returns it with more steps at its end, so a long prepared list and a
// few special steps fit in one table row.
std::vector<Step> then(std::vector<Step> steps, std::initializer_list<Step> more) {
  steps.insert(steps.end(), more);
  return steps;
}

TEST(DrawTools, StateAndPens) {
  // Widths are limited to 0.25 to 72, so 200 becomes 72 and 0.1 becomes 0.25. A value of the wrong
  // type is mostly ignored, but a malformed colour string refuses the command before it touches
  // the state. In the row of the 25th pen, 24 pens are added, the mode goes back to select, and
  // the refused pencil must leave both the mode and the pencil's own settings alone.
  const ToolCase cases[] = {
      {"a fresh session", {{"draw.select", "{}"}}, FRESH},
      {"a width of 200 is 72", {{"draw.pen", R"({"width":200})"}}, "", R"("pen":{"color":[0,0,0],"width":72.0})"},
      {"a width of 0.1 is 0.25", {{"draw.pen", R"({"width":0.1})"}}, "", R"("pen":{"color":[0,0,0],"width":0.25})"},
      {"a width given as a string is ignored, the pen still picked",
       {{"draw.pen", R"({"width":"2","color":"ff0000"})"}},
       "",
       R"("mode":{"pen":"pen"},"pen":{"color":[255,0,0],"width":1.5})"},
      {"a bad pencil colour changes nothing, the mode included",
       {{"draw.pencil", R"({"color":"59595G","width":3})"}},
       "bad parameters: `color` is RRGGBB",
       R"("mode":"select","pen":{"color":[0,0,0],"width":1.5},"pencil":{"color":[89,89,89],"width":1.0})"},
      {"a colour that is not a string is ignored",
       {{"draw.highlighter", R"({"color":255})"}},
       "",
       R"("highlighter":{"color":[255,255,0],"width":12.0},"inkToShape":false,"mode":{"pen":"highlighter"})"},
      {"an empty pen is a black pen of 1.5",
       {{"draw.addPen", "{}"}},
       R"({"index":0,"pen":{"color":"000000","kind":"pen","width":1.5},"pens":1})"},
      {"a highlighter in capitals",
       {{"draw.addPen", R"({"kind":"HIGHLIGHTER"})"}},
       R"({"index":0,"pen":{"color":"FFFF00","kind":"highlighter","width":12.0},"pens":1})",
       R"("mode":{"pen":"highlighter"})"},
      {"an added pen sets its tool",
       {{"draw.addPen", R"({"kind":"pencil","color":"00ff00","width":100})"}},
       R"({"index":0,"pen":{"color":"00FF00","kind":"pencil","width":72.0},"pens":1})",
       R"("mode":{"pen":"pencil"},"pen":{"color":[0,0,0],"width":1.5},"pencil":{"color":[0,255,0],"width":72.0})"},
      {"a pen that is not an object",
       {{"draw.addPen", "[]"}},
       R"(bad parameters: a pen is {"kind", "color", "width"})"},
      {"an unknown kind", {{"draw.addPen", R"({"kind":"brush"})"}}, "bad parameters: `kind` is pen, pencil or highlighter"},
      {"a bad gallery colour", {{"draw.addPen", R"({"color":"red"})"}}, "bad parameters: `color` is RRGGBB"},
      {"the 25th pen",
       then(add_pens(24), {{"draw.select", "{}"}, {"draw.addPen", R"({"kind":"pencil","color":"123456"})"}}),
       "the pen gallery holds at most 24 pens",
       R"("mode":"select","pen":{"color":[0,0,0],"width":1.5},"pencil":{"color":[89,89,89],"width":1.0})"},
      {"removing pen 1.9 removes pen 1",
       {{"draw.addPen", "{}"}, {"draw.addPen", R"({"kind":"pencil"})"}, {"draw.addPen", "{}"},
        {"draw.removePen", R"({"index":1.9})"}},
       R"({"pens":2,"removed":{"color":"595959","kind":"pencil","width":1.0}})"},
      {"a negative index", {{"draw.addPen", "{}"}, {"draw.removePen", R"({"index":-1})"}},
       "bad parameters: `index` (0-based) is required"},
      {"an index given as a string", {{"draw.addPen", "{}"}, {"draw.removePen", R"({"index":"0"})"}},
       "bad parameters: `index` (0-based) is required"},
      {"an index past the gallery", {{"draw.addPen", "{}"}, {"draw.removePen", R"({"index":1})"}},
       "bad parameters: no pen 1"},
      {"the eraser with only x erases, and so needs a page", {{"draw.eraser", R"({"x":1})"}},
       "bad parameters: `page` (0-based) is required", R"("mode":"select")"},
      {"the eraser with nothing switches to it", {{"draw.eraser", "{}"}}, "", R"("mode":"eraser")"},
      {"the lasso without points switches to it", {{"draw.lasso", "{}"}}, "", R"("mode":"lasso")"},
      {"select after a pen", {{"draw.pen", "{}"}, {"draw.select", "{}"}}, "", R"("mode":"select")"},
      {"Ink to Shape set", {{"draw.inkToShape", R"({"value":true})"}}, R"({"value":true})"},
      {"Ink to Shape with a value that is not a bool toggles",
       {{"draw.inkToShape", R"({"value":"yes"})"}, {"draw.inkToShape", R"({"value":1})"}},
       R"({"value":false})"},
      {"Ink to Shape without a lasso toggles", {{"draw.inkToShape", "{}"}}, R"({"value":true})",
       R"("inkToShape":true)"},
      {"Hide Ink twice", {{"review.hideInk", "{}"}, {"review.hideInk", "{}"}}, R"({"value":false})"},
      {"Hide Ink set", {{"review.hideInk", R"({"value":true})"}, {"review.hideInk", R"({"value":true})"}},
       R"({"value":true})"},
  };
  for (const ToolCase& c : cases) {
    // A session of its own for each row, because pens, mode and toggles would otherwise carry over
    // and change indexes and answers.
    Session s = lines(1);
    std::string last;
    // Each step overwrites the text, so what an earlier step answered shows only through its
    // effect on the last answer or on the state.
    for (const Step& step : c.steps) last = outcome(s, step.id, step.params);
    if (!c.answer.empty()) {
      EXPECT_EQ(last, c.answer) << c.what;
    }
    if (!c.state_has.empty()) {
      // This is a plain text search in the compact JSON. A fragment that spans several keys must
      // therefore list them side by side in the written order: mode, pen, pencil.
      EXPECT_NE(s.view.draw.to_value().to_compact().find(c.state_has), std::string::npos)
          << c.what << ": " << s.view.draw.to_value().to_compact();
    }
  }
}

TEST(DrawTools, TheToolsChangeNoDocumentAndTheViewStateShowsThem) {
  Session s = lines(1);
  // Taken after the session is built, so only changes made by the tools would show.
  const uint64_t changes = s.changes;
  // The order decides the view checked below: draw.eraser comes after the two pen commands and
  // leaves the mode at eraser. Hide Ink runs once, which toggles it from off to on.
  for (const char* id : {"draw.select", "draw.pen", "draw.addPen", "draw.eraser", "draw.inkToShape", "review.hideInk"})
    ASSERT_NE(outcome(s, id), "");
  EXPECT_EQ(s.changes, changes);
  EXPECT_TRUE(s.undo_stack.empty());
  const std::string view = outcome(s, "view.state");
  EXPECT_NE(view.find(R"("hideInk":true)"), std::string::npos) << view;
  EXPECT_NE(view.find(R"("draw":{"highlighter")"), std::string::npos) << view;
  EXPECT_NE(view.find(R"("mode":"eraser")"), std::string::npos) << view;
  // Neither the lasso selection nor the replay flag is written.
  EXPECT_EQ(view.find("lasso"), std::string::npos) << view;
  // The search covers the whole view text, so the word may not occur in it as a key or as a value.
  EXPECT_EQ(view.find("replay"), std::string::npos) << view;
}

// The pen is put straight into the state, past the width limits of the commands. JSON has no NaN,
// so the writer has to give null for it.
TEST(DrawTools, GalleryWidthThatIsNotFiniteIsNull) {
  cmd::draw::DrawState state;
  // The channels 1, 2 and 3 are written with two hex digits each, giving 010203.
  state.pens.push_back({doc::InkTool::Pencil, doc::Rgb{1, 2, 3}, NAN});
  EXPECT_EQ(state.to_value().get("pens")->to_compact(), R"([{"color":"010203","kind":"pencil","width":null}])");
}

TEST(DrawTools, TheCommandRows) {
  const Registry registry = cmd::registry();
  struct Row {
    const char* id;
    const char* label;
    const char* location;
    bool mutates;
  };
  // Rows are looked up by id, so their order here is free, and a command missing from this table
  // is not noticed.
  const Row rows[] = {
      {"draw.select", "Select", "Draw › Tools", false},
      {"draw.lasso", "Lasso Select", "Draw › Tools", false},
      {"draw.lassoMove", "Move Selected Ink", "Draw › Tools", true},
      {"draw.lassoDelete", "Delete Selected Ink", "Draw › Tools", true},
      {"draw.lassoColor", "Recolor Selected Ink", "Draw › Tools", true},
      {"draw.eraser", "Eraser", "Draw › Tools", false},
      {"draw.pen", "Pen", "Draw › Pens", false},
      {"draw.pencil", "Pencil", "Draw › Pens", false},
      {"draw.highlighter", "Highlighter", "Draw › Pens", false},
      {"draw.addPen", "Add Pen", "Draw › Pens", false},
      {"draw.removePen", "Remove Pen", "Draw › Pens", false},
      {"draw.stroke", "Draw Ink", "Draw › Pens", true},
      {"draw.erase", "Erase Ink", "Draw › Tools", true},
      {"draw.inkToShape", "Ink to Shape", "Draw › Convert", false},
      {"draw.convertInk", "Convert to Shapes", "Draw › Convert", true},
      {"draw.replay", "Ink Replay", "Draw › Replay", false},
      {"review.hideInk", "Hide Ink", "Review › Ink", false},
  };
  for (const Row& row : rows) {
    const CommandSpec* spec = registry.get(row.id);
    // Stops the test on an unknown id, since the next lines read through the pointer.
    ASSERT_TRUE(spec) << row.id;
    EXPECT_EQ(spec->label, row.label);
    EXPECT_EQ(spec->location, row.location);
    EXPECT_EQ(spec->mutates, row.mutates) << row.id;
    EXPECT_EQ(spec->shortcut, "");
  }
  // The bytes E2 80 A6 are the UTF-8 form of the ellipsis character, which the help text contains
  // as such.
  EXPECT_EQ(registry.get("draw.stroke")->params,
            "{\"page\": n, \"points\": [[x, y], \xE2\x80\xA6] (page points, at most 5000), \"tool\"?: "
            "\"pen|pencil|highlighter\", \"color\"?: \"RRGGBB\", \"width\"?: pt}");
  EXPECT_EQ(registry.get("draw.eraser")->params,
            "{\"page\"?: n, \"x\"?: pt, \"y\"?: pt}  (no point: use the eraser; a point: delete the ink stroke there)");
}

}  // namespace
}  // namespace brivel::engine::draw_test
