// Entering and leaving equations, Enter, the input settings, moving the
// caret, typing and deleting, through Session::run.
#include "engine/cmd/equation/equation.h"
#include "equation_support.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::engine {
namespace {

using namespace eq_test;

// Compares by position, so a command added to the module or moved within it needs the same edit in
// ROWS.
TEST(EquationTable, TheModuleListsItsTwentyOneCommandsInOrder) {
  struct Row {
    std::string_view id;
    bool mutates;
  };
  constexpr Row ROWS[] = {
      {"insert.equation", true},       {"equation.edit", false},          {"equation.exit", false},
      {"equation.type", true},         {"equation.insertStructure", true}, {"equation.insertSymbol", true},
      {"equation.move", false},        {"equation.backspace", true},      {"equation.delete", true},
      {"equation.enter", true},        {"equation.convert", true},        {"equation.inputFormat", false},
      {"equation.normalText", false},  {"equation.display", true},        {"equation.justify", true},
      {"equation.number", true},       {"equation.set", true},            {"equation.get", false},
      {"equation.gallery", false},     {"equation.structureActions", false}, {"equation.structure", true},
  };
  const auto specs = cmd::equation::specs();
  // Must stop the test when the counts differ, because the loop runs to the size of specs and uses
  // the same index in ROWS.
  ASSERT_EQ(specs.size(), std::size(ROWS));
  for (size_t i = 0; i < specs.size(); ++i) {
    EXPECT_EQ(specs[i].id, ROWS[i].id);
    EXPECT_EQ(specs[i].mutates, ROWS[i].mutates) << ROWS[i].id;
  }
  EXPECT_EQ(specs[0].shortcut, "Alt+=");
  EXPECT_EQ(specs[0].location, "Insert \u203A Symbols");
  EXPECT_EQ(specs[1].params, "{\"pos\"?: {\"path\": [[node, child]\u2026], \"off\": n}}");
  // The whole table sits in the session's registry.
  Session s = cmd_test::real_session({""});
  // Being listed by the module is not enough to be run: the session finds commands through its
  // registry, so each id is looked up there too.
  for (const Row& row : ROWS) EXPECT_NE(s.registry->get(row.id), nullptr) << row.id;
}

// "ab" followed by an equation "x", then "cd"; not editing.
Session text_around_equation() {
  Session s = cmd_test::real_session({"abcd"});
  // The anchor goes between b and c. It is the character U+FFFC, three bytes in UTF-8, and body
  // offsets count bytes: the anchor covers 2 to 5, c covers 5 to 6 and d covers 6 to 7.
  s.sel = Selection::caret(doc::Pos::body(0, 2));
  ok(s, "insert.equation", R"({"linear": "x", "edit": false})");
  return s;
}

TEST(EquationEditing, EntersOnTheAnchorOrJustAfterItOnly) {
  // With the anchor at bytes 2 to 5, caret 2 stands on it and caret 5 just after it. Caret 1 is
  // before b, and carets 6 and 7 are past c and d, so these three find no equation.
  struct Case {
    uint64_t caret;
    std::string expected;
  };
  const Case cases[] = {
      {2, R"({"display":false,"editing":true,"linear":"x","pos":{"off":1,"path":[]}})"},
      {5, R"({"display":false,"editing":true,"linear":"x","pos":{"off":1,"path":[]}})"},
      {6, "unavailable: equation.edit: no equation at the caret"},
      {7, "unavailable: equation.edit: no equation at the caret"},
      {1, "unavailable: equation.edit: no equation at the caret"},
  };
  for (const Case& c : cases) {
    Session s = text_around_equation();
    s.sel = Selection::caret(doc::Pos::body(0, c.caret));
    // The two helpers write errors differently. The expected errors carry the kind in front, which
    // only failure adds, and expected answers are recognised by their opening brace.
    const std::string got = c.expected.starts_with("{") ? outcome(s, "equation.edit") : failure(s, "equation.edit");
    EXPECT_EQ(got, c.expected) << c.caret;
  }
  // A selection of exactly the equation finds it too.
  Session s = text_around_equation();
  // The selection runs backwards from 5 to 2 and covers just the three bytes of the anchor.
  // Entering the equation collapses it to a caret on the anchor.
  cmd_test::select(s, 0, 5, 0, 2);
  EXPECT_EQ(ok(s, "equation.edit").get("editing")->to_compact(), "true");
  EXPECT_EQ(s.sel, Selection::caret(doc::Pos::body(0, 2)));
}

TEST(EquationEditing, TheGivenCaretIsRepairedAndAMissingOneGoesToTheEnd) {
  // "ab", a fraction and "c": four units at the top level.
  Session s = cmd_test::real_session({""});
  ok(s, "insert.equation", R"({"latex": "ab\\frac{x}{y}c", "edit": false})");
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  // A path is a list of [node, child] pairs. Node 1 is the fraction, with child 0 its numerator
  // and child 1 its denominator. There is no node 7, so that caret goes to the end, 4. Offset 99
  // in the denominator y is cut to its length, 1. A position without an offset, or with a path
  // that is not a list, counts as not given.
  const struct {
    std::string_view params;
    std::string_view pos;
  } cases[] = {
      {"{}", R"({"off":4,"path":[]})"},
      {R"({"pos": {"path": [[7, 0]], "off": 99}})", R"({"off":4,"path":[]})"},
      {R"({"pos": {"path": [[1, 1]], "off": 99}})", R"({"off":1,"path":[[1,1]]})"},
      {R"({"pos": {"path": [[1, 0]]}})", R"({"off":4,"path":[]})"},
      {R"({"pos": {"path": "x", "off": 1}})", R"({"off":4,"path":[]})"},
      {R"({"pos": {"path": [], "off": 1}})", R"({"off":1,"path":[]})"},
  };
  // The calls share one session and so run while the previous edit is still open. A row that
  // expects 4 after a caret inside the fraction shows that the old caret is not kept.
  for (const auto& c : cases) {
    const json::Value r = ok(s, "equation.edit", c.params);
    EXPECT_EQ(r.get("pos")->to_compact(), c.pos) << c.params;
  }
}

// An equation may hold only its linear text and no nodes. Entering it parses the text so that
// paths can point into the result: offset 5 in the denominator b is cut to 1.
TEST(EquationEditing, AnEquationKnownByItsLinearTextIsParsedForEditing) {
  Session s = cmd_test::real_session({""});
  doc::obj::Equation eq;
  eq.linear = "a/b";
  MUST(s.doc.insert_object(doc::Pos::body(0, 0), doc::InlineObject(std::move(eq)), {}));
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  const json::Value r = ok(s, "equation.edit", R"({"pos": {"path": [[0, 1]], "off": 5}})");
  EXPECT_EQ(r.get("pos")->to_compact(), R"({"off":1,"path":[[0,1]]})");
  // Entering alone does not write the parsed nodes into the document. The typing that follows is
  // the first thing to store them.
  EXPECT_TRUE(equation(s, 0, 0)->math.nodes.empty());
  ok(s, "equation.type", R"({"text": "c"})");
  EXPECT_EQ(tags(s), "frac");
  EXPECT_EQ(equation(s, 0, 0)->linear, "a/bc");
}

// Offset 3 is just after the anchor, whose one character takes three bytes. Only a real true for
// before gives 0; the string "yes" is ignored like a missing value.
TEST(EquationEditing, LeavingPutsTheCaretOnOrAfterTheAnchor) {
  const struct {
    std::string_view params;
    uint64_t off;
  } cases[] = {{R"({"before": true})", 0}, {"{}", 3}, {R"({"before": "yes"})", 3}, {R"({"before": false})", 3}};
  for (const auto& c : cases) {
    Session s = editing("x");
    EXPECT_EQ(outcome(s, "equation.exit", c.params),
              fmt::format(R"({{"anchor":{{"off":{0},"path":[0],"story":"body"}},"focus":{{"off":{0},"path":[0],"story":"body"}}}})",
                          c.off));
    EXPECT_FALSE(s.math_edit);
  }
  Session s = cmd_test::real_session({""});
  EXPECT_EQ(failure(s, "equation.exit"), "unavailable: equation.exit: not editing an equation");
}

TEST(EquationEditing, TextAndCaretCommandsEndTheEditButCopyDoesNot) {
  Session s = editing("x");
  ok(s, "edit.copy");
  EXPECT_TRUE(s.math_edit);
  // The y lands behind the anchor and not inside the equation, because the edit ends before the
  // text goes in.
  ok(s, "text.insert", R"({"text": "y"})");
  EXPECT_FALSE(s.math_edit);
  EXPECT_EQ(s.doc.para(doc::StoryRef::body(), doc::Path::top(0))->text, "\uFFFCy");

  s = editing("x");
  ok(s, "caret.left");
  EXPECT_FALSE(s.math_edit);
  EXPECT_EQ(s.sel.focus.off, 0u);
}

TEST(EquationEditing, EnterBuildsUpOrNumbersElseLeavesAndBreaksTheParagraph) {
  // Nothing to convert: a new paragraph after the equation.
  Session s = editing("x");
  // Path [1] is the second body paragraph: the caret stands at the start of the paragraph that
  // Enter has just made.
  EXPECT_EQ(outcome(s, "equation.enter"),
            R"({"anchor":{"off":0,"path":[1],"story":"body"},"focus":{"off":0,"path":[1],"story":"body"}})");
  EXPECT_FALSE(s.math_edit);
  EXPECT_EQ(s.doc.body.size(), 2u);

  // Linear form never converts.
  s = editing("a/b");
  ok(s, "equation.convert", R"({"to": "linear"})");
  ok(s, "equation.enter");
  EXPECT_FALSE(s.math_edit);
  EXPECT_EQ(s.doc.body.size(), 2u);

  // Pending text is built up and the edit goes on.
  s = editing("");
  // The text ends without a character that would trigger a conversion, so it stays a plain run
  // until Enter builds it up.
  ok(s, "equation.type", R"({"text": "a/b"})");
  EXPECT_EQ(tags(s), "run");
  EXPECT_EQ(ok(s, "equation.enter").get("editing")->to_compact(), "true");
  EXPECT_EQ(tags(s), "frac");
  EXPECT_EQ(s.doc.body.size(), 1u);

  // A number mark wraps the equation into a one-row array; the caret at its end.
  s = editing("");
  // The part after # is the equation's number. The array made from it is a single unit at the top
  // level, so the end of the equation is offset 1.
  ok(s, "equation.type", R"({"text": "x=1#2"})");
  const json::Value r = ok(s, "equation.enter");
  EXPECT_EQ(tags(s), "eqArr");
  EXPECT_EQ(r.get("pos")->to_compact(), R"({"off":1,"path":[]})");
  EXPECT_TRUE(s.math_edit);
}

TEST(EquationEditing, InputFormatAndNormalTextAreSessionSettings) {
  Session s = cmd_test::real_session({""});
  // The rows build on each other in one session. A missing or non-string format only reports the
  // current one, which is latex from the first row. Letter case does not matter. A string that is
  // not known, such as "tex", switches to unicode and does not keep latex.
  const struct {
    std::string_view params;
    std::string_view answer;
  } formats[] = {
      {R"({"format": "LATEX"})", R"({"format":"latex"})"}, {"{}", R"({"format":"latex"})"},
      {R"({"format": 1})", R"({"format":"latex"})"},       {R"({"format": "tex"})", R"({"format":"unicode"})"},
      {R"({"format": "LaTeX"})", R"({"format":"latex"})"}, {R"({"format": "unicode"})", R"({"format":"unicode"})"},
  };
  for (const auto& f : formats) EXPECT_EQ(outcome(s, "equation.inputFormat", f.params), f.answer) << f.params;

  // The setting starts off, so two bare calls turn it on and off again. A bool sets the value,
  // while "on" is not a bool and toggles, here from false to true.
  EXPECT_EQ(outcome(s, "equation.normalText"), R"({"normalText":true})");
  EXPECT_EQ(outcome(s, "equation.normalText"), R"({"normalText":false})");
  EXPECT_EQ(outcome(s, "equation.normalText", R"({"value": false})"), R"({"normalText":false})");
  EXPECT_EQ(outcome(s, "equation.normalText", R"({"value": "on"})"), R"({"normalText":true})");
}

// ------------------------------------------------------------ moving

TEST(EquationMove, WalksThroughRunsAndStructuresAndLeavesAtTheEnds) {
  Session s = editing("");
  // The parameters are built as a JSON value and not typed as text, so that the backslash of the
  // LaTeX command is escaped correctly.
  ok(s, "equation.set", json::Value::object({{"latex", "x\\frac{a}{b}"}}).to_compact());
  // Offset 1 is between x and the fraction. Going right then visits both sides of a, both sides of
  // b, and finally offset 2 at the top level, as the whole fraction counts as one unit there.
  ok(s, "equation.edit", R"({"pos": {"path": [], "off": 1}})");
  const std::string_view walk[] = {
      R"({"off":0,"path":[[1,0]]})", R"({"off":1,"path":[[1,0]]})", R"({"off":0,"path":[[1,1]]})",
      R"({"off":1,"path":[[1,1]]})", R"({"off":2,"path":[]})",
  };
  for (std::string_view expected : walk) EXPECT_EQ(ok(s, "equation.move", R"({"dir": "right"})").get("pos")->to_compact(), expected);
  // Without a direction the caret moves right. It is already at the end, so the move leaves the
  // equation and puts the body caret after the anchor.
  EXPECT_EQ(outcome(s, "equation.move"),
            R"({"anchor":{"off":3,"path":[0],"story":"body"},"focus":{"off":3,"path":[0],"story":"body"}})");
  EXPECT_FALSE(s.math_edit);

  // This works because the last move left the body caret just after the anchor, where
  // equation.edit still finds the equation.
  ok(s, "equation.edit", R"({"pos": {"path": [[1, 1]], "off": 1}})");
  for (std::string_view expected : {R"({"off":0,"path":[[1,1]]})", R"({"off":1,"path":[[1,0]]})",
                                    R"({"off":0,"path":[[1,0]]})", R"({"off":1,"path":[]})",
                                    R"({"off":0,"path":[]})"}) {
    EXPECT_EQ(ok(s, "equation.move", R"({"dir": "left"})").get("pos")->to_compact(), expected);
  }
  EXPECT_EQ(outcome(s, "equation.move", R"({"dir": "left"})"),
            R"({"anchor":{"off":0,"path":[0],"story":"body"},"focus":{"off":0,"path":[0],"story":"body"}})");

  s = editing("x");
  // Direction names are compared with case, and an empty name is an error. Only a missing one
  // means right.
  EXPECT_EQ(failure(s, "equation.move", R"({"dir": "Right"})"), "bad: unknown direction Right");
  EXPECT_EQ(failure(s, "equation.move", R"({"dir": ""})"), "bad: unknown direction ");
}

TEST(EquationMove, UpDownHomeEndAndPlaceholders) {
  // In a script node child 0 is the base, 1 the subscript and 2 the superscript, and a superscript
  // alone still uses 2. The offset is carried over but limited to the new argument: from offset 2
  // in ab up to c gives 1. Home and End work in two stages, so a second press, from the argument's
  // edge, goes to the edge of the whole equation.
  const struct {
    std::string_view latex;
    std::string_view from;
    std::string_view dir;
    std::string_view to;
  } cases[] = {
      // A sub-superscript: up from the base to the superscript (offset kept,
      // limited), down from the superscript to the subscript.
      {"x_{ab}^{cd}", R"({"path": [[0, 0]], "off": 1})", "up", R"({"off":1,"path":[[0,2]]})"},
      {"x_{ab}^{c}", R"({"path": [[0, 1]], "off": 2})", "up", R"({"off":1,"path":[[0,2]]})"},
      {"x_{ab}^{cd}", R"({"path": [[0, 2]], "off": 2})", "down", R"({"off":2,"path":[[0,1]]})"},
      {"x_{ab}^{cd}", R"({"path": [[0, 0]], "off": 0})", "down", R"({"off":0,"path":[[0,1]]})"},
      // Nothing above a plain superscript's script: the caret stays.
      {"x^{2}", R"({"path": [[0, 2]], "off": 1})", "up", R"({"off":1,"path":[[0,2]]})"},
      {"\\frac{ab}{c}", R"({"path": [[0, 1]], "off": 1})", "up", R"({"off":1,"path":[[0,0]]})"},
      // Home and End: the argument first, then the whole equation.
      {"\\frac{ab}{c}d", R"({"path": [[0, 0]], "off": 0})", "end", R"({"off":2,"path":[[0,0]]})"},
      {"\\frac{ab}{c}d", R"({"path": [[0, 0]], "off": 2})", "end", R"({"off":2,"path":[]})"},
      {"\\frac{ab}{c}d", R"({"path": [[0, 0]], "off": 1})", "home", R"({"off":0,"path":[[0,0]]})"},
      {"\\frac{ab}{c}d", R"({"path": [[0, 0]], "off": 0})", "home", R"({"off":0,"path":[]})"},
      // Empty arguments, wrapping round; none: the caret stays.
      {"\\frac{}{}", R"({"path": [[0, 0]], "off": 0})", "next", R"({"off":0,"path":[[0,1]]})"},
      {"\\frac{}{}", R"({"path": [[0, 1]], "off": 0})", "next", R"({"off":0,"path":[[0,0]]})"},
      {"\\frac{}{}", R"({"path": [[0, 0]], "off": 0})", "prev", R"({"off":0,"path":[[0,1]]})"},
      {"xy", R"({"path": [], "off": 1})", "next", R"({"off":1,"path":[]})"},
  };
  for (const auto& c : cases) {
    Session s = editing("");
    ok(s, "equation.set", json::Value::object({{"latex", c.latex}}).to_compact());
    // Doubled braces are how fmt writes a literal brace; the single pair takes the position from
    // the table as it stands.
    ok(s, "equation.edit", fmt::format(R"({{"pos": {}}})", c.from));
    EXPECT_EQ(ok(s, "equation.move", fmt::format(R"({{"dir": "{}"}})", c.dir)).get("pos")->to_compact(), c.to)
        << c.latex << " " << c.from << " " << c.dir;
  }
}

TEST(EquationMove, CommitsPendingBuildUpAsAnUndoStepOfItsOwn) {
  Session s = editing("");
  ok(s, "equation.type", R"({"text": "a/b"})");
  const std::string typed = file_of(s);
  const size_t steps = s.undo_stack.size();
  const uint64_t changes = s.changes;
  // Cleared so that the check further down shows that the build-up itself marks the document as
  // changed.
  s.dirty = false;
  // A bad direction is refused before anything is built.
  EXPECT_EQ(failure(s, "equation.move", R"({"dir": "sideways"})"), "bad: unknown direction sideways");
  EXPECT_EQ(file_of(s), typed);

  const json::Value r = ok(s, "equation.move", R"({"dir": "left"})");
  EXPECT_EQ(tags(s), "frac");
  // Stops the test if no step was added, since the next line reads the last one.
  ASSERT_EQ(s.undo_stack.size(), steps + 1);
  EXPECT_EQ(s.undo_stack.back()->label, "Build Up");
  // One change for the build-up and none for the caret: moving by itself does not count as a
  // change of the document.
  EXPECT_EQ(s.changes, changes + 1);
  EXPECT_TRUE(s.dirty);
  // Left from after the fraction goes to the end of its denominator.
  EXPECT_EQ(r.get("pos")->to_compact(), R"({"off":1,"path":[[0,1]]})");

  // Undoing the step brings the typed text back while editing goes on.
  ok(s, "edit.undo");
  // The step holds only the build-up, so undoing it returns to the text as typed and not to the
  // empty equation before the typing.
  EXPECT_EQ(file_of(s), typed);
  EXPECT_TRUE(s.math_edit);
  EXPECT_EQ(tags(s), "run");
}

TEST(EquationMove, NoBuildUpInLinearFormOrWithNormalText) {
  for (const bool linear_form : {true, false}) {
    Session s = editing("");
    if (linear_form) {
      ok(s, "equation.convert", R"({"to": "linear"})");
    } else {
      ok(s, "equation.normalText", R"({"value": true})");
    }
    ok(s, "equation.type", R"({"text": "a/b"})");
    // Counted after the typing, which adds steps of its own, so that only a step made by the move
    // would show.
    const size_t steps = s.undo_stack.size();
    ok(s, "equation.move", R"({"dir": "left"})");
    EXPECT_EQ(s.undo_stack.size(), steps) << linear_form;
    EXPECT_EQ(equation(s, 0, 0)->linear, "a/b") << linear_form;
    // Looks only for a fraction, because the number of runs may differ between the two settings.
    EXPECT_EQ(tags(s).find("frac"), std::string::npos) << linear_form;
  }
}

TEST(EquationMove, AFailureAfterTheCommitTakesItBack) {
  Session s = editing("");
  ok(s, "equation.type", R"({"text": "a/b"})");
  const std::string typed = file_of(s);
  const size_t steps = s.undo_stack.size();
  const uint64_t changes = s.changes;
  // A copy of the pending edit, caret included, to compare with after the build-up is taken back.
  const std::optional<MathEdit> pending = s.math_edit;
  s.dirty = false;

  // Uses the helper directly, so that the taking back can be checked without a command that fails.
  // run answers true when it built something up, and the object then remembers what take_back
  // needs.
  cmd::equation::BuildUpCommit commit;
  EXPECT_EQ(commit.run(s), true);
  EXPECT_EQ(tags(s), "frac");
  EXPECT_EQ(s.undo_stack.size(), steps + 1);
  commit.take_back(s);
  // Taking back is more than an undo: the undo step, the change count, the dirty mark and the
  // caret must also be as before, as if the build-up had never happened.
  EXPECT_EQ(file_of(s), typed);
  EXPECT_EQ(s.undo_stack.size(), steps);
  EXPECT_EQ(s.changes, changes);
  EXPECT_FALSE(s.dirty);
  EXPECT_EQ(s.math_edit, pending);
  // Nothing committed: nothing to take back.
  ok(s, "equation.normalText", R"({"value": true})");
  // The object has already done one build-up. After a run that builds nothing, take_back must not
  // apply what it remembered from the earlier one.
  EXPECT_EQ(commit.run(s), false);
  commit.take_back(s);
  EXPECT_EQ(file_of(s), typed);
}

// ------------------------------------------------------------ typing and deleting

TEST(EquationType, ConversionsRunAtTriggersAndASpaceThatConvertsIsTaken) {
  // A space that causes a conversion is used up, so "a/b " gives a/b, but after a lone a there is
  // nothing to convert and the space stays. An operator, an arrow or a tab also converts the
  // fraction or script before it and then stays as a run of its own. Without such a character at
  // the end, a/b remains a run.
  const struct {
    std::string_view typed;
    std::string_view linear;
    std::string_view tags;
  } cases[] = {
      {"\\alpha ", "\u03B1", "run"},
      {"a ", "a ", "run"},
      {"a/b ", "a/b", "frac"},
      {"a/b=", "a/b=", "frac run"},
      {"x^2\u2192", "x^2\u2192", "script run"},
      {"a/b\t", "a/b \t", "frac run"},
      {"a/b", "a/b", "run"},
  };
  for (const auto& c : cases) {
    Session s = editing("");
    ok(s, "equation.type", json::Value::object({{"text", c.typed}}).to_compact());
    EXPECT_EQ(equation(s, 0, 0)->linear, c.linear) << c.typed;
    EXPECT_EQ(tags(s), c.tags) << c.typed;
  }
}

TEST(EquationType, NormalTextGoesInUprightWithoutConversions) {
  Session s = editing("");
  ok(s, "equation.normalText", R"({"value": true})");
  // The text holds a symbol name, a fraction and spaces that would convert otherwise. Here it has
  // to arrive unchanged as one run.
  ok(s, "equation.type", R"({"text": "\\alpha a/b "})");
  const doc::NodeList& nodes = equation(s, 0, 0)->math.nodes;
  ASSERT_EQ(nodes.size(), 1u);
  const doc::MRun* run = nodes[0].as<doc::MRun>();
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->text, "\\alpha a/b ");
  EXPECT_TRUE(run->nor);
  EXPECT_EQ(run->sty, doc::MSty::Plain);
}

TEST(EquationType, TypesAtMostTenThousandCharactersBuiltUpAndAllInLinearForm) {
  // One character more than a single call types in built-up form, so exactly one is dropped there
  // and none in linear form.
  const std::string text(10001, 'x');
  for (const bool linear_form : {false, true}) {
    Session s = editing("");
    if (linear_form) ok(s, "equation.convert", R"({"to": "linear"})");
    ok(s, "equation.type", json::Value::object({{"text", text}}).to_compact());
    // In linear form the typed text is a literal run beside the empty one.
    size_t typed = 0;
    for (const doc::MNode& node : equation(s, 0, 0)->math.nodes) {
      // Sums over the runs because the text may be split among several. The result pointer is used
      // unchecked, which relies on plain x characters making nothing but runs.
      typed += node.as<doc::MRun>()->text.size();
      EXPECT_EQ(node.as<doc::MRun>()->lit, linear_form);
    }
    EXPECT_EQ(typed, linear_form ? 10001u : 10000u);
  }
  // Linear form: no build-up, every top-level run literal.
  Session s = editing("x");
  ok(s, "equation.convert", R"({"to": "linear"})");
  ok(s, "equation.type", R"({"text": "+a/b "})");
  EXPECT_EQ(tags(s), "run run");
  // The final space is still there, since in linear form no conversion happens that could use it
  // up.
  EXPECT_EQ(equation(s, 0, 0)->linear, "x+a/b ");
}

TEST(EquationType, ParametersAreCheckedFirst) {
  Session s = editing("x");
  EXPECT_EQ(failure(s, "equation.type"), "bad: `text` (string) is required");
  EXPECT_EQ(failure(s, "equation.type", R"({"text": 5})"), "bad: `text` (string) is required");
  EXPECT_EQ(failure(s, "equation.insertSymbol"), "bad: `char` (string) is required");
  EXPECT_EQ(failure(s, "equation.insertSymbol", R"({"char": ""})"), "bad: empty char");
  // From here on the parameters are valid but no equation is being edited, so the calls get past
  // the parameter check and fail for that other reason.
  ok(s, "equation.exit");
  EXPECT_EQ(failure(s, "equation.type", R"({"text": "a"})"), "unavailable: equation.type: not editing an equation");
  EXPECT_EQ(failure(s, "equation.backspace"), "unavailable: equation.backspace: not editing an equation");
}

TEST(EquationType, SymbolsGoInAsTheyAreOrStartANewEquation) {
  Session s = editing("x");
  // In a raw string the compiler leaves the escape alone, so it is the JSON parser that turns it
  // into the infinity sign. In the next line the compiler does it.
  ok(s, "equation.insertSymbol", R"({"char": "\u221E"})");
  EXPECT_EQ(equation(s, 0, 0)->linear, "x\u221E");

  s = cmd_test::real_session({"ab"});
  s.sel = Selection::caret(doc::Pos::body(0, 2));
  const json::Value r = ok(s, "equation.insertSymbol", R"({"char": "\u221E"})");
  // Offset 1 is after the symbol, although it takes three bytes in UTF-8: offsets inside an
  // equation count characters, unlike the byte offsets of the body.
  EXPECT_EQ(r.to_compact(), R"({"display":false,"editing":true,"linear":"∞","pos":{"off":1,"path":[]}})");
  EXPECT_EQ(equation(s, 0, 2)->linear, "\u221E");
}

TEST(EquationDelete, BackspaceAndDeleteAtStructures) {
  // A structure with content is not deleted from outside at the first press; the caret goes into
  // it instead. Unwrapping keeps the content: with the caret at the start of the numerator, a and
  // b join into one run with the caret at 0. After x and an empty fraction, offset 2 becomes 1
  // because the fraction was one unit.
  const struct {
    std::string_view latex;
    std::string_view from;
    std::string_view id;
    std::string_view tags;
    std::string_view pos;
  } cases[] = {
      // Backspace at the start of a numerator unwraps the fraction.
      {"\\frac{a}{b}", R"({"path": [[0, 0]], "off": 0})", "equation.backspace", "run", R"({"off":0,"path":[]})"},
      // Just after a fraction with content: into the denominator's end.
      {"\\frac{a}{b}", R"({"path": [], "off": 1})", "equation.backspace", "frac", R"({"off":1,"path":[[0,1]]})"},
      // Just after an empty fraction: it goes.
      {"x\\frac{}{}", R"({"path": [], "off": 2})", "equation.backspace", "run", R"({"off":1,"path":[]})"},
      {"ab", R"({"path": [], "off": 2})", "equation.backspace", "run", R"({"off":1,"path":[]})"},
      // Delete before a fraction with content: into its numerator.
      {"\\frac{a}{b}", R"({"path": [], "off": 0})", "equation.delete", "frac", R"({"off":0,"path":[[0,0]]})"},
      {"ab", R"({"path": [], "off": 0})", "equation.delete", "run", R"({"off":0,"path":[]})"},
  };
  for (const auto& c : cases) {
    Session s = editing("");
    ok(s, "equation.set", json::Value::object({{"latex", c.latex}}).to_compact());
    ok(s, "equation.edit", fmt::format(R"({{"pos": {}}})", c.from));
    EXPECT_EQ(ok(s, c.id).get("pos")->to_compact(), c.pos) << c.latex << " " << c.id;
    EXPECT_EQ(tags(s), c.tags) << c.latex << " " << c.id;
  }
}

TEST(EquationDelete, DeleteAtTheEndStillCountsAsAChange) {
  Session s = editing("ab");
  {
    doc::Paragraph* para = MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(0)));
    // Gives the equation some stored OMML, so that the test can see whether an edit drops it.
    para->object_at_mut(0)->first->as<doc::obj::Equation>()->math.omml = "<m:oMath/>";
  }
  const std::string nodes = nodes_json(s);
  const size_t steps = s.undo_stack.size();
  // The caret is at the end, so there is nothing to delete and the nodes stay equal. The command
  // still adds an undo step and clears the stored OMML.
  ok(s, "equation.delete");
  EXPECT_EQ(nodes_json(s), nodes);
  EXPECT_EQ(s.undo_stack.size(), steps + 1);
  EXPECT_EQ(equation(s, 0, 0)->math.omml, "");
}

TEST(EquationDelete, DeletingInAnEmptyEquationDeletesIt) {
  for (std::string_view id : {"equation.backspace", "equation.delete"}) {
    Session s = cmd_test::real_session({"ab"});
    s.sel = Selection::caret(doc::Pos::body(0, 1));
    // Without parameters the command inserts an empty equation at the caret and starts editing it,
    // so the deletion below finds no content.
    ok(s, "insert.equation");
    EXPECT_EQ(outcome(s, id),
              R"({"anchor":{"off":1,"path":[0],"story":"body"},"focus":{"off":1,"path":[0],"story":"body"}})");
    EXPECT_FALSE(s.math_edit);
    EXPECT_EQ(s.doc.para(doc::StoryRef::body(), doc::Path::top(0))->text, "ab");
  }
  // Tracked: the equation stays, marked deleted.
  Session s = cmd_test::real_session({"ab"});
  ok(s, "insert.equation", R"({"edit": false})");
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  ok(s, "equation.edit");
  // Switched on only after the equation is in place, so that its insertion is not tracked and only
  // the deletion is.
  s.doc.settings.track_changes = true;
  ok(s, "equation.backspace");
  EXPECT_FALSE(s.math_edit);
  const doc::Paragraph* para = s.doc.para(doc::StoryRef::body(), doc::Path::top(0));
  // The anchor character is still in the text, and the deletion shows only as a marked range in
  // the paragraph.
  EXPECT_EQ(para->text, "\uFFFCab");
  EXPECT_EQ(para->deleted_ranges().size(), 1u);
}

}  // namespace
}  // namespace brivel::engine
