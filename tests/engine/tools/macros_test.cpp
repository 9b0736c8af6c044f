// Macros: recording through Session::run, defining, listing, deleting and
// running them step by step.

#include "engine/cmd/tools/macros.h"
#include "tools_support.h"

namespace brivel::engine {
namespace {

using namespace tools_test;

// With no parameters the command just reports the stored macros. It is not recorded itself, so a
// test can list the store in the middle of a recording.
std::string listing(Session& s) { return outcome(s, "tools.macros"); }

TEST(Macros, RecordingKeepsChangesAndCaretMovesOnly) {
  Session s = real_session({""});
  // No name is given and the store is empty, so the recording takes the name "Macro1".
  EXPECT_EQ(outcome(s, "tools.recordMacro"), R"({"name":"Macro1","recording":true})");
  run_ok(s, "text.insert", R"({"text": "ab"})");
  run_ok(s, "caret.left");
  run_ok(s, "view.zoom", R"({"value": 120})");
  run_ok(s, "edit.undo");
  run_ok(s, "edit.redo");
  // The steps recorded so far are not in the store yet; the macro appears there once recording
  // stops.
  EXPECT_EQ(listing(s), "{}");
  // A recorded command that fails stays recorded.
  EXPECT_FALSE(s.run("text.insert", params(R"({"password": "secret", "x": 1})")));
  // The second call ends the recording under the name fixed at its start and ignores the name it
  // brings. The 3 steps are caret.left and both inserts, the failed one included; zoom, undo, redo
  // and the listing are left out.
  EXPECT_EQ(outcome(s, "tools.recordMacro", R"({"name": "ignored"})"),
            R"({"recording":false,"saved":"Macro1","steps":3})");
  // The password is dropped from the failed insert's parameters, while x is kept.
  EXPECT_EQ(listing(s), R"({"Macro1":[{"command":"text.insert","params":{"text":"ab"}},)"
                        R"({"command":"caret.left","params":{}},)"
                        R"({"command":"text.insert","params":{"x":1}}]})");
}

TEST(Macros, RecordingANamedMacroReplacesItOnlyAtTheEnd) {
  Session s = real_session({""});
  run_ok(s, "tools.macros", R"({"define": {"name": "", "steps": [{"command": "format.bold"}]}})");
  // An empty name counts as given, so no "Macro1" is made up for it.
  EXPECT_EQ(outcome(s, "tools.recordMacro", R"({"name": ""})"), R"({"name":"","recording":true})");
  EXPECT_EQ(listing(s), R"({"":[{"command":"format.bold","params":{}}]})");
  run_ok(s, "select.all");
  EXPECT_EQ(outcome(s, "tools.recordMacro"), R"({"recording":false,"saved":"","steps":1})");
  // The old format.bold step is gone: a recording replaces the macro of that name and does not
  // append to it.
  EXPECT_EQ(listing(s), R"({"":[{"command":"select.all","params":{}}]})");
}

TEST(Macros, DefineDeleteAndList) {
  struct Step {
    std::string_view params;
    std::string_view outcome;
  };
  // The rows share one session, so each expects the whole store as the rows before it left it. A
  // step without a string command is dropped, which leaves one of M's four. A missing name means
  // "Macro", even when "define" is 7. With "delete" and "define" in one call the define goes
  // first, so that row ends with an empty store.
  const Step steps[] = {
      {"{}", "{}"},
      {"[1]", "{}"},
      {R"({"define": {"name": "M", "steps": ["x", {"params": {}}, {"command": 5}, {"command": "format.bold"}]}})",
       R"({"M":[{"command":"format.bold","params":{}}]})"},
      {R"({"define": {"name": "M"}})", R"({"M":[]})"},
      {R"({"define": 7})", R"({"M":[],"Macro":[]})"},
      {R"({"define": {"steps": [{"command": "a.b", "params": [1, 2]}]}})",
       R"({"M":[],"Macro":[{"command":"a.b","params":[1,2]}]})"},
      {R"({"delete": "M"})", R"({"Macro":[{"command":"a.b","params":[1,2]}]})"},
      {R"({"delete": "nothing"})", R"({"Macro":[{"command":"a.b","params":[1,2]}]})"},
      {R"({"delete": "Macro", "define": {"name": "Macro"}})", "{}"},
      // No step keeps a password, however deep it stands.
      {R"({"define": {"name": "P", "steps": [{"command": "file.saveAs", "params": {"path": "a.docx", "password": "s3cret", "x": [{"password": "p"}]}}]}})",
       R"({"P":[{"command":"file.saveAs","params":{"path":"a.docx","x":[{}]}}]})"},
      {R"({"run": "none"})", "bad parameters: no macro `none`"},
  };
  Session s = real_session({""});
  for (const Step& step : steps) EXPECT_EQ(outcome(s, "tools.macros", step.params), step.outcome) << step.params;
  // Defining and deleting macros leaves the document's undo history alone.
  EXPECT_TRUE(s.undo_stack.empty());
}

TEST(Macros, RunningTakesEachStepThroughTheWholeRoad) {
  Session s = real_session({""});
  // The middle step runs the very macro that is running.
  run_ok(s, "tools.macros",
         R"({"define": {"name": "Type", "steps": [{"command": "text.insert", "params": {"text": "ab"}},)"
         R"({"command": "tools.macros", "params": {"run": "Type"}},)"
         R"({"command": "text.insert", "params": {"text": "c"}}]}})");
  // The inner run neither fails the outer one nor inserts a second "ab", yet it counts as one of
  // the 3 steps.
  EXPECT_EQ(outcome(s, "tools.macros", R"({"run": "Type"})"), R"({"ran":"Type","steps":3})");
  EXPECT_EQ(drawn_body(s), "abc");
  // Each step is an undo step of its own.
  run_ok(s, "edit.undo");
  EXPECT_NE(drawn_body(s), "abc");

  // A failing second step: the first stays applied, the error is the
  // step's own, the "define" of the same call stays.
  Session f = real_session({""});
  run_ok(f, "tools.macros",
         R"({"define": {"name": "Bad", "steps": [{"command": "text.insert", "params": {"text": "x"}},)"
         R"({"command": "no.such"}, {"command": "text.insert", "params": {"text": "y"}}]}})");
  // Defining accepted the unknown command; it fails when its turn comes and ends the run, so "y"
  // is not inserted.
  EXPECT_EQ(outcome(f, "tools.macros", R"({"run": "Bad"})"), "unknown command `no.such`");
  EXPECT_EQ(drawn_body(f), "x");
  // The define is carried out before the run, so one call can store a macro and start it.
  EXPECT_EQ(outcome(f, "tools.macros",
                    R"({"define": {"name": "Two", "steps": [{"command": "text.insert", "params": {}}]}, "run": "Two"})"),
            "bad parameters: `text` (string) is required");
  EXPECT_NE(listing(f).find("\"Two\""), std::string::npos);

  // A step that redefines the macro does not change the run.
  Session r = real_session({""});
  run_ok(r, "tools.macros",
         R"({"define": {"name": "Self", "steps": [{"command": "tools.recordMacro", "params": {"name": "Self"}},)"
         R"({"command": "text.insert", "params": {"text": "q"}}, {"command": "tools.recordMacro"}]}})");
  // The last step stores a one-step "Self" over the running macro, but the run still finishes and
  // reports its original 3 steps.
  EXPECT_EQ(outcome(r, "tools.macros", R"({"run": "Self"})"), R"({"ran":"Self","steps":3})");
  // The run's steps were recorded while its recording was on.
  EXPECT_EQ(listing(r), R"({"Self":[{"command":"text.insert","params":{"text":"q"}}]})");
  EXPECT_EQ(drawn_body(r), "q");
}

TEST(Macros, ARunStopsAfterItsStepLimit) {
  Session s = real_session({""});
  // Each step inserts one letter, so the length of the text tells how many steps ran.
  std::vector<CommandCall> steps(cmd::tools::MAX_MACRO_STEPS + 5,
                                 CommandCall{"text.insert", params(R"({"text": "a"})")});
  s.macros["Long"] = steps;
  // The reply gives the macro's stored length, five more than the steps that ran.
  EXPECT_EQ(outcome(s, "tools.macros", R"({"run": "Long"})"),
            R"({"ran":"Long","steps":)" + std::to_string(steps.size()) + "}");
  EXPECT_EQ(s.doc.body[0]->para()->text.size(), cmd::tools::MAX_MACRO_STEPS);
}

TEST(Macros, StepsMeetProtection) {
  Session s = real_session({"text"});
  s.doc.settings.protection = std::string("readOnly");
  // Read-only protection does not stop a macro from being defined; the refusal comes when its step
  // runs.
  run_ok(s, "tools.macros", R"({"define": {"name": "M", "steps": [{"command": "text.insert", "params": {"text": "x"}}]}})");
  const std::string refused = outcome(s, "tools.macros", R"({"run": "M"})");
  // Searching backwards from position 0 can match only at the start, so this checks the prefix and
  // leaves the reason after it open.
  EXPECT_EQ(refused.rfind("not available: ", 0), 0u) << refused;
  EXPECT_EQ(drawn_body(s), "text");
}

}  // namespace
}  // namespace brivel::engine
