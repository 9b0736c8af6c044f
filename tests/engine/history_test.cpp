/*
 * Checks a session's undo and redo stacks and its list of recent places. A step is recorded before
 * an edit and holds the document, the selection and a label; undo and redo trade the current state
 * for the one in the step and move the label to the other stack. Steps are shared pointers, so a
 * stack copied elsewhere must stay intact when the session undoes. go_back walks the recent places
 * from the newest to the oldest and starts over, passing by the place where the caret already is.
 */
#include "engine/session.h"

#include "test_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using doc::Path;
using doc::Pos;
using doc::StoryRef;

std::vector<std::string> labels(const std::vector<Arc<Undo>>& stack) {
  std::vector<std::string> out;
  for (const Arc<Undo>& step : stack) out.push_back(step->label);
  return out;
}

TEST(History, TheStepLimitDropsTheOldest) {
  Session s = test::session({"text"});
  // Counting from 0 through 500 makes 501 steps, one more than the limit. The labels all differ,
  // so no step joins another.
  for (int k = 0; k <= 500; ++k) s.checkpoint("Step " + std::to_string(k));
  EXPECT_EQ(s.undo_stack.size(), UNDO_LIMIT);
  EXPECT_EQ(s.undo_dropped, 1u);
  EXPECT_EQ(s.undo_stack.front()->label, "Step 1");  // step 0 is gone
  EXPECT_EQ(s.undo_stack.back()->label, "Step 500");
  // push_undo keeps to the same limit as checkpoint: on a full stack it drops one more old step.
  s.push_undo("Pushed", s.doc, s.sel);
  EXPECT_EQ(s.undo_stack.size(), UNDO_LIMIT);
  EXPECT_EQ(s.undo_dropped, 2u);
}

TEST(History, TypingJoinsUntilAnotherLabel) {
  Session s = test::session({"text"});
  // Four calls give three steps: the second "Typing" joins the first, and the last one can't,
  // since "Bold" lies between.
  for (const char* label : {"Typing", "Typing", "Bold", "Typing"}) s.checkpoint(label);
  EXPECT_EQ(labels(s.undo_stack), (std::vector<std::string>{"Typing", "Bold", "Typing"}));
  EXPECT_TRUE(s.typing_run);
  s.push_undo("AutoFormat", s.doc, s.sel);
  EXPECT_FALSE(s.typing_run);
  // The pushed step ended the typing run, so this opens a new step: 3 + 1 + 1 = 5.
  s.checkpoint("Typing");
  EXPECT_EQ(s.undo_stack.size(), 5u);
}

TEST(History, UndoRedoSwapStateAndCarryLabels) {
  Session s = test::session({""});
  const auto type = [&](std::string_view label, std::string_view text) {
    // The checkpoint must come before the insertion, so that the step holds the text without it.
    s.checkpoint(label);
    s.sel = Selection::caret(MUST(s.doc.insert_text(s.sel.focus, text, {})));
  };
  type("One", "a");
  type("Two", "b");
  type("Three", "c");
  const uint64_t changes = s.changes;
  // Cleared so that the check below proves undo and redo mark the session dirty again. They also
  // count as changes: two undos and one redo add 3.
  s.dirty = false;

  ASSERT_TRUE(s.undo());
  EXPECT_EQ(test::body_text(s), "ab");
  EXPECT_EQ(s.sel.focus, Pos::body(0, 2));
  ASSERT_TRUE(s.undo());
  EXPECT_EQ(test::body_text(s), "a");
  ASSERT_TRUE(s.redo());
  EXPECT_EQ(test::body_text(s), "ab");  // the state after the first undo
  EXPECT_EQ(s.sel.focus, Pos::body(0, 2));
  EXPECT_EQ(labels(s.undo_stack), (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(labels(s.redo_stack), (std::vector<std::string>{"Three"}));
  EXPECT_EQ(s.changes, changes + 3);
  EXPECT_TRUE(s.dirty);

  // A prepared step keeps the redo stack; a checkpoint empties it.
  s.push_undo("AutoFormat", s.doc, s.sel);
  EXPECT_EQ(s.redo_stack.size(), 1u);
  s.checkpoint("Four");
  EXPECT_TRUE(s.redo_stack.empty());

  s.reset_history();
  // Even an undo that finds no step, and so returns false, must end the typing run.
  s.typing_run = true;
  EXPECT_FALSE(s.undo());
  EXPECT_FALSE(s.typing_run);
  EXPECT_FALSE(s.redo());
}

TEST(History, AStepSharedWithASnapshotIsCopiedNotTaken) {
  Session s = test::session({"x"});
  s.checkpoint("Step");
  s.sel = Selection::caret(MUST(s.doc.insert_text(Pos::body(0, 1), "y", {})));
  const std::vector<Arc<Undo>> held = s.undo_stack;  // as a run's snapshot holds it
  // The held copy points to the same step, so undo may not move the document out of it; the
  // session built from it below must still read "x".
  ASSERT_TRUE(s.undo());
  EXPECT_EQ(test::body_text(s), "x");
  EXPECT_EQ(test::body_text(Session(held.back()->doc, test::registry())), "x");
  ASSERT_TRUE(s.redo());
  EXPECT_EQ(test::body_text(s), "xy");
  EXPECT_EQ(held.back()->label, "Step");
}

TEST(History, GoBackCyclesThroughRecentPlaces) {
  Session s = test::session({"one", "two", "three", "four"});
  EXPECT_EQ(s.go_back(), std::nullopt);
  const Pos e1 = Pos::body(0, 1), e2 = Pos::body(1, 2), e3 = Pos::body(2, 3);
  s.back_history = {e1, e2, e3};
  s.sel = Selection::caret(e3);
  std::vector<Pos> answers;
  // The caret follows each answer, as it would in use. From e3 the newest entry is passed by,
  // giving e2, then e1, then round to e3 and e2 again.
  for (int k = 0; k < 4; ++k) {
    const auto next = s.go_back();
    ASSERT_TRUE(next);
    answers.push_back(*next);
    s.sel = Selection::caret(*next);
  }
  EXPECT_EQ(answers, (std::vector<Pos>{e2, e1, e3, e2}));

  // Every entry at the caret: the newest still answers.
  s.back_history = {e2, e2};
  s.sel = Selection::caret(e2);
  EXPECT_EQ(s.go_back(), e2);
  s.back_history = {e1};
  s.sel = Selection::caret(e1);
  EXPECT_EQ(s.go_back(), e1);

  // A place whose paragraph is gone answers the nearest valid position.
  s.back_history = {Pos::body(9, 4)};
  // Block 9 becomes the last block, 3, and offset 4 is the end of "four".
  EXPECT_EQ(s.go_back(), Pos::body(3, 4));
  s.back_history = {Pos{StoryRef::part(5), Path{0}, 2}, Pos::body(1, 99)};
  // The list was replaced by hand, so the cursor is set back to start from the newest entry. Its
  // offset 99 is cut to 3, the length of "two".
  s.back_cursor = 0;
  EXPECT_EQ(s.go_back(), Pos::body(1, 3));
  EXPECT_EQ(s.go_back(), Pos::body(0, 2));  // a missing part falls back to the body
}

}  // namespace
}  // namespace brivel::engine
