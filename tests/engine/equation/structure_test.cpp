// The structures around the caret: listing and applying their actions, and
// inserting structures.
#include "equation_support.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::engine {
namespace {

using namespace eq_test;

// Opens an edit on an equation made from LaTeX and puts the caret at pos, a JSON object spliced
// into the parameters as it is. Its path is a list of [node, slot] pairs going inward, and off
// counts within the list reached. The equation is set first because pos addresses the nodes that
// this makes.
Session at(std::string_view latex, std::string_view pos) {
  Session s = editing("");
  ok(s, "equation.set", json::Value::object({{"latex", latex}}).to_compact());
  ok(s, "equation.edit", fmt::format(R"({{"pos": {}}})", pos));
  return s;
}

// The reference points into the session's document, so the tests fetch it again after a command
// that changes the equation.
const doc::MNode& first(const Session& s) { return equation(s, 0, 0)->math.nodes.at(0); }

TEST(EquationStructures, ActionsOfEveryEnclosingStructureInnermostFirst) {
  // The pair [0, 0] enters the base of the script, the second [0, 0] the numerator of the fraction
  // in that base. The caret stands before a, with two structures around it.
  Session s = at("{\\frac{a}{b}}^{2}", R"({"path": [[0, 0], [0, 0]], "off": 0})");
  // Levels count from the outside, so the script is 0 and the fraction 1, while the list runs from
  // the inside. "remove" appears twice and its level tells the two apart.
  EXPECT_EQ(outcome(s, "equation.structureActions"),
            R"({"actions":[)"
            R"({"action":"frac.skewed","label":"Change to Skewed Fraction","level":1},)"
            R"({"action":"frac.linear","label":"Change to Linear Fraction","level":1},)"
            R"({"action":"frac.noBar","label":"Remove Fraction Bar","level":1},)"
            R"({"action":"remove","label":"Remove Fraction","level":1},)"
            R"({"action":"script.addSub","label":"Add Subscript","level":0},)"
            R"({"action":"remove","label":"Remove Scripts","level":0}]})");
  // Without a level the innermost structure offering the action takes it.
  ok(s, "equation.structure", R"({"action": "frac.skewed"})");
  // The script must still be the top node, with the changed fraction in its base.
  const auto* script = first(s).as<doc::mnode::Script>();
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->base.at(0).as<doc::mnode::Frac>()->kind, doc::FracKind::Skewed);
  // Two structures enclose the caret, so level 5 names none. That gives the same failure as an
  // action the structure doesn't offer.
  EXPECT_EQ(failure(s, "equation.structure", R"({"action": "frac.skewed", "level": 5})"),
            "bad: frac.skewed doesn't apply here");
  // The fraction is already skewed by now, and a fraction doesn't offer its present kind.
  EXPECT_EQ(failure(s, "equation.structure", R"({"action": "frac.skewed"})"), "bad: frac.skewed doesn't apply here");
  EXPECT_EQ(failure(s, "equation.structure"), "bad: `action` (string) is required");
  // A given level is used as it is: level 0 is the script.
  EXPECT_EQ(failure(s, "equation.structure", R"({"action": "frac.bar", "level": 0})"),
            "bad: frac.bar doesn't apply here");
  // A fractional level is no error. The fraction at level 1 takes the action; 1.7 rounded up to 2
  // would have named no structure.
  ok(s, "equation.structure", R"({"action": "frac.bar", "level": 1.7})");
  EXPECT_EQ(first(s).as<doc::mnode::Script>()->base.at(0).as<doc::mnode::Frac>()->kind, doc::FracKind::Bar);

  // An empty path is the top list, which no structure encloses. The answer is an empty list and
  // not a failure.
  Session top = at("ab", R"({"path": [], "off": 1})");
  EXPECT_EQ(outcome(top, "equation.structureActions"), R"({"actions":[]})");
}

TEST(EquationStructures, RemovingAndTogglingParts) {
  // Remove in a numerator leaves its content in the enclosing list.
  Session s = at("\\frac{a}{b}", R"({"path": [[0, 0]], "off": 1})");
  // The caret was after a in the numerator. That slot is gone after the removal, so the reply
  // gives a place in the top list.
  EXPECT_EQ(ok(s, "equation.structure", R"({"action": "remove"})").get("pos")->to_compact(), R"({"off":0,"path":[]})");
  // The denominator is kept too, following the numerator: a over b becomes "ab".
  EXPECT_EQ(equation(s, 0, 0)->linear, "ab");

  // The degree of a radical hidden (emptied), then shown again, empty.
  s = at("\\sqrt[3]{x}", R"({"path": [[0, 1]], "off": 1})");
  // Slot 0 of a radical is its degree and slot 1 its radicand. Hiding the degree leaves the caret
  // in the radicand, at its start; showing it again moves the caret into the degree.
  EXPECT_EQ(ok(s, "equation.structure", R"({"action": "rad.toggleDegree"})").get("pos")->to_compact(),
            R"({"off":0,"path":[[0,1]]})");
  EXPECT_TRUE(first(s).as<doc::mnode::Rad>()->deg_hide);
  // Hiding discards the 3, so a second toggle can't bring it back.
  EXPECT_TRUE(first(s).as<doc::mnode::Rad>()->deg.empty());
  EXPECT_EQ(ok(s, "equation.structure", R"({"action": "rad.toggleDegree"})").get("pos")->to_compact(),
            R"({"off":0,"path":[[0,0]]})");
  EXPECT_FALSE(first(s).as<doc::mnode::Rad>()->deg_hide);
  EXPECT_TRUE(first(s).as<doc::mnode::Rad>()->deg.empty());
}

TEST(EquationStructures, BracketsArraysAndMatrices) {
  // One element: no argument to delete.
  Session s = at("\\left(x\\right)", R"({"path": [[0, 0]], "off": 1})");
  // The action must be missing from the list and also refused when it is asked for by name and
  // level.
  const std::string listed = outcome(s, "equation.structureActions");
  EXPECT_EQ(listed.find("delim.deleteArgument"), std::string::npos);
  EXPECT_EQ(failure(s, "equation.structure", R"({"action": "delim.deleteArgument", "level": 0})"),
            "bad: delim.deleteArgument doesn't apply here");
  // A bracket without separator gets "|" with its new element.
  ASSERT_FALSE(first(s).as<doc::mnode::Delim>()->sep);
  // The new element follows the one with the caret, so it is slot 1, and the caret moves into it.
  EXPECT_EQ(ok(s, "equation.structure", R"({"action": "delim.addSeparator"})").get("pos")->to_compact(),
            R"({"off":0,"path":[[0,1]]})");
  EXPECT_EQ(first(s).as<doc::mnode::Delim>()->sep, U'|');
  EXPECT_EQ(first(s).as<doc::mnode::Delim>()->elems.size(), 2u);

  // Deleting the only row of an equation array succeeds and changes nothing.
  s = editing("");
  // U+2588 starts an equation array in linear format. The raw string needs the j delimiter because
  // its text contains a parenthesis followed by a quote, which would end a plain one.
  ok(s, "equation.set", R"j({"linear": "\u2588(x)"})j");
  ok(s, "equation.edit", R"({"pos": {"path": [[0, 0]], "off": 1}})");
  const std::string before = nodes_json(s);
  ok(s, "equation.structure", R"({"action": "eqarr.deleteRow"})");
  EXPECT_EQ(nodes_json(s), before);

  // A matrix of 64 columns gets no 65th.
  std::string cells = "x";
  // "&" separates cells, so 63 further cells after the first x make 64 columns.
  for (int i = 1; i < 64; ++i) cells += "&x";
  s = editing("");
  ok(s, "equation.set", json::Value::object({{"linear", "\u25A0(" + cells + ")"}}).to_compact());
  ok(s, "equation.edit", R"({"pos": {"path": [[0, 3]], "off": 1}})");
  // At the limit the command still succeeds, but the caret comes back where it was, in cell 3. Had
  // a column been added, the caret would be in a new cell.
  EXPECT_EQ(ok(s, "equation.structure", R"({"action": "matrix.colAfter"})").get("pos")->to_compact(),
            R"({"off":1,"path":[[0,3]]})");
  EXPECT_EQ(first(s).as<doc::mnode::Matrix>()->rows.at(0).size(), 64u);
  // An equation array of 1,000 rows gets no further row.
  std::string rows = "x";
  // "@" separates rows: the first x and 999 more make 1,000.
  for (int i = 1; i < 1000; ++i) rows += "@x";
  s = editing("");
  ok(s, "equation.set", json::Value::object({{"linear", "\u2588(" + rows + ")"}}).to_compact());
  ok(s, "equation.edit", R"({"pos": {"path": [[0, 7]], "off": 1}})");
  EXPECT_EQ(ok(s, "equation.structure", R"({"action": "eqarr.rowBelow"})").get("pos")->to_compact(),
            R"({"off":1,"path":[[0,7]]})");
  EXPECT_EQ(first(s).as<doc::mnode::EqArr>()->rows.size(), 1000u);
  // One column fewer takes one more.
  s = editing("");
  ok(s, "equation.set", R"j({"linear": "\u25A0(a&b@c&d)"})j");
  ok(s, "equation.edit", R"({"pos": {"path": [[0, 0]], "off": 0}})");
  // The new column stands after the one with the caret, and the caret goes into its cell in the
  // same row: from slot 0 to slot 1.
  EXPECT_EQ(ok(s, "equation.structure", R"({"action": "matrix.colAfter"})").get("pos")->to_compact(),
            R"({"off":0,"path":[[0,1]]})");
  // The second row has grown as well, though the caret was in the first. The rows must stay
  // equally long.
  EXPECT_EQ(first(s).as<doc::mnode::Matrix>()->rows.at(1).size(), 3u);
}

TEST(EquationStructures, FlippingAGroupCharacterMirrorsIt) {
  Session s = editing("");
  ok(s, "equation.set", R"j({"linear": "\u23DE(x)"})j");
  ok(s, "equation.edit", R"({"pos": {"path": [[0, 0]], "off": 1}})");
  const auto* group = first(s).as<doc::mnode::GroupChr>();
  ASSERT_NE(group, nullptr);
  // Copied before the command, because the flip may replace the node that group points to.
  const bool top = group->top;
  ok(s, "equation.structure", R"({"action": "group.flip"})");
  // The brace above, U+23DE, becomes the brace below, U+23DF, and the side changes with it.
  // Changing one without the other would put the wrong brace on that side.
  EXPECT_EQ(first(s).as<doc::mnode::GroupChr>()->chr, U'\u23DF');
  EXPECT_EQ(first(s).as<doc::mnode::GroupChr>()->top, !top);
  ok(s, "equation.structure", R"({"action": "group.flip"})");
  EXPECT_EQ(first(s).as<doc::mnode::GroupChr>()->chr, U'\u23DE');
}

TEST(EquationStructures, InsertingAStructure) {
  Session s = editing("x");
  // The run x stays node 0 and the fraction becomes node 1, so [1, 0] is its empty numerator.
  EXPECT_EQ(ok(s, "equation.insertStructure", R"({"id": "frac.stacked"})").get("pos")->to_compact(),
            R"({"off":0,"path":[[1,0]]})");
  EXPECT_EQ(tags(s), "run frac");

  // In linear form the structure goes in as literal text.
  s = editing("x");
  ok(s, "equation.convert", R"({"to": "linear"})");
  ok(s, "equation.insertStructure", R"({"linear": "a/b"})");
  EXPECT_EQ(tags(s), "run run");
  // The inserted text must be literal like the run before it; otherwise the linear form would mix
  // plain text with built-up mathematics.
  for (const doc::MNode& node : equation(s, 0, 0)->math.nodes) EXPECT_TRUE(node.as<doc::MRun>()->lit);
  EXPECT_EQ(equation(s, 0, 0)->linear, "xa/b");

  EXPECT_EQ(failure(s, "equation.insertStructure"), "bad: give an id, linear or latex");
  // Ids match by exact case, and an unknown id fails even though a usable linear text comes with
  // it.
  EXPECT_EQ(failure(s, "equation.insertStructure", R"({"id": "frac.Stacked", "linear": "x"})"),
            "bad: give an id, linear or latex");

  // Without an edit it starts a new equation, the caret on its first placeholder.
  s = cmd_test::real_session({""});
  const json::Value r = ok(s, "equation.insertStructure", R"({"id": "script.sup"})");
  EXPECT_EQ(r.get("pos")->to_compact(), R"({"off":0,"path":[[0,0]]})");
  EXPECT_EQ(r.get("display")->to_compact(), "true");
  EXPECT_EQ(tags(s), "script");
}

}  // namespace
}  // namespace brivel::engine
