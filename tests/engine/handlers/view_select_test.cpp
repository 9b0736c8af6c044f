// Showing markup, the proofing review, growing the selection, the theme's
// effects, and the reading and page-movement views.

#include "handlers_support.h"

#include "engine/cmd/tools/view_select.h"

#include <fmt/format.h>

namespace brivel::engine {
namespace {

using namespace handlers_test;

// One session runs through the whole table, so each outcome depends on the flag the row before it
// left, and rows can't be reordered or dropped alone. The flag starts true: "{}" turns it to
// false, the next "{}" back to true, then true and false are set outright, and 1 takes it from
// false to true. That is why review.markup, run last, reports false.
TEST(ShowMarkup, SetsOrInvertsTheFlagThatTheMarkupCommandReports) {
  struct Step {
    std::string_view params;
    std::string_view outcome;
  };
  const Step steps[] = {
      {"{}", R"({"value":false})"},
      {"{}", R"({"value":true})"},
      {R"({"value": true})", R"({"value":true})"},
      {R"({"value": false})", R"({"value":false})"},
      {R"({"value": 1})", R"({"value":true})"},
  };
  Session s = real_session({"text"});
  for (const Step& step : steps) {
    EXPECT_EQ(outcome(s, "review.showMarkup", step.params), step.outcome) << step.params;
    // fmt prints a bool as true or false, which matches the JSON text, so this ties view.state to
    // the session's own flag after each step.
    EXPECT_NE(outcome(s, "view.state").find(fmt::format("\"showMarkup\":{}", s.view.show_markup)), std::string::npos);
  }
  // "review.markup" inverts the same flag.
  EXPECT_EQ(outcome(s, "review.markup"), R"({"showMarkup":false})");
  // The flag belongs to the view and not to the document, so none of the commands above may leave
  // an undo step.
  EXPECT_TRUE(s.undo_stack.empty());
}

TEST(Editor, AnswersAsTheSpellingReview) {
  // Each params text runs in two fresh sessions with the same misspelled sentence, so the
  // selection left by one command can't influence the other. "[]" covers params that are not an
  // object.
  for (const std::string_view p : {"{}", R"({"next": true})", R"({"ignore": 1})", "[]"}) {
    Session a = real_session({"This is teh text with a mistake."});
    Session b = real_session({"This is teh text with a mistake."});
    EXPECT_EQ(outcome(a, "review.editor", p), outcome(b, "review.spelling", p)) << p;
    EXPECT_EQ(a.sel, b.sel) << p;
  }
}

// The word step takes the space after the word: the caret at 7 lies in "one ", which gives 6..10.
TEST(ExtendSelection, GrowsByWordSentenceParagraphAndDocument) {
  const auto at = [](uint32_t block, uint64_t off) { return doc::Pos::body(block, off); };
  struct Case {
    std::string_view name;
    doc::Pos caret;
    Selection steps[4];
  };
  // "First one here. " is 0..16, "Second sentence has words. " 16..43,
  // "Third." 43..49; a paragraph ends where the next one starts.
  const Case cases[] = {
      {"a paragraph's first sentence",
       at(0, 7),
       {{at(0, 6), at(0, 10)}, {at(0, 0), at(0, 16)}, {at(0, 0), at(1, 0)}, {at(0, 0), at(1, 15)}}},
      {"a sentence in the middle",
       at(0, 27),
       {{at(0, 23), at(0, 32)}, {at(0, 16), at(0, 43)}, {at(0, 0), at(1, 0)}, {at(0, 0), at(1, 15)}}},
      {"the last paragraph",
       at(1, 2),
       {{at(1, 0), at(1, 5)}, {at(1, 0), at(1, 15)}, {at(0, 0), at(1, 15)}, {at(0, 0), at(1, 15)}}},
  };
  for (const Case& c : cases) {
    Session s = real_session({"First one here. Second sentence has words. Third.", "Next paragraph."});
    s.sel = Selection::caret(c.caret);
    // The selection is not reset between presses, because each press must grow what the one before
    // it selected.
    for (size_t press = 0; press < 4; ++press) {
      run_ok(s, "select.extend");
      EXPECT_EQ(s.sel, c.steps[press]) << c.name << ", press " << press + 1 << ": " << cmd::sel_result(s).to_compact();
    }
    // Selection commands take no undo step.
    EXPECT_TRUE(s.undo_stack.empty());
  }
}

// extend_step answers the id of the selection command to use next, so the choice is tested here
// apart from running it.
TEST(ExtendSelection, ChoosesTheNextStepFromTheSelection) {
  struct Case {
    std::string_view name;
    Selection sel;
    std::string_view step;
  };
  const auto at = [](uint32_t block, uint64_t off) { return doc::Pos::body(block, off); };
  // "One. " is 0..5 and "Two three." is 5..15. Only a selection that covers exactly one sentence,
  // in either direction, moves on to the paragraph: 5..15 does, while 6..15 and 0..9 get the
  // sentence step. A selection that reaches the paragraph's end from its start, or spans
  // paragraphs, goes to select.all.
  const Case cases[] = {
      {"caret", Selection::caret(at(0, 3)), "select.word"},
      {"part of a word", Selection{at(0, 1), at(0, 3)}, "select.sentence"},
      {"a sentence, backwards", Selection{at(0, 15), at(0, 5)}, "select.paragraph"},
      {"the first sentence", Selection{at(0, 0), at(0, 5)}, "select.paragraph"},
      {"a sentence and a half", Selection{at(0, 0), at(0, 9)}, "select.sentence"},
      {"from inside a sentence to its end", Selection{at(0, 6), at(0, 15)}, "select.sentence"},
      {"the whole paragraph", Selection{at(0, 0), at(0, 15)}, "select.all"},
      {"past the paragraph's end", Selection{at(0, 0), at(0, 99)}, "select.all"},
      {"two paragraphs", Selection{at(0, 3), at(1, 1)}, "select.all"},
      {"a paragraph that is not there", Selection{at(7, 0), at(7, 2)}, "select.sentence"},
  };
  for (const Case& c : cases) {
    Session s = real_session({"One. Two three.", "Four."});
    s.sel = c.sel;
    EXPECT_EQ(cmd::tools::extend_step(s), c.step) << c.name;
  }
}

TEST(Effects, ReplacesTheEffectsNameOfTheTheme) {
  struct Step {
    std::string_view params;
    std::string_view theme;
  };
  // The steps build on each other. Going from "Craft (Glow (Soft))" to "Craft (Flat)" shows that
  // the base ends at the first " (": a cut at the last one would leave "Craft (Glow". A missing
  // name or one that is no string means "Subtle". The "Glow (Soft)" row needs the ~ delimiter
  // because its text contains )", which would end a plain raw string.
  const Step steps[] = {
      {"{}", "Craft (Subtle)"},
      {R"({"name": "Bold"})", "Craft (Bold)"},
      {R"({"name": 3})", "Craft (Subtle)"},
      {R"({"name": ""})", "Craft ()"},
      {R"~({"name": "Glow (Soft)"})~", "Craft (Glow (Soft))"},
      {R"({"name": "Flat"})", "Craft (Flat)"},
  };
  Session s = real_session({"text"});
  EXPECT_EQ(s.doc.settings.theme_name, "Craft");
  for (const Step& step : steps) {
    run_ok(s, "design.effects", step.params);
    EXPECT_EQ(s.doc.settings.theme_name, step.theme) << step.params;
    EXPECT_EQ(s.undo_stack.back()->label, "Effects");
  }
  // A theme whose name holds no " (" keeps all of it as its base.
  s.doc.settings.theme_name = "Ion(Boardroom)";
  run_ok(s, "design.effects", R"({"name": "Bold"})");
  EXPECT_EQ(s.doc.settings.theme_name, "Ion(Boardroom) (Bold)");
  // The name was assigned directly, without a step of its own, so undo must return to the document
  // as it stood just before the command.
  run_ok(s, "edit.undo");
  EXPECT_EQ(s.doc.settings.theme_name, "Ion(Boardroom)");
}

TEST(Views, ReadingAndPageMovement) {
  Session s = real_session({"text"});
  EXPECT_EQ(outcome(s, "view.immersive"), R"({"value":true})");
  EXPECT_TRUE(s.view.read_mode);
  EXPECT_TRUE(s.view.focus_mode);
  // The focus flag follows the read-mode flag, whatever it was.
  s.view.focus_mode = false;
  // The params ask for true but the answer is false: the command inverts read mode and ignores
  // "value". Focus mode was just set to false, so inverting it separately would have made it true.
  EXPECT_EQ(outcome(s, "view.immersive", R"({"value": true})"), R"({"value":false})");
  EXPECT_FALSE(s.view.read_mode);
  EXPECT_FALSE(s.view.focus_mode);

  run_ok(s, "view.zoom", R"({"value": 150})");
  run_ok(s, "view.zoom", R"({"value": "pageWidth"})");
  // The zoom is read back after both zoom commands, so the check below holds whatever number the
  // page-width fit gives. Switching page movement to and fro must leave it alone.
  const float zoom = s.view.zoom;
  EXPECT_EQ(outcome(s, "view.sideToSide"), R"({"pageMovement":"sideToSide"})");
  EXPECT_EQ(s.view.fit, "multiplePages");
  EXPECT_TRUE(s.view.multi_page);
  EXPECT_EQ(outcome(s, "view.vertical"), R"({"pageMovement":"vertical"})");
  EXPECT_EQ(s.view.fit, "");
  EXPECT_FALSE(s.view.multi_page);
  EXPECT_EQ(s.view.zoom, zoom);
  EXPECT_TRUE(s.undo_stack.empty());
  EXPECT_FALSE(s.dirty);
}

}  // namespace
}  // namespace brivel::engine
