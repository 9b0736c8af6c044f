/*
 * These tests run commands by id through Session::run and check what each outcome leaves in the
 * session. A refusal before the handler, a handler that fails and one that panics must all leave
 * the document as it was, yet they differ in what they do to the last error and the repeat memory.
 * Successful runs are followed through undo steps and their merging, the history of edit places,
 * macro recording, change tracking and selected objects. Many tests set session fields directly
 * between runs, because those fields carry state from one command to the next.
 */
#include "engine/session.h"

#include "cmd_support.h"
#include "engine/cmd/positions.h"
#include "json/reader.h"
#include "test_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using doc::Path;
using doc::Pos;
using doc::StoryRef;

// An empty object, for commands that need no parameters.
const json::Value NO_PARAMS = json::Value::object();

json::Value run_parse(std::string_view text) { return MUST(json::parse(text)); }

// Oldest step first, so the last label belongs to the step that the next undo takes back.
std::vector<std::string> labels(const Session& s) {
  std::vector<std::string> out;
  for (const Arc<Undo>& step : s.undo_stack) out.push_back(step->label);
  return out;
}

// Whether two stacks hold the very same steps.
bool same_steps(const std::vector<Arc<Undo>>& a, const std::vector<Arc<Undo>>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    // Compares identity, not content: a step rebuilt with the same label would count as different,
    // which shows that a rollback gives back the old steps themselves.
    if (!Arc<Undo>::ptr_eq(a[k], b[k])) return false;
  }
  return true;
}

TEST(Run, RefusalsChangeNothingButTheJoinFlag) {
  Session s = test::session({"hello"});
  // Leaves an undo step and a repeat entry behind, so the checks below would notice if a refusal
  // touched either.
  MUST(s.run("text.insert", test::text_params("a")));
  const doc::Document doc = s.doc;
  const Selection sel = s.sel;
  const std::optional<CommandCall> repeat = s.repeat;
  const std::vector<Arc<Undo>> undo = s.undo_stack;

  struct Case {
    const char* id;
    json::Value params;
    const char* error;
  };
  json::Value deep;
  // Wraps the value in 128 arrays, and the parameter object adds one more level. The text beside
  // it is valid, so only the depth can cause the refusal.
  for (int k = 0; k < 128; ++k) deep = json::Value(json::Array{std::move(deep)});
  const Case cases[] = {
      {"text.nope", NO_PARAMS, "unknown command `text.nope`"},
      {"", NO_PARAMS, "unknown command ``"},
      {"table.deleteRow", NO_PARAMS, "not available: table.deleteRow: not in a table"},
      {"text.insert", json::Value::object({{"text", json::Value("x")}, {"deep", deep}}),
       "bad parameters: recursion limit exceeded"},
  };
  for (const Case& c : cases) {
    // Set again for each case, because a refused run still uses up the flag.
    s.join_next = true;
    auto r = s.run(c.id, c.params);
    ASSERT_FALSE(r) << c.id;
    EXPECT_EQ(r.error().to_string(), c.error);
    EXPECT_FALSE(s.join_next);
    EXPECT_EQ(s.doc, doc);
    EXPECT_EQ(s.sel, sel);
    EXPECT_EQ(s.repeat, repeat);
    EXPECT_TRUE(same_steps(s.undo_stack, undo));
    // A refusal is only returned, while a handler that fails also leaves its message in
    // last_error.
    EXPECT_EQ(s.last_error, "");
  }
}

TEST(Run, HostileParametersFailCleanly) {
  Session s = test::session({"hello"});
  const doc::Document doc = s.doc;
  // 127 levels still get through the reader, so this input reaches the command and fails only for
  // want of `text`.
  const std::string deepest = std::string(127, '[') + std::string(127, ']');
  // None of these has a string under the exact key `text`: some aren't objects, two hold another
  // type there, and one differs in case.
  const std::vector<std::string> inputs = {"null", "5", "\"text\"", "[]", deepest, R"({"text": {"text": "x"}})",
                                           R"({"text": ["x"]})", R"({"TEXT": "x"})"};
  for (const std::string& text : inputs) {
    auto r = s.run("text.insert", run_parse(text));
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().to_string(), "bad parameters: `text` (string) is required");
    EXPECT_EQ(s.doc, doc);
  }
  // Text nested deeper than the reader admits never becomes parameters.
  const std::string too_deep = std::string(100000, '[') + std::string(100000, ']');
  auto parsed = json::parse(too_deep);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().message(), "recursion limit exceeded");
}

TEST(Run, AFailingCommandIsRolledBackCompletely) {
  Session s = test::session({"hello", "world"});
  // The two edits and the undo fill both stacks and the repeat memory, so that each has something
  // to lose.
  MUST(s.run("text.insert", test::text_params("a")));
  MUST(s.run("format.bold", NO_PARAMS));
  ASSERT_TRUE(s.undo());  // something to redo, which a checkpoint would drop
  const doc::Document doc = s.doc;
  const Selection sel = s.sel;
  const std::vector<Arc<Undo>> undo = s.undo_stack;
  const std::vector<Arc<Undo>> redo = s.redo_stack;
  const uint64_t changes = s.changes;
  // Set by hand, since a finished run could change them; the rollback has to bring back this state
  // as well as the document.
  s.typing_run = true;
  s.column = cmd::column::ColumnBlock{Pos::body(0, 0), Pos::body(0, 0), {}, 0, 0};

  // This command passes the availability check and fails inside its handler, unlike
  // `table.deleteRow` above, which is refused before it.
  auto r = s.run("table.insertRowAbove", NO_PARAMS);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "no table at the caret");
  EXPECT_EQ(s.doc, doc);
  EXPECT_EQ(s.sel, sel);
  EXPECT_TRUE(same_steps(s.undo_stack, undo));
  EXPECT_TRUE(same_steps(s.redo_stack, redo));
  EXPECT_TRUE(s.typing_run);
  EXPECT_TRUE(s.column.has_value());
  EXPECT_EQ(s.changes, changes);
  EXPECT_EQ(s.last_error, "no table at the caret");
  // The repeat memory was replaced before the handler ran.
  ASSERT_TRUE(s.repeat);
  // So a failed command can still be the one to repeat, whereas a refused one never gets that far.
  EXPECT_EQ(s.repeat->id, "table.insertRowAbove");

  // A success afterwards does not clear the last error.
  MUST(s.run("caret.right", NO_PARAMS));
  EXPECT_EQ(s.last_error, "no table at the caret");
}

// The formatting typing takes is part of what a failure gives back: a
// command that drops it before failing (toggling a character code in a
// placeholder that tracking can't replace) leaves it as it was.
TEST(Run, AFailingCommandKeepsTheTypingFormatting) {
  Session s = cmd_test::real_session({"hello "});
  s.sel = Selection::caret(Pos::body(0, 6));
  MUST(s.run("developer.datePicker", NO_PARAMS));
  const doc::Paragraph* para = s.doc.para(StoryRef::body(), Path{0});
  ASSERT_NE(para, nullptr);
  // The position is found by searching, so the test doesn't depend on the placeholder's full
  // wording, only on `date` being in it.
  const size_t at = para->text.find("date");
  ASSERT_NE(at, std::string::npos);
  // Turned on only now, so that the placeholder itself goes in untracked and the toggle is what
  // tracking stops.
  s.doc.settings.track_changes = true;
  s.sel = Selection::caret(Pos::body(0, at + 2));
  doc::CharProps bold;
  bold.bold = true;
  s.typing = bold;
  auto r = s.run("text.toggleUnicode", NO_PARAMS);
  ASSERT_FALSE(r);
  // Checks the reason as well, because a failure for some other cause might never have dropped the
  // formatting and would prove nothing.
  EXPECT_NE(r.error().to_string().find("can't be tracked"), std::string::npos) << r.error().to_string();
  EXPECT_TRUE(s.typing == bold) << "the typing formatting was dropped";
}

TEST(Run, APanicIsCaughtAndRolledBack) {
  Session s = test::session({"hello"});
  const doc::Document doc = s.doc;
  struct Case {
    const char* id;
    const char* error;
  };
  // A panic comes back as an ordinary failure with the command's id in front. Where it carries no
  // text, the message ends after the colon.
  const Case cases[] = {
      {"format.italic", "format.italic panicked: index out of range"},
      {"format.underline", "format.underline panicked: "},
      {"view.gridlines", "view.gridlines panicked: "},  // no snapshot to restore
  };
  for (const Case& c : cases) {
    auto r = s.run(c.id, NO_PARAMS);
    ASSERT_FALSE(r) << c.id;
    EXPECT_EQ(r.error().kind(), CmdError::Kind::Failed);
    EXPECT_EQ(r.error().to_string(), c.error);
    EXPECT_EQ(s.last_error, c.error);
    EXPECT_EQ(s.doc, doc);
    // The failed run's own step must be gone too, or an undo would have nothing to take back.
    EXPECT_TRUE(s.undo_stack.empty());
  }
}

TEST(Run, TypingMergesUntilSomethingElseHappens) {
  Session s = test::session({"hello"});
  MUST(s.run("text.insert", test::text_params("a")));
  // The caret stands after the a, so the b goes in behind it and joins the same step.
  MUST(s.run("text.insert", test::text_params("b")));
  EXPECT_EQ(labels(s), (std::vector<std::string>{"Typing"}));
  EXPECT_EQ(test::body_text(s), "abhello");

  MUST(s.run("view.zoom", run_parse(R"({"zoom": 1.5})")));  // neither moves nor mutates
  MUST(s.run("text.insert", test::text_params("c")));
  EXPECT_EQ(labels(s), (std::vector<std::string>{"Typing"}));

  // Moving the caret ends the run of typing, so the d starts a step of its own.
  MUST(s.run("caret.right", NO_PARAMS));
  MUST(s.run("text.insert", test::text_params("d")));
  EXPECT_EQ(labels(s), (std::vector<std::string>{"Typing", "Typing"}));

  MUST(s.run("format.bold", NO_PARAMS));
  MUST(s.run("text.insert", test::text_params("e")));
  EXPECT_EQ(labels(s), (std::vector<std::string>{"Typing", "Typing", "Bold", "Typing"}));

  MUST(s.run("select.all", NO_PARAMS));  // moves the selection
  MUST(s.run("text.insert", test::text_params("f")));
  // The four steps so far and one for the f, which replaces the selected text.
  EXPECT_EQ(labels(s).size(), 5u);

  // One undo takes back the whole first run of typing.
  while (s.undo_stack.size() > 1) ASSERT_TRUE(s.undo());
  ASSERT_TRUE(s.undo());
  EXPECT_EQ(test::body_text(s), "hello");
}

TEST(Run, JoinNextJoinsTheStepOnTop) {
  Session s = test::session({"hello"});
  // With an empty stack there is no step to join, so the flag must not keep Bold from getting its
  // own.
  s.join_next = true;
  MUST(s.run("format.bold", NO_PARAMS));  // nothing to join: a step of its own
  EXPECT_EQ(labels(s), (std::vector<std::string>{"Bold"}));
  s.join_next = true;
  MUST(s.run("text.insert", test::text_params("x")));
  // The typed x went into the Bold step, which keeps its label.
  EXPECT_EQ(labels(s), (std::vector<std::string>{"Bold"}));
  EXPECT_FALSE(s.join_next);
  // The flag lasts for one run, and the joined x didn't open a run of typing, so the y gets a new
  // step.
  MUST(s.run("text.insert", test::text_params("y")));
  EXPECT_EQ(labels(s), (std::vector<std::string>{"Bold", "Typing"}));
}

TEST(Run, TheStepLimitAndItsRollback) {
  Session s = test::session({"hello"});
  // One step more than the stack holds, so exactly one falls off the bottom and is counted as
  // dropped.
  for (int k = 0; k < 501; ++k) MUST(s.run("format.bold", NO_PARAMS));
  EXPECT_EQ(s.undo_stack.size(), UNDO_LIMIT);
  EXPECT_EQ(s.undo_dropped, 1u);
  const std::vector<Arc<Undo>> undo = s.undo_stack;
  // The failing command's checkpoint dropped a step; the rollback brings it back.
  ASSERT_FALSE(s.run("table.insertRowAbove", NO_PARAMS));
  EXPECT_EQ(s.undo_dropped, 1u);
  EXPECT_TRUE(same_steps(s.undo_stack, undo));
}

TEST(Run, UndoAndRedoCommandsTakeNoStepOfTheirOwn) {
  Session s = test::session({"hello"});
  MUST(s.run("text.insert", test::text_params("a")));
  MUST(s.run("format.bold", NO_PARAMS));
  const doc::Document bold = s.doc;
  // The result says whether there was anything to undo. On an empty stack the command still
  // succeeds and answers false.
  EXPECT_EQ(MUST(s.run("edit.undo", NO_PARAMS)), json::Value(true));
  EXPECT_EQ(test::body_text(s), "ahello");
  EXPECT_EQ(MUST(s.run("edit.undo", NO_PARAMS)), json::Value(true));
  EXPECT_EQ(test::body_text(s), "hello");
  EXPECT_EQ(MUST(s.run("edit.undo", NO_PARAMS)), json::Value(false));
  EXPECT_EQ(MUST(s.run("edit.redo", NO_PARAMS)), json::Value(true));
  EXPECT_EQ(MUST(s.run("edit.redo", NO_PARAMS)), json::Value(true));
  EXPECT_EQ(s.doc, bold);
  EXPECT_EQ(s.undo_stack.size(), 2u);
  EXPECT_TRUE(s.redo_stack.empty());
  // Undo and redo leave the repeat memory alone, so repeating still means bold.
  EXPECT_EQ(s.repeat->id, "format.bold");
}

TEST(Run, GoBackHistoryOfEditPlaces) {
  Session s = test::session({"p0", "p1", "p2", "p3", "p4"});
  for (uint32_t k = 0; k < 5; ++k) {
    MUST(s.run("caret.set", test::at_params(k, 1)));
    MUST(s.run("text.insert", test::text_params("x")));
  }
  // Each x goes in at offset 1 and leaves the caret at 2. Five paragraphs were edited but only
  // four places are kept, so the oldest, in p0, is gone.
  EXPECT_EQ(s.back_history, (std::vector<Pos>{Pos::body(1, 2), Pos::body(2, 2), Pos::body(3, 2), Pos::body(4, 2)}));
  // Two edits in one paragraph leave one entry, the later caret.
  MUST(s.run("caret.set", test::at_params(4, 0)));
  MUST(s.run("text.insert", test::text_params("yy")));
  EXPECT_EQ(s.back_history.back(), Pos::body(4, 2));
  EXPECT_EQ(s.back_history.size(), 4u);
  EXPECT_EQ(s.back_cursor, 0u);
  // Caret moves do not add places.
  MUST(s.run("caret.set", test::at_params(0, 0)));
  EXPECT_EQ(s.back_history.size(), 4u);
  // The caret is elsewhere by now, so going back leads to the newest place first and moves the
  // cursor on by one.
  EXPECT_EQ(s.go_back(), Pos::body(4, 2));
  EXPECT_EQ(s.back_cursor, 1u);
}

TEST(Run, MacrosAndRepeatKeepNoPasswords) {
  Session s = test::session({"hello"});
  s.recording = Recording{"m", {}};
  MUST(s.run("caret.left", NO_PARAMS));
  MUST(s.run("select.all", NO_PARAMS));
  MUST(s.run("view.zoom", run_parse(R"({"zoom": 2})")));
  // The password key sits at three depths, the last inside a list, so clearing the top level alone
  // would not be enough.
  MUST(s.run("review.restrict",
             run_parse(R"({"mode": "readOnly", "password": "hunter2", "more": {"password": "x", "list": [{"password": "y"}]}})")));
  MUST(s.run("edit.undo", NO_PARAMS));
  std::vector<std::string> ids;
  for (const CommandCall& call : s.recording->calls) ids.push_back(call.id);
  // Caret and selection moves are recorded, but zoom and undo are not.
  EXPECT_EQ(ids, (std::vector<std::string>{"caret.left", "select.all", "review.restrict"}));
  // The key goes together with its value, which leaves an empty object in the list.
  EXPECT_EQ(s.recording->calls.back().params.to_compact(), R"({"mode":"readOnly","more":{"list":[{}]}})");
  ASSERT_TRUE(s.repeat);
  EXPECT_EQ(s.repeat->id, "review.restrict");
  EXPECT_EQ(s.repeat->params, s.recording->calls.back().params);
}

TEST(Run, TextEndsEquationEditingAndGoesAfterTheEquation) {
  doc::Document d = test::document({"ab"});
  // The equation takes one placeholder character, U+FFFC, which is three bytes in UTF-8, at offset
  // 1.
  MUST(d.insert_object(Pos::body(0, 1), doc::InlineObject(doc::obj::Equation{"x", false, {}}), {}));
  Session s(std::move(d), test::registry());
  s.sel = Selection::caret(Pos::body(0, 1));
  s.math_edit = MathEdit{Pos::body(0, 1), {}, 0};
  // An equation command goes into the open equation and keeps the edit going, unlike the text
  // insertion after it.
  MUST(s.run("equation.type", test::text_params("y")));
  EXPECT_TRUE(s.math_edit.has_value());
  MUST(s.run("text.insert", test::text_params("X")));
  EXPECT_FALSE(s.math_edit.has_value());
  EXPECT_EQ(test::body_text(s), "a\xEF\xBF\xBCXb");
  // Offsets count bytes: one for a, three for the equation and one for X make 5. Left at offset 1,
  // the X would have landed in front of the equation.
  EXPECT_EQ(s.sel, Selection::caret(Pos::body(0, 5)));
}

TEST(Run, TrackedChangesProtectionTracksOnlyWhatSucceeds) {
  Session s = test::session({"hello"});
  // Only the protection is set, so tracking starts off and has to be switched on by a run. The
  // failure and the panic below must take that back.
  s.doc.settings.protection = "trackedChanges";
  ASSERT_FALSE(s.run("table.insertRowAbove", NO_PARAMS));
  EXPECT_FALSE(s.doc.settings.track_changes);
  ASSERT_FALSE(s.run("format.italic", NO_PARAMS));
  EXPECT_FALSE(s.doc.settings.track_changes);
  MUST(s.run("caret.right", NO_PARAMS));  // does not change the document
  EXPECT_FALSE(s.doc.settings.track_changes);
  MUST(s.run("text.insert", test::text_params("a")));
  EXPECT_TRUE(s.doc.settings.track_changes);
}

// A command the table refuses under tracking is refused before its handler
// runs, with the one message of a change that can't be tracked, and leaves
// nothing behind; untracked it runs.
TEST(Run, ACommandRefusedUnderTrackingNeverReachesItsHandler) {
  // Adds one command to the shared test table. Its handler toggles bold, so reaching it would show
  // in the document.
  std::vector<CommandSpec> specs = test::specs();
  specs.push_back({"table.merge", "Merge Cells", "Table Layout › Merge", "", "{}", always, test::toggle_bold, true,
                   refused("merging cells")});
  const auto table = std::make_shared<const Registry>(std::move(specs));
  // Tracking can be on directly or follow from the protection, and the refusal must be the same
  // for both.
  for (const bool protected_tracking : {false, true}) {
    Session s(test::document({"hello"}), table);
    if (protected_tracking) {
      s.doc.settings.protection = "trackedChanges";
    } else {
      s.doc.settings.track_changes = true;
    }
    s.sel = Selection{Pos::body(0, 0), Pos::body(0, 3)};
    const doc::Document doc = s.doc;
    auto r = s.run("table.merge", NO_PARAMS);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), "merging cells can't be tracked: turn off Track Changes to make this change");
    EXPECT_EQ(s.doc, doc);
    EXPECT_TRUE(s.undo_stack.empty());
    // This refusal is kept as the last error, unlike that of an unknown or unavailable command.
    EXPECT_EQ(s.last_error, r.error().to_string());
  }
  // Without tracking the same command runs and leaves its step, which shows that only tracking
  // stood in its way.
  Session untracked(test::document({"hello"}), table);
  untracked.sel = Selection{Pos::body(0, 0), Pos::body(0, 3)};
  ASSERT_TRUE(untracked.run("table.merge", NO_PARAMS));
  EXPECT_EQ(labels(untracked), std::vector<std::string>{"Merge Cells"});
}

TEST(Run, ObjectSelectionAndPendingMove) {
  Session s = test::session({"hello", "world"});
  MUST(s.run("select.addObject", test::at_params(1, 2)));
  MUST(s.run("select.addObject", test::at_params(0, 3)));
  EXPECT_EQ(s.selected_objects.size(), 2u);  // kept although the selection moved
  MUST(s.run("view.zoom", run_parse(R"({"zoom": 2})")));
  EXPECT_EQ(s.selected_objects.size(), 2u);  // nothing moved
  // Ungrouping works on the selected objects and keeps them, while a caret move or a formatting
  // command clears them.
  MUST(s.run("arrange.ungroup", NO_PARAMS));
  EXPECT_EQ(s.selected_objects.size(), 2u);
  MUST(s.run("caret.set", test::at_params(0, 1)));
  EXPECT_TRUE(s.selected_objects.empty());
  s.selected_objects = {Pos::body(0, 0)};
  MUST(s.run("format.bold", NO_PARAMS));
  EXPECT_TRUE(s.selected_objects.empty());

  // The move is still pending after a cut and a caret step. Another edit, here bold, drops it, and
  // so does an undo.
  s.pending_move = cmd::review::PendingMove{.from_revision = 0, .text = {}, .author = {}};
  MUST(s.run("edit.cut", NO_PARAMS));
  MUST(s.run("caret.right", NO_PARAMS));
  EXPECT_TRUE(s.pending_move.has_value());
  MUST(s.run("format.bold", NO_PARAMS));
  EXPECT_FALSE(s.pending_move.has_value());
  s.pending_move = cmd::review::PendingMove{.from_revision = 0, .text = {}, .author = {}};
  MUST(s.run("edit.undo", NO_PARAMS));
  EXPECT_FALSE(s.pending_move.has_value());
}

TEST(Run, SuccessCountsTheChangeAndKeepsTheSessionValid) {
  Session s = test::session({"hello"});
  // Offset 99 lies far beyond the five characters of hello, and the other end is in a different
  // story. The command has to cope with such a selection.
  s.sel = Selection{Pos::body(0, 99), Pos{StoryRef::part(4), Path{0}, 0}};
  MUST(s.run("caret.right", NO_PARAMS));
  // changes counts this run although it only moved the caret; dirty waits for a change to the
  // document.
  EXPECT_EQ(s.changes, 1u);
  EXPECT_FALSE(s.dirty);
  MUST(s.run("select.all", NO_PARAMS));
  MUST(s.run("text.insert", test::text_params("")));  // deletes everything
  EXPECT_EQ(s.changes, 2u);
  EXPECT_TRUE(s.dirty);
  // Deleting everything still leaves one empty paragraph, which gives the caret a valid place.
  ASSERT_EQ(s.doc.body.size(), 1u);
  EXPECT_EQ(s.sel, Selection::caret(Pos::body(0, 0)));

  // A handler that runs another command: each run takes its own steps.
  MUST(s.run("tools.nested", NO_PARAMS));
  EXPECT_EQ(test::body_text(s), "+");
  // Both the outer command and the one it runs leave a step, and both count as changes, which
  // takes the count from 2 to 4.
  EXPECT_EQ(labels(s), (std::vector<std::string>{"Typing", "Nested", "Typing"}));
  EXPECT_EQ(s.changes, 4u);
}

}  // namespace
}  // namespace brivel::engine
