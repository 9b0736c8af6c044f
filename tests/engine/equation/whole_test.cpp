// Inserting equations, converting them, their properties, the gallery, and
// undo of every changing command.
#include "doc/math/math_latex.h"
#include "engine/cmd/equation/equation.h"
#include "engine/cmd/equation/gallery.h"
#include "equation_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace brivel::engine {
namespace {

using namespace eq_test;

// The text as the linear writer gives it back after parsing. Expected values made this way follow
// the writer's own spelling, not that of the test.
std::string linear_of(std::string_view text) { return doc::math::to_linear(doc::math_linear::parse(text)); }

// ------------------------------------------------------------ inserting

TEST(EquationInsert, SourcesInOrderOfPrecedence) {
  // The rows set sources against each other: an id wins over a builtin, a name over latex and
  // linear, and latex over linear. A name that isn't found fails and doesn't fall back to the next
  // source, but a builtin that isn't a string, such as 5, is passed over.
  const struct {
    std::string_view params;
    std::string expected;
  } cases[] = {
      {R"({"builtin": "euler"})", linear_of("e^(i\u03C0)+1=0")},
      {R"({"builtin": "Euler"})", "bad: unknown equation"},
      {R"({"builtin": "Quadratic"})", "bad: unknown equation"},
      {R"({"builtin": "nope", "linear": "x"})", "bad: unknown equation"},
      {R"({"id": "nope", "latex": "x"})", "bad: unknown equation"},
      {R"({"builtin": 5, "linear": "x"})", "x"},
      {R"({"latex": "\\frac{a}{b}", "linear": "x"})", "a/b"},
      {R"({"id": "frac.half", "builtin": "euler"})", "1/2"},
      {R"({"linear": ""})", ""},
  };
  for (const auto& c : cases) {
    Session s = cmd_test::real_session({""});
    // Expected texts starting with "bad:" are failures; the others are the linear text of the new
    // equation.
    if (c.expected.starts_with("bad:")) {
      // The saved file is compared so that a refused insert is known to leave the document as it
      // was.
      const std::string before = file_of(s);
      EXPECT_EQ(failure(s, "insert.equation", c.params), c.expected) << c.params;
      EXPECT_EQ(file_of(s), before);
      continue;
    }
    // The expected text is written as JSON too, so both sides carry the same quotes and escapes.
    EXPECT_EQ(ok(s, "insert.equation", c.params).get("linear")->to_compact(), json::Value(c.expected).to_compact())
        << c.params;
  }
}

TEST(EquationInsert, DisplayWhenTheParagraphIsOtherwiseEmpty) {
  // White space, including the ideographic space U+3000, still counts as an empty paragraph. A
  // boolean display overrides that rule, while "yes" is no boolean, so the empty paragraph decides
  // and gives true.
  const struct {
    std::string_view text;
    uint64_t at;
    std::string_view params;
    bool display;
  } cases[] = {
      {"", 0, "{}", true},
      {" \u3000", 1, "{}", true},
      {"ab", 2, "{}", false},
      {"ab", 2, R"({"display": true})", true},
      {"", 0, R"({"display": false})", false},
      {"", 0, R"({"display": "yes"})", true},
  };
  for (const auto& c : cases) {
    Session s = cmd_test::real_session({c.text});
    // Offsets count bytes. In the second case 1 is the place between the plain space and the three
    // bytes of U+3000.
    s.sel = Selection::caret(doc::Pos::body(0, c.at));
    EXPECT_EQ(ok(s, "insert.equation", c.params).get("display")->to_compact(), c.display ? "true" : "false")
        << c.text << " " << c.params;
  }
  // Another object's anchor counts as text.
  Session s = cmd_test::real_session({""});
  // With "edit" false the caret ends up after the anchor, so the next insert makes a second
  // equation beside the first and doesn't work inside it.
  ok(s, "insert.equation", R"({"linear": "x", "edit": false})");
  EXPECT_EQ(ok(s, "insert.equation").get("display")->to_compact(), "false");
}

TEST(EquationInsert, TheSelectionBecomesTheEquation) {
  Session s = cmd_test::real_session({"a^2+b^2"});
  // The seven bytes are the whole paragraph, so nothing but the equation is left in it and it
  // comes out as a display equation.
  cmd_test::select(s, 0, 0, 0, 7);
  // In the top list a structure counts as one and a run by its characters: a^2, + and b^2 give 1 +
  // 1 + 1, so off 3 is the end.
  EXPECT_EQ(outcome(s, "insert.equation"),
            R"({"display":true,"editing":true,"linear":"a^2+b^2","pos":{"off":3,"path":[]}})");
  // The typed text is gone; U+FFFC is the one character that anchors the object in the paragraph.
  EXPECT_EQ(s.doc.para(doc::StoryRef::body(), doc::Path::top(0))->text, "\uFFFC");
  EXPECT_EQ(tags(s), "script run script");
}

TEST(EquationInsert, TheCaretGoesToTheFirstPlaceholderOrTheEnd) {
  // The fraction and the matrix start with an empty slot, which takes the caret. "ab" has none, so
  // the caret goes to its end at 2, and in an empty equation the end is 0.
  const struct {
    std::string_view params;
    std::string_view pos;
  } cases[] = {
      {R"({"id": "frac.stacked"})", R"({"off":0,"path":[[0,0]]})"},
      {R"({"id": "mat.2x2"})", R"({"off":0,"path":[[0,0]]})"},
      {R"({"linear": "ab"})", R"({"off":2,"path":[]})"},
      {"{}", R"({"off":0,"path":[]})"},
  };
  for (const auto& c : cases) {
    Session s = cmd_test::real_session({""});
    EXPECT_EQ(ok(s, "insert.equation", c.params).get("pos")->to_compact(), c.pos) << c.params;
  }
  Session s = cmd_test::real_session({""});
  ok(s, "insert.equation", R"({"id": "mat.2x2"})");
  const auto* matrix = equation(s, 0, 0)->math.nodes.at(0).as<doc::mnode::Matrix>();
  // Stops here when the first node is no matrix, since the checks below read through the pointer.
  ASSERT_NE(matrix, nullptr);
  ASSERT_EQ(matrix->rows.size(), 2u);
  for (const auto& row : matrix->rows) {
    ASSERT_EQ(row.size(), 2u);
    // A placeholder is an empty list in the tree, not a node holding a placeholder character.
    for (const auto& cell : row) EXPECT_TRUE(cell.empty());
  }

  // Not edited: the caret just after the new equation.
  s = cmd_test::real_session({""});
  // Without an edit the reply is the text selection, not the state of the equation. Offset 3 is
  // just behind the anchor, as U+FFFC takes three bytes in UTF-8.
  EXPECT_EQ(outcome(s, "insert.equation", R"({"linear": "x", "edit": false})"),
            R"({"anchor":{"off":3,"path":[0],"story":"body"},"focus":{"off":3,"path":[0],"story":"body"}})");
  EXPECT_FALSE(s.math_edit);
}

// ------------------------------------------------------------ converting

TEST(EquationConvert, TheTargetFormIsLinearOnlyWhenSaidSo) {
  // Case is ignored but a trailing space isn't. A number, a missing value or another word means
  // the professional form and is no error.
  const struct {
    std::string_view params;
    bool linear;
  } cases[] = {
      {R"({"to": "LINEAR"})", true},       {R"({"to": "linear"})", true}, {R"({"to": "linear "})", false},
      {R"({"to": 1})", false},             {"{}", false},                 {R"({"to": "professional"})", false},
  };
  for (const auto& c : cases) {
    Session s = editing("a/b");
    // Each case starts from the linear form, so the rows that expect a fraction need a real
    // conversion back, and the others show that converting twice is harmless.
    ok(s, "equation.convert", R"({"to": "linear"})");
    ok(s, "equation.convert", c.params);
    EXPECT_EQ(equation(s, 0, 0)->math.linear, c.linear) << c.params;
    EXPECT_EQ(tags(s), c.linear ? "run" : "frac") << c.params;
  }
}

TEST(EquationConvert, LinearFormHoldsOneLiteralRunOfLinearOrLatexText) {
  Session s = editing("a/b");
  ok(s, "equation.convert", R"({"to": "linear"})");
  // Fetched after the conversion and read before the next one, since a command may replace the
  // equation it points to.
  const doc::obj::Equation* eq = equation(s, 0, 0);
  ASSERT_EQ(eq->math.nodes.size(), 1u);
  EXPECT_EQ(eq->math.nodes[0].as<doc::MRun>()->text, "a/b");
  EXPECT_TRUE(eq->math.nodes[0].as<doc::MRun>()->lit);
  EXPECT_EQ(eq->linear, "a/b");
  // In linear form the caret goes after the last node.
  EXPECT_EQ(caret(s), R"({"off":3,"path":[]})");
  // Without "to" the target is the professional form, so the text is parsed into a fraction again.
  ok(s, "equation.convert");
  EXPECT_EQ(tags(s), "frac");

  // LaTeX input: the linear form holds LaTeX and is read back as LaTeX.
  ok(s, "equation.inputFormat", R"({"format": "latex"})");
  ok(s, "equation.convert", R"({"to": "linear"})");
  // The expected text comes from the same parser and LaTeX writer, so this checks which format is
  // chosen and not how the LaTeX is spelled.
  const std::string latex = doc::math_latex::to_latex(doc::math_linear::parse("a/b"));
  EXPECT_EQ(equation(s, 0, 0)->linear, latex);
  EXPECT_EQ(equation(s, 0, 0)->math.nodes[0].as<doc::MRun>()->text, latex);
  // Getting a fraction back proves that the text was read as LaTeX; the linear parser finds none
  // in it, as the next steps show.
  ok(s, "equation.convert", R"({"to": "professional"})");
  EXPECT_EQ(tags(s), "frac");
  // Read back as linear format, the LaTeX text is no fraction.
  ok(s, "equation.convert", R"({"to": "linear"})");
  // Changing the input format leaves the text already held alone. The equation still contains
  // LaTeX, which the next conversion then reads as linear format.
  ok(s, "equation.inputFormat", R"({"format": "unicode"})");
  ok(s, "equation.convert", R"({"to": "professional"})");
  EXPECT_NE(tags(s), "frac");

  // Already in that form: the nodes stay, the kept OMML goes.
  s = editing("a/b");
  {
    // The OMML is put into the document directly. The block ends the life of the mutable pointer
    // before the next command runs.
    doc::Paragraph* para = MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(0)));
    para->object_at_mut(0)->first->as<doc::obj::Equation>()->math.omml = "<m:oMath/>";
  }
  const std::string nodes = nodes_json(s);
  ok(s, "equation.convert");
  EXPECT_EQ(nodes_json(s), nodes);
  // The kept OMML must go even when no node changes.
  EXPECT_EQ(equation(s, 0, 0)->math.omml, "");

  // An equation known by its linear text only is parsed first.
  s = cmd_test::real_session({""});
  // Linear is the one field filled in here; the node list is empty. Converting that list as it is
  // would lose the formula.
  doc::obj::Equation known;
  known.linear = "x^2";
  MUST(s.doc.insert_object(doc::Pos::body(0, 0), doc::InlineObject(std::move(known)), {}));
  ok(s, "equation.convert", R"({"to": "linear"})");
  // One literal run with the normalised text is expected. The lambda is there because lit has to
  // be set after make.
  EXPECT_EQ(nodes_json(s), json::Codec<doc::NodeList>::to_value(doc::NodeList{[] {
                              doc::MRun run = doc::MRun::make(linear_of("x^2"));
                              run.lit = true;
                              return doc::MNode(run);
                            }()})
                               .to_compact());
}

TEST(EquationConvert, AllVisitsTheBodyAndEveryPart) {
  // The three equations lie in different surroundings: alone in a paragraph, after the text "y",
  // and in a footer.
  Session s = cmd_test::real_session({"", "y"});
  ok(s, "insert.equation", R"({"linear": "a/b", "edit": false})");
  s.sel = Selection::caret(doc::Pos::body(1, 1));
  ok(s, "insert.equation", R"({"linear": "c/d", "edit": false})");
  // The footer equation goes straight into the part and has just its linear text, so the
  // conversion must both reach that part and parse the text first.
  const uint32_t footer = MUST(s.doc.add_part(doc::PartKind::Footer, {}));
  doc::obj::Equation in_footer;
  in_footer.linear = "e/f";
  MUST(s.doc.insert_object(doc::Pos{doc::StoryRef::part(footer), doc::Path::top(0), 0},
                           doc::InlineObject(std::move(in_footer)), {}));
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  // An edit is open on the first equation while all are converted, to see what becomes of its
  // caret.
  ok(s, "equation.edit");

  // Two in the body and one in the footer make 3.
  EXPECT_EQ(outcome(s, "equation.convert", R"({"to": "linear", "all": true})"), R"({"converted":3})");
  // The edit stays open with its caret at the start, unlike converting one equation, which puts
  // the caret after the last node.
  EXPECT_EQ(caret(s), R"({"off":0,"path":[]})");
  EXPECT_EQ(equation(s, 1, 1)->linear, "c/d");
  EXPECT_TRUE(equation(s, 1, 1)->math.linear);
  // Read again from the document, because the footer equation was moved into it on insertion.
  const doc::Paragraph* para = s.doc.para(doc::StoryRef::part(footer), doc::Path::top(0));
  EXPECT_TRUE(para->object_at(0)->first->as<doc::obj::Equation>()->math.linear);
  // Equations already in that form are counted too.
  EXPECT_EQ(outcome(s, "equation.convert", R"({"to": "linear", "all": true})"), R"({"converted":3})");

  // Nothing to convert: nothing changes, no undo step.
  Session none = cmd_test::real_session({"text"});
  const std::string before = file_of(none);
  // The depth of the undo stack is compared as well as the file: an empty step would leave the
  // file equal but make the user's next undo do nothing.
  const size_t steps = none.undo_stack.size();
  EXPECT_EQ(outcome(none, "equation.convert", R"({"to": "linear", "all": true})"), R"({"converted":0})");
  EXPECT_EQ(file_of(none), before);
  EXPECT_EQ(none.undo_stack.size(), steps);
  // {"all": 1} is the equation at the caret.
  EXPECT_EQ(failure(none, "equation.convert", R"({"all": 1})"), "unavailable: no equation at the caret");
}

// ------------------------------------------------------------ properties

TEST(EquationProperties, DisplayAndJustification) {
  Session s = cmd_test::real_session({"ab"});
  s.sel = Selection::caret(doc::Pos::body(0, 2));
  ok(s, "insert.equation", R"({"linear": "x", "edit": false})");
  // The anchor starts at 2 and takes three bytes, so the caret is at 5. The command finds the
  // equation just before the caret and leaves the caret there.
  EXPECT_EQ(ok(s, "equation.display").get("focus")->to_compact(), R"({"off":5,"path":[0],"story":"body"})");
  EXPECT_TRUE(equation(s, 0, 2)->display);
  // Without a value the command toggles, so the second call turns display off again.
  ok(s, "equation.display");
  EXPECT_FALSE(equation(s, 0, 2)->display);

  // Names match by exact case. "Right" and the number 2 aren't known, and they give CenterGroup
  // without failing.
  const struct {
    std::string_view params;
    doc::MathJc jc;
  } cases[] = {
      {R"({"jc": "right"})", doc::MathJc::Right},        {R"({"jc": "Right"})", doc::MathJc::CenterGroup},
      {R"({"jc": "left"})", doc::MathJc::Left},          {R"({"jc": "centerGroup"})", doc::MathJc::CenterGroup},
      {R"({"jc": "center"})", doc::MathJc::Center},      {R"({"jc": 2})", doc::MathJc::CenterGroup},
  };
  for (const auto& c : cases) {
    // Display is switched off before each case, so that finding it on afterwards shows that
    // justifying turned it on.
    ok(s, "equation.display", R"({"value": false})");
    ok(s, "equation.justify", c.params);
    EXPECT_EQ(equation(s, 0, 2)->math.jc, c.jc) << c.params;
    EXPECT_TRUE(equation(s, 0, 2)->display) << c.params;
  }
  // Offset 1 lies between a and b and touches no side of the anchor at 2, so there is no equation
  // to change.
  s.sel = Selection::caret(doc::Pos::body(0, 1));
  EXPECT_EQ(failure(s, "equation.display"), "unavailable: equation.display: no equation at the caret");
}

TEST(EquationProperties, NumberingAddsAndRemovesTheMark) {
  Session s = editing("E=mc^2");
  const std::string plain = nodes_json(s);
  // Switched off so that the check below can see numbering turn it on again.
  ok(s, "equation.display", R"({"value": false})");
  // The content is wrapped as the one row of an equation array, with a run "#" at its end. Nothing
  // follows the mark, so the number itself is still empty.
  ok(s, "equation.number");
  EXPECT_EQ(tags(s), "eqArr");
  const auto& row = equation(s, 0, 0)->math.nodes.at(0).as<doc::mnode::EqArr>()->rows.at(0);
  EXPECT_EQ(row.back().as<doc::MRun>()->text, "#");
  EXPECT_TRUE(equation(s, 0, 0)->display);
  // The caret is set to the start of the top list; the old content now lies one level deeper,
  // inside the array.
  EXPECT_EQ(caret(s), R"({"off":0,"path":[]})");
  const std::string numbered = nodes_json(s);
  // A given value states the wanted result, so asking for a number twice adds no second mark.
  // Without a value the command toggles.
  ok(s, "equation.number", R"({"value": true})");
  EXPECT_EQ(nodes_json(s), numbered);
  ok(s, "equation.number");
  // Removing the mark also takes away the array around the single row, giving back exactly the
  // nodes from before.
  EXPECT_EQ(nodes_json(s), plain);
  ok(s, "equation.number", R"({"value": false})");
  EXPECT_EQ(nodes_json(s), plain);
}

TEST(EquationProperties, RemovingNumbersRowByRow) {
  using doc::MNode;
  using doc::MRun;
  using doc::NodeList;
  // The trees are built by hand, so the mark can stand in the middle of a run or at its start and
  // not just in a run of its own.
  const auto run = [](std::string text) { return MNode(MRun::make(std::move(text))); };
  const auto array = [](std::vector<NodeList> rows) {
    doc::mnode::EqArr a;
    a.rows = std::move(rows);
    return NodeList{MNode(std::move(a))};
  };
  // Stands after the mark in the second case, to show that whole nodes behind it go too.
  doc::mnode::Frac frac;
  frac.num = {run("1")};
  // In each row everything from "#" on is dropped: "x=1#(2)" leaves "x=1", and a run that starts
  // with the mark vanishes whole. A single row is then taken out of its array, while two rows keep
  // theirs, and a row without a mark stays as it is.
  const struct {
    NodeList before;
    NodeList after;
  } cases[] = {
      {array({{run("x=1#(2)")}}), {run("x=1")}},
      {array({{run("a"), run("#(2)"), MNode(frac)}}), {run("a")}},
      {array({{run("x#1")}, {run("y#2")}}), array({{run("x")}, {run("y")}})},
      {array({{run("x#1")}, {run("y")}}), array({{run("x")}, {run("y")}})},
  };
  for (const auto& c : cases) {
    Session s = editing("x");
    {
      doc::Paragraph* para = MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(0)));
      // Replaces the nodes behind the commands' back; the linear text still says "x", so the
      // command has to work from the nodes.
      para->object_at_mut(0)->first->as<doc::obj::Equation>()->math.nodes = c.before;
    }
    // The explicit false removes marks whatever the present state, so the array with one numbered
    // and one plain row needs no rule for toggling.
    ok(s, "equation.number", R"({"value": false})");
    EXPECT_EQ(equation(s, 0, 0)->math.nodes, c.after) << nodes_json(s);
  }
  // A literal '#' is no number mark.
  MRun literal = MRun::make("x#1");
  literal.lit = true;
  const NodeList row{MNode(literal)};
  // Called directly on a row, without a session. The row must come back equal, its literal mark
  // untouched.
  EXPECT_EQ(cmd::equation::without_number(row), row);
}

TEST(EquationProperties, NumberingBuildsUpALinearFormFirst) {
  Session s = editing("x+1");
  ok(s, "equation.convert", R"({"to": "linear"})");
  ok(s, "equation.number");
  // The linear form holds one literal run, in which the mark would be plain text. It is therefore
  // parsed into nodes before the array is made.
  EXPECT_FALSE(equation(s, 0, 0)->math.linear);
  EXPECT_EQ(tags(s), "eqArr");
  EXPECT_EQ(equation(s, 0, 0)->linear, linear_of("x+1#"));
  // The content survives the round trip through linear form.
  ok(s, "equation.convert", R"({"to": "linear"})");
  ok(s, "equation.convert");
  // This toggle removes the number only if the array read back from the text is still recognised
  // as numbered; otherwise it would add a mark and the linear text would not be "x+1".
  ok(s, "equation.number");
  EXPECT_EQ(equation(s, 0, 0)->linear, "x+1");
}

TEST(EquationProperties, SetAndGet) {
  Session s = editing("a/b");
  // Justification and linear form are both set up here, because replacing the content treats them
  // differently: the first is kept, the second is dropped.
  ok(s, "equation.justify", R"({"jc": "left"})");
  ok(s, "equation.convert", R"({"to": "linear"})");
  // The new content is a single script, which counts as one, so off 1 is its end.
  EXPECT_EQ(outcome(s, "equation.set", R"({"latex": "x^2"})"),
            R"({"display":true,"editing":true,"linear":"x^2","pos":{"off":1,"path":[]}})");
  EXPECT_FALSE(equation(s, 0, 0)->math.linear);
  EXPECT_EQ(equation(s, 0, 0)->math.jc, doc::MathJc::Left);
  EXPECT_EQ(failure(s, "equation.set"), "bad: give linear or latex");
  // Unlike inserting, setting takes no gallery id, so an id alone counts as giving nothing.
  EXPECT_EQ(failure(s, "equation.set", R"({"id": "nope"})"), "bad: give linear or latex");

  // Written as JSON text so that it can be spliced into the expected replies with its backslashes
  // escaped.
  const std::string latex = json::Value(doc::math_latex::to_latex(doc::math_latex::parse_latex("x^2"))).to_compact();
  EXPECT_EQ(outcome(s, "equation.get"),
            R"({"at":{"off":0,"path":[0],"story":"body"},"display":true,"editing":true,"latex":)" + latex +
                R"(,"linear":"x^2","linearForm":false,"pos":{"off":1,"path":[]}})");
  ok(s, "equation.exit");
  // After leaving the edit the caret is still beside the equation, so it is found at the same
  // place; just editing and pos change.
  EXPECT_EQ(outcome(s, "equation.get"),
            R"({"at":{"off":0,"path":[0],"story":"body"},"display":true,"editing":false,"latex":)" + latex +
                R"(,"linear":"x^2","linearForm":false,"pos":null})");
}

// ------------------------------------------------------------ the gallery

TEST(EquationGallery, ListsElevenGalleriesOfTemplatesSymbolsAndBuiltins) {
  Session s = cmd_test::real_session({""});
  const json::Value g = ok(s, "equation.gallery");
  // The reference points into g, which has to outlive it.
  const json::Array& structures = *g.get("structures")->as_array();
  ASSERT_EQ(structures.size(), 11u);
  // Templates are counted across all sections of all galleries, so adding or removing one anywhere
  // means changing the total below.
  size_t templates = 0;
  for (const json::Value& gallery : structures) {
    for (const json::Value& section : *gallery.get("sections")->as_array()) {
      templates += section.get("templates")->as_array()->size();
    }
  }
  EXPECT_EQ(templates, 222u);
  EXPECT_EQ(g.get("symbols")->as_array()->size(), 8u);
  EXPECT_EQ(g.get("builtins")->as_array()->size(), 14u);
  // Labels are checked by index, which fixes the order of the galleries as well as their names.
  EXPECT_EQ(*structures[4].get("label")->as_string(), "Large Operator");
  EXPECT_EQ(*structures[8].get("label")->as_string(), "Limit and Log");
  EXPECT_EQ(*structures[0].get("sections")->as_array()->at(0).get("templates")->as_array()->at(0).get("id")->as_string(),
            "frac.stacked");
}

TEST(EquationGallery, LooksTemplatesUpExactly) {
  namespace mg = cmd::math_gallery;
  ASSERT_NE(mg::find_template("frac.DyDx"), nullptr);
  ASSERT_NE(mg::find_template("frac.dydx"), nullptr);
  // Two ids differ in case alone, so a lookup that ignored case could reach just one of them.
  EXPECT_NE(mg::find_template("frac.DyDx"), mg::find_template("frac.dydx"));
  EXPECT_EQ(mg::find_template("frac.DyDx")->label, "Change in y over change in x");
  // Another case, a longer word, an empty id, a bare prefix and a trailing space must each find
  // nothing.
  for (std::string_view missing : {"FRAC.STACKED", "fraction", "", "frac.", "frac.stacked "}) {
    EXPECT_EQ(mg::find_template(missing), nullptr) << missing;
  }
  // Every id is unique and each of the patterned sections is complete.
  std::set<std::string> ids;
  for (const auto& gallery : mg::galleries()) {
    for (const auto& section : gallery.sections) {
      // The insertion reports false for an id already in the set, which names the duplicate.
      for (const auto& t : section.templates) EXPECT_TRUE(ids.insert(t.id).second) << t.id;
    }
  }
  // U+2B1A marks a placeholder in these texts. The inverse function shows that an id needn't match
  // its text: fn.acsch is written as csch to the power of -1.
  const struct {
    std::string_view id;
    std::string_view label;
    std::string_view linear;
  } texts[] = {
      {"int.doubleStacked", "Double Integral with Stacked Limits", "\u222C_\u2B1A^\u2B1A\u2592\u2B1A"},
      {"nary.coprodScripts", "Coproduct with Subscript-Superscript Limits", "\u2210_\u2B1A^\u2B1A\u2592\u2B1A"},
      {"nary.intersectionLower", "Intersection with Lower Limit", "\u22C2_\u2B1A\u2592\u2B1A"},
      {"fn.acsch", "Inverse Hyperbolic Cosecant Function", "csch^(\u22121)\u2061\u2B1A"},
      {"fn.sin", "Sine Function", "sin\u2061\u2B1A"},
      {"lim.lim", "Limit", "lim\u252C\u2B1A\u2061\u2B1A"},
      {"acc.dot", "Dot", "\u2B1A\u0307"},
      {"mat.identityN", "n\u00D7n Identity Matrix",
       "[\u25A0(1&0&\u22EF&0@0&1&\u22EF&0@\u22EE&\u22EE&\u22F1&\u22EE@0&0&\u22EF&1)]"},
  };
  for (const auto& t : texts) {
    const mg::Template* found = mg::find_template(t.id);
    ASSERT_NE(found, nullptr) << t.id;
    EXPECT_EQ(found->label, params(fmt::format("\"{}\"", t.label)).string_value()) << t.id;
    EXPECT_EQ(found->linear, params(fmt::format("\"{}\"", t.linear)).string_value()) << t.id;
  }
  const mg::Builtin* taylor = mg::find_builtin("taylor");
  ASSERT_NE(taylor, nullptr);
  // The linear text keeps two spaces after the comma; the LaTeX expected for the same formula in
  // the next test has none.
  EXPECT_NE(taylor->linear.find(",  \u2212\u221E"), std::string_view::npos);
  // Adjacent literals are joined, so the split after the arrow changes nothing in the text
  // searched for.
  EXPECT_NE(mg::find_builtin("derivative")->linear.find("lim\u252C(h\u2192" "0)\u2061\u3016"), std::string_view::npos);
  EXPECT_EQ(mg::find_builtin("Taylor"), nullptr);
  EXPECT_EQ(mg::symbols()[0].name, "Basic Math");
}

// Every built-in example builds up to the formula it names, checked by hand
// in its LaTeX: the identities are true ("trig1" and "trig2" take half of
// α±β, not 1 over 2(α±β)), and the linear text they keep reads back to the
// same tree.
TEST(EquationGallery, BuiltinsBuildUpToTheirFormulas) {
  namespace mg = cmd::math_gallery;
  // The rows stand in the order of the built-ins, since both lists are walked with one index.
  const struct {
    std::string_view id;
    std::string_view latex;
  } cases[] = {
      {"pythagoras", "{a}^{2}+{b}^{2}={c}^{2}"},
      {"area", "A=\\pi {r}^{2}"},
      {"quadratic", "x=\\frac{-b\\pm \\sqrt{{b}^{2}-4ac}}{2a}"},
      {"binomial",
       "{\\left(x+a\\right)}^{n}=\\sum_{k=0}^{n} {\\left(\\genfrac{}{}{0pt}{}{n}{k}\\right){x}^{k}{a}^{n-k}}"},
      {"expansion", "{\\left(1+x\\right)}^{n}=1+\\frac{nx}{1!}+\\frac{n\\left(n-1\\right){x}^{2}}{2!}+\\cdots"},
      {"euler", "{e}^{i\\pi }+1=0"},
      {"derivative",
       "f'\\left(x\\right)=\\lim _{h\\rightarrow 0}{\\frac{f\\left(x+h\\right)-f\\left(x\\right)}{h}}"},
      {"taylor", "{e}^{x}=1+\\frac{x}{1!}+\\frac{{x}^{2}}{2!}+\\frac{{x}^{3}}{3!}+\\cdots ,-\\infty <x<\\infty"},
      {"gaussian", "\\int_{-\\infty }^{\\infty } {{e}^{-{x}^{2}}}dx=\\sqrt{\\pi }"},
      {"fourier",
       "f\\left(x\\right)={a}_{0}+\\sum_{n=1}^{\\infty } {\\left({a}_{n}\\cos {\\frac{n\\pi x}{L}}+{b}_{n}\\sin "
       "{\\frac{n\\pi x}{L}}\\right)}"},
      {"trig1",
       "\\sin {\\alpha }\\pm \\sin {\\beta }=2\\sin {\\frac{1}{2}\\left(\\alpha \\pm \\beta \\right)}\\cos "
       "{\\frac{1}{2}\\left(\\alpha \\mp \\beta \\right)}"},
      {"trig2",
       "\\cos {\\alpha }+\\cos {\\beta }=2\\cos {\\frac{1}{2}\\left(\\alpha +\\beta \\right)}\\cos "
       "{\\frac{1}{2}\\left(\\alpha -\\beta \\right)}"},
      {"normal",
       "f\\left(x\\right)=\\frac{1}{\\sigma \\sqrt{2\\pi }}{e}^{-\\frac{{\\left(x-\\mu \\right)}^{2}}{2{\\sigma }^{2}}}"},
      {"bayes",
       "P\\left(A\\left|B\\right.\\right)=\\frac{P\\left(B|A\\right)P\\left(A\\right)}{P\\left(B\\right)}"},
  };
  // Stops on different lengths, as the loop would otherwise read past the shorter list or leave
  // formulas unchecked.
  ASSERT_EQ(mg::builtins().size(), std::size(cases));
  for (size_t k = 0; k < std::size(cases); ++k) {
    const mg::Builtin& builtin = mg::builtins()[k];
    EXPECT_EQ(builtin.id, cases[k].id);
    const doc::NodeList nodes = doc::math_linear::parse(builtin.linear);
    EXPECT_EQ(doc::math_latex::to_latex(nodes), cases[k].latex) << builtin.id;
    // Trees are compared and not texts, because the writer may spell a formula differently from
    // the gallery and still mean the same.
    EXPECT_EQ(doc::math_linear::parse(doc::math::to_linear(nodes)), nodes) << builtin.id;
  }
}

TEST(EquationGallery, TemplateNodesSetTheLimitsOfTopLevelOperators) {
  namespace mg = cmd::math_gallery;
  // Works for ids whose first node is an operator with limits. Neither the lookup nor the cast is
  // checked, so another id here would read through a null pointer.
  const auto lim_of = [](std::string_view id) {
    const doc::NodeList nodes = mg::find_template(id)->nodes();
    return nodes.at(0).as<doc::mnode::Nary>()->lim_loc;
  };
  // Both templates have the same linear text, so parsing can't tell them apart. The different
  // places of their limits below must come from nodes().
  EXPECT_EQ(mg::find_template("int.limits")->linear, mg::find_template("int.stacked")->linear);
  EXPECT_EQ(lim_of("int.limits"), doc::LimLoc::SubSup);
  EXPECT_EQ(lim_of("int.stacked"), doc::LimLoc::UndOvr);
  EXPECT_EQ(lim_of("nary.binomial"), doc::LimLoc::UndOvr);
  // A template without limits gets no adjustment: its nodes are just what the parser gives.
  EXPECT_EQ(mg::find_template("int.plain")->nodes(), doc::math_linear::parse(mg::find_template("int.plain")->linear));
}

// ------------------------------------------------------------ undo

TEST(EquationUndo, EveryChangingCommandUndoesToTheSameDocument) {
  // Each row names the linear text to start from, the command and its parameters. A new command
  // that changes equations belongs here too.
  const struct {
    std::string_view setup;
    std::string_view id;
    std::string_view params;
  } cases[] = {
      {"a/b", "insert.equation", R"({"builtin": "quadratic"})"},
      {"a/b", "equation.type", R"({"text": "x^2 "})"},
      {"a/b", "equation.insertStructure", R"({"id": "rad.nth"})"},
      {"a/b", "equation.insertSymbol", R"({"char": "\u221E"})"},
      {"a/b", "equation.backspace", "{}"},
      {"ab", "equation.delete", "{}"},
      {"", "equation.backspace", "{}"},
      {"x", "equation.enter", "{}"},
      {"a/b", "equation.convert", R"({"to": "linear"})"},
      {"a/b", "equation.convert", R"({"to": "linear", "all": true})"},
      {"a/b", "equation.display", "{}"},
      {"a/b", "equation.justify", R"({"jc": "left"})"},
      {"a/b", "equation.number", "{}"},
      {"a/b", "equation.set", R"({"latex": "\\sqrt{2}"})"},
      {"a/b", "equation.structure", R"({"action": "frac.skewed", "level": 0})"},
  };
  for (const auto& c : cases) {
    // The equation goes into the empty second paragraph, so it starts out as a display equation.
    Session s = cmd_test::real_session({"text", ""});
    s.sel = Selection::caret(doc::Pos::body(1, 0));
    ok(s, "insert.equation", json::Value::object({{"linear", c.setup}}).to_compact());
    // In a/b this is the place after a in the numerator. The setups "ab", "x" and the empty one
    // have no such slot, yet the command still accepts the position.
    ok(s, "equation.edit", R"({"pos": {"path": [[0, 0]], "off": 1}})");
    // Taken after the setup, so the comparison covers the one command under test.
    const std::string before = file_of(s);
    ok(s, c.id, c.params);
    // A command that changed nothing would make the undo below revert the insertion instead. The
    // files are compared inside EXPECT_TRUE so that a failure doesn't print them whole.
    EXPECT_TRUE(file_of(s) != before) << c.id << " " << c.params;
    // One undo must take back the whole command, even where it types four characters, as "x^2 "
    // does, or converts several equations.
    ok(s, "edit.undo");
    EXPECT_TRUE(file_of(s) == before) << c.id << " " << c.params;
  }
}

}  // namespace
}  // namespace brivel::engine
