// Structure actions: the list each structure offers and what each does.
#include "doc/math/math_edit.h"

#include "math_builders.h"

#include "json/codec.h"

#include <gtest/gtest.h>

namespace brivel::doc {
namespace {

using namespace mtest;
using namespace math_edit;

// Each step pairs a node's index in its list with the number of one of that node's child lists;
// off is the place in the list where the path ends. So {{0, 1}, {0, 0}} enters list 1 of node 0,
// then list 0 of the first node there. An empty path means the top-level list.
MathPos at(std::vector<MathStep> path, size_t off) { return MathPos{std::move(path), off}; }
// Trees are compared as compact JSON, so a failed check prints both of them as readable text.
std::string show(const NodeList& l) { return json::to_compact(l); }

// "level:id" for each action offered.
std::vector<std::string> offered(const NodeList& nodes, const MathPos& pos) {
  std::vector<std::string> out;
  // The order of structure_actions is kept, so comparing with the expected ids checks the order of
  // the offers as well as their presence.
  for (const Action& a : structure_actions(nodes, pos)) out.push_back(std::to_string(a.level) + ":" + std::string(a.id));
  return out;
}

using Ids = std::vector<std::string>;

TEST(MathStructure, EachKindOffersItsActionsInnermostFirst) {
  // With lim_loc left as constructed, the offer depends on the sign: this integral gets
  // nary.limitsUnder, while the sum in the table gets nary.limitsSide. Setting UndOvr explicitly
  // makes the integral offer limitsSide too.
  mnode::Nary integral;
  integral.chr = U'∫';
  mnode::Nary integral_under = integral;
  integral_under.lim_loc = LimLoc::UndOvr;
  // delim.deleteArgument is offered from two elements on, but eqarr.deleteRow, matrix.deleteRow
  // and matrix.deleteCol appear even with a single row or column; applying them there leaves the
  // content as it was, as later tests check.
  struct Case {
    const char* name;
    MNode node;
    Ids ids;
  } cases[] = {
      {"stacked fraction", frac(L("a"), L("b")), {"0:frac.skewed", "0:frac.linear", "0:frac.noBar", "0:remove"}},
      {"skewed fraction", frac(L("a"), L("b"), FracKind::Skewed), {"0:frac.bar", "0:frac.linear", "0:frac.noBar", "0:remove"}},
      {"superscript", sup(L("x"), L("2")), {"0:script.addSub", "0:remove"}},
      {"subscript", sub(L("x"), L("2")), {"0:script.addSup", "0:remove"}},
      {"both scripts", subsup(L("x"), L("i"), L("2")), {"0:script.removeSub", "0:script.removeSup", "0:remove"}},
      {"prescript", pre(L("x"), L("i"), L("2")), {"0:remove"}},
      {"radical", rad(L("3"), L("x")), {"0:rad.toggleDegree", "0:remove"}},
      {"sum", nary(U'∑', L("i"), L("n"), L("a")),
       {"0:nary.limitsSide", "0:nary.toggleLower", "0:nary.toggleUpper", "0:nary.toggleGrow", "0:remove"}},
      {"integral", integral, {"0:nary.limitsUnder", "0:nary.toggleLower", "0:nary.toggleUpper", "0:nary.toggleGrow", "0:remove"}},
      {"integral under-over", integral_under,
       {"0:nary.limitsSide", "0:nary.toggleLower", "0:nary.toggleUpper", "0:nary.toggleGrow", "0:remove"}},
      {"one-element delimiter", delim(U'(', U')', {L("a")}), {"0:delim.addSeparator", "0:delim.toggleGrow", "0:remove"}},
      {"two-element delimiter", delim(U'(', U')', {L("a"), L("b")}),
       {"0:delim.addSeparator", "0:delim.deleteArgument", "0:delim.toggleGrow", "0:remove"}},
      {"bar", bar(true, L("x")), {"0:bar.flip", "0:remove"}},
      {"group", mnode::GroupChr{U'\u23DF', false, L("x")}, {"0:group.flip", "0:remove"}},
      {"equation array", eqarr({L("a")}), {"0:eqarr.rowAbove", "0:eqarr.rowBelow", "0:eqarr.deleteRow", "0:remove"}},
      {"matrix", matrix({{L("a")}}),
       {"0:matrix.rowAbove", "0:matrix.rowBelow", "0:matrix.colBefore", "0:matrix.colAfter", "0:matrix.deleteRow",
        "0:matrix.deleteCol", "0:remove"}},
      {"accent", acc(U'\u0302', L("x")), {"0:remove"}},
      {"function", func(L({up("sin")}), L("x")), {"0:remove"}},
      {"phantom", mnode::Phant{true, false, false, false, L("x")}, {"0:remove"}},
  };
  for (Case& c : cases) {
    NodeList nodes = L({c.node});
    // Child list numbers differ between kinds, so the caret goes into the first list that
    // nav_children names. Calling front() needs that result to be non-empty, so a kind added to
    // the table must have a list the caret can enter.
    size_t arg = nav_children(c.node).front();
    EXPECT_EQ(offered(nodes, at({{0, arg}}, 0)), c.ids) << c.name;
  }
  // A fraction inside a subscript: the fraction's actions first.
  NodeList nested = L({sub(L("x"), L({frac(L("a"), L("b"))}))});
  // The level is the index of the step in the path: the fraction belongs to the second step and
  // gets 1, the subscript to the first and gets 0. Counting from the outside means the innermost
  // structure has the highest level although it is listed first.
  EXPECT_EQ(offered(nested, at({{0, 1}, {0, 0}}, 0)),
            (Ids{"1:frac.skewed", "1:frac.linear", "1:frac.noBar", "1:remove", "0:script.addSup", "0:remove"}));
  // With an empty path the caret is beside the subscript, not inside it, so nothing is offered.
  EXPECT_TRUE(offered(nested, at({}, 0)).empty());
  // Labels follow the state.
  NodeList hidden = L({rad({}, L("x"), true)});
  // Index 0 relies on rad.toggleDegree being the first action of a radical. The caret is in list
  // 1, the radicand, because list 0 is the degree, which is hidden here.
  EXPECT_EQ(structure_actions(hidden, at({{0, 1}}, 0))[0].label, "Show Degree");
  EXPECT_EQ(structure_actions(L({rad(L("3"), L("x"))}), at({{0, 1}}, 0))[0].label, "Hide Degree");
}

TEST(MathStructure, ApplyingChangesTheStructureAndPlacesTheCaret) {
  // A caret of nullopt means the action did not apply, and after then equals before. An action
  // that applies returns the position where the caret belongs afterwards.
  struct Case {
    const char* name;
    NodeList before;
    MathPos pos;
    size_t level;
    const char* id;
    NodeList after;
    std::optional<MathPos> caret;
  };
  // Both limits are filled in here; low_hidden below is the copy whose lower limit is hidden.
  mnode::Nary hidden_low = std::get<mnode::Nary>(nary(U'∑', L("i"), L("n"), L("a")).value);
  mnode::Nary low_hidden = hidden_low;
  low_hidden.sub_hide = true;
  // Hiding a limit also empties its list, so the expected node needs both the flag and the cleared
  // content.
  low_hidden.sub.clear();
  mnode::Nary side = hidden_low;
  side.lim_loc = LimLoc::SubSup;
  mnode::Delim sepd = std::get<mnode::Delim>(delim(U'(', U')', {L("a"), {}}).value);
  mnode::Delim paren = std::get<mnode::Delim>(delim(U'(', U')', {L("a")}).value);
  mnode::Delim kept_sep = sepd;  // deleting an element keeps the separator
  // The expectation is cut down from sepd instead of reusing paren, because deleting an element
  // shortens the list and leaves the other fields as they were with two elements.
  kept_sep.elems.pop_back();
  // Script lists are numbered base 0, subscript 1, superscript 2. Adding a script puts the caret
  // in the new empty list, so addSub moves it from {0, 2} to {0, 1}; removing the subscript sends
  // it on to list 2. Flipping a brace changes both the character and the position flag. Removing a
  // structure puts its lists in its place in order: x, a/b becomes x, a, b with the caret at
  // top-level offset 1.
  Case cases[] = {
      {"frac.skewed", L({frac(L("a"), L("b"))}), at({{0, 0}}, 1), 0, "frac.skewed",
       L({frac(L("a"), L("b"), FracKind::Skewed)}), at({{0, 0}}, 1)},
      {"other frac. ids stack", L({frac(L("a"), L("b"), FracKind::Skewed)}), at({{0, 0}}, 0), 0, "frac.whatever",
       L({frac(L("a"), L("b"))}), at({{0, 0}}, 0)},
      {"frac. on a script", L({sup(L("x"), L("2"))}), at({{0, 0}}, 0), 0, "frac.skewed", L({sup(L("x"), L("2"))}),
       std::nullopt},
      {"addSub", L({sup(L("x"), L("2"))}), at({{0, 2}}, 1), 0, "script.addSub", L({subsup(L("x"), {}, L("2"))}),
       at({{0, 1}}, 0)},
      {"removeSub", L({subsup(L("x"), L("i"), L("2"))}), at({{0, 1}}, 1), 0, "script.removeSub",
       L({sup(L("x"), L("2"))}), at({{0, 2}}, 0)},
      {"hide degree", L({rad(L("3"), L("x"))}), at({{0, 0}}, 1), 0, "rad.toggleDegree", L({rad({}, L("x"), true)}),
       at({{0, 1}}, 0)},
      {"show degree", L({rad({}, L("x"), true)}), at({{0, 1}}, 1), 0, "rad.toggleDegree", L({rad({}, L("x"))}),
       at({{0, 0}}, 0)},
      {"limits to the side", L({MNode(hidden_low)}), at({{0, 2}}, 0), 0, "nary.limitsSide", L({MNode(side)}),
       at({{0, 2}}, 0)},
      {"hide the lower limit", L({MNode(hidden_low)}), at({{0, 0}}, 1), 0, "nary.toggleLower", L({MNode(low_hidden)}),
       at({{0, 2}}, 0)},
      {"add a separator", L({MNode(paren)}), at({{0, 0}}, 1), 0, "delim.addSeparator", L({MNode(sepd)}),
       at({{0, 1}}, 0)},
      {"delete the only element", L({MNode(paren)}), at({{0, 0}}, 1), 0, "delim.deleteArgument", L({MNode(paren)}),
       std::nullopt},
      {"delete an element", L({delim(U'(', U')', {L("a"), L("b")})}), at({{0, 1}}, 1), 0, "delim.deleteArgument",
       L({MNode(kept_sep)}), at({{0, 0}}, 0)},
      {"flip a brace", L({mnode::GroupChr{U'\u23DF', false, L("x")}}), at({{0, 0}}, 0), 0, "group.flip",
       L({mnode::GroupChr{U'\u23DE', true, L("x")}}), at({{0, 0}}, 0)},
      {"flip a bar", L({bar(true, L("x"))}), at({{0, 0}}, 0), 0, "bar.flip", L({bar(false, L("x"))}), at({{0, 0}}, 0)},
      {"remove a fraction", L({r("x"), frac(L("a"), L("b"))}), at({{1, 1}}, 1), 0, "remove",
       L({r("x"), r("a"), r("b")}), at({}, 1)},
      {"row below", L({eqarr({L("a"), L("b")})}), at({{0, 0}}, 1), 0, "eqarr.rowBelow", L({eqarr({L("a"), {}, L("b")})}),
       at({{0, 1}}, 0)},
      {"delete the only row", L({eqarr({L("a")})}), at({{0, 0}}, 1), 0, "eqarr.deleteRow", L({eqarr({L("a")})}),
       at({{0, 0}}, 1)},
      {"delete a row", L({eqarr({L("a"), L("b")})}), at({{0, 1}}, 1), 0, "eqarr.deleteRow", L({eqarr({L("a")})}),
       at({{0, 0}}, 0)},
      {"level past the path", L({frac(L("a"), L("b"))}), at({{0, 0}}, 0), 1, "remove", L({frac(L("a"), L("b"))}),
       std::nullopt},
      {"top level", L("x"), at({}, 0), 0, "remove", L("x"), std::nullopt},
      {"outer level", L({sub(L("x"), L({frac(L("a"), L("b"))}))}), at({{0, 1}, {0, 0}}, 0), 0, "script.addSup",
       L({subsup(L("x"), L({frac(L("a"), L("b"))}), {})}), at({{0, 2}}, 0)},
  };
  // apply_structure edits the list in place, so each case works on a copy. Checking the tree after
  // the caret also catches an action that returns nullopt but has already changed something.
  for (Case& c : cases) {
    NodeList nodes = c.before;
    auto got = apply_structure(nodes, c.pos, c.level, c.id);
    EXPECT_EQ(got, c.caret) << c.name;
    EXPECT_EQ(show(nodes), show(c.after)) << c.name;
  }
}

TEST(MathStructure, TogglesAndRemovalOfTheOtherKinds) {
  // There is no level field because the loop below passes level 0 for each case, and every path
  // here has a single step.
  struct Case {
    const char* name;
    NodeList before;
    MathPos pos;
    const char* id;
    NodeList after;
    std::optional<MathPos> caret;
  };
  // The empty upper limit starts out hidden, so nary.toggleUpper shows it and moves the caret into
  // list 1. Toggling grow touches no list, so there the caret stays in the operand, list 2.
  mnode::Nary sum = std::get<mnode::Nary>(nary(U'∑', L("i"), {}, L("a")).value);
  mnode::Nary upper_shown = sum;
  upper_shown.sup_hide = false;
  mnode::Nary grown = sum;
  grown.grow = true;
  mnode::Delim paren = std::get<mnode::Delim>(delim(U'(', U')', {L("a")}).value);
  mnode::Delim fixed = paren;
  fixed.grow = false;
  // Unknown ids end in two ways: eqarr.other on an equation array changes nothing but returns the
  // caret, while bar.whatever gives nullopt. Removal keeps the freed runs separate, so a one-row
  // matrix of a and b becomes two runs and not "ab"; scripts come out as base, subscript,
  // superscript.
  Case cases[] = {
      {"show the upper limit", L({MNode(sum)}), at({{0, 2}}, 1), "nary.toggleUpper", L({MNode(upper_shown)}),
       at({{0, 1}}, 0)},
      {"grow with the operand", L({MNode(sum)}), at({{0, 2}}, 1), "nary.toggleGrow", L({MNode(grown)}),
       at({{0, 2}}, 1)},
      {"stop stretching", L({MNode(paren)}), at({{0, 0}}, 1), "delim.toggleGrow", L({MNode(fixed)}), at({{0, 0}}, 1)},
      {"row above", L({eqarr({L("a"), L("b")})}), at({{0, 1}}, 1), "eqarr.rowAbove", L({eqarr({L("a"), {}, L("b")})}),
       at({{0, 1}}, 0)},
      {"other eqarr. ids", L({eqarr({L("a")})}), at({{0, 0}}, 1), "eqarr.other", L({eqarr({L("a")})}),
       at({{0, 0}}, 1)},
      {"remove scripts", L({subsup(L("x"), L("i"), L("2"))}), at({{0, 2}}, 1), "remove", L({r("x"), r("i"), r("2")}),
       at({}, 0)},
      {"remove an accent", L({r("a"), acc(U'\u0302', L("x"))}), at({{1, 0}}, 1), "remove", L({r("a"), r("x")}),
       at({}, 1)},
      {"remove a matrix", L({matrix({{L("a"), L("b")}})}), at({{0, 1}}, 0), "remove", L({r("a"), r("b")}), at({}, 0)},
      {"remove brackets", L({MNode(paren), r("b")}), at({{0, 0}}, 1), "remove", L({r("a"), r("b")}), at({}, 0)},
      {"unknown family", L({bar(true, L("x"))}), at({{0, 0}}, 0), "bar.whatever", L({bar(true, L("x"))}),
       std::nullopt},
  };
  for (Case& c : cases) {
    NodeList nodes = c.before;
    auto got = apply_structure(nodes, c.pos, 0, c.id);
    EXPECT_EQ(got, c.caret) << c.name;
    EXPECT_EQ(show(nodes), show(c.after)) << c.name;
  }
}

TEST(MathStructure, MatrixRowsAndColumnsStayWithinTheirLimits) {
  NodeList m = L({matrix({{L("a"), L("b")}, {L("c"), L("d")}})});
  // A cell's list number is row * columns + column, so adding or deleting a column renumbers the
  // cells of later rows. Here the caret goes from row 0, column 1 to the new column 2, and the
  // matrix now has three columns.
  auto p = apply_structure(m, at({{0, 1}}, 0), 0, "matrix.colAfter");
  EXPECT_EQ(p, at({{0, 2}}, 0));
  EXPECT_EQ(show(m), show(L({matrix({{L("a"), L("b"), {}}, {L("c"), L("d"), {}}})})));
  p = apply_structure(m, at({{0, 4}}, 0), 0, "matrix.rowAbove");  // row 1, column 1
  // The new row takes index 1 and the caret enters it in the same column: 1 * 3 + 1 is 4 again,
  // although that number now means an empty cell and d has moved down.
  EXPECT_EQ(p, at({{0, 4}}, 0));
  EXPECT_EQ(show(m), show(L({matrix({{L("a"), L("b"), {}}, {{}, {}, {}}, {L("c"), L("d"), {}}})})));
  // With three columns, 7 is row 2, column 1. After the deletion there are two columns and the
  // caret keeps its row and column, so its number becomes 2 * 2 + 1 = 5.
  p = apply_structure(m, at({{0, 7}}, 0), 0, "matrix.deleteCol");
  EXPECT_EQ(p, at({{0, 5}}, 0));
  EXPECT_EQ(show(m), show(L({matrix({{L("a"), {}}, {{}, {}}, {L("c"), {}}})})));
  // Position 5 is in the last of three rows, so after the deletion the caret steps up to row 1 and
  // stays in column 1: 1 * 2 + 1 = 3.
  p = apply_structure(m, at({{0, 5}}, 0), 0, "matrix.deleteRow");
  EXPECT_EQ(p, at({{0, 3}}, 0));
  EXPECT_EQ(show(m), show(L({matrix({{L("a"), {}}, {{}, {}}})})));
  // An unknown matrix id on a matrix returns the caret's position, not nullopt.
  p = apply_structure(m, at({{0, 3}}, 0), 0, "matrix.nothing");
  EXPECT_EQ(p, at({{0, 3}}, 0));

  // 64 columns: no more.
  std::vector<NodeList> wide(64);
  NodeList w = L({matrix({wide, wide})});
  // Position 70 is row 1, column 6, since 70 = 1 * 64 + 6. At the limit the action still returns
  // the caret where it was, so a caller cannot tell from the result that no column was added.
  p = apply_structure(w, at({{0, 70}}, 0), 0, "matrix.colAfter");
  EXPECT_EQ(p, at({{0, 70}}, 0));
  EXPECT_EQ(std::get<mnode::Matrix>(w[0].value).rows[0].size(), 64u);

  // 1,000 rows: no more; the last row and column are never deleted.
  std::vector<std::vector<NodeList>> rows(1000, std::vector<NodeList>(1));
  NodeList tall = L({matrix(rows)});
  // The returned caret is not looked at; this part checks that the row count stays at 1,000.
  apply_structure(tall, at({{0, 0}}, 0), 0, "matrix.rowBelow");
  EXPECT_EQ(std::get<mnode::Matrix>(tall[0].value).rows.size(), 1000u);
  NodeList one = L({matrix({{L("a")}})});
  // The offset goes in as 1 and comes back as 0: the matrix actions put the caret at the start of
  // the cell even when nothing is deleted. Deleting the only row of an equation array, tested
  // above, keeps the offset at 1.
  EXPECT_EQ(apply_structure(one, at({{0, 0}}, 1), 0, "matrix.deleteRow"), at({{0, 0}}, 0));
  EXPECT_EQ(apply_structure(one, at({{0, 0}}, 1), 0, "matrix.deleteCol"), at({{0, 0}}, 0));
  EXPECT_EQ(show(one), show(L({matrix({{L("a")}})})));

  std::vector<NodeList> arr(1000);
  NodeList eq = L({eqarr(arr)});
  // Equation arrays have the same limit of 1,000 rows, and the caret again comes back unchanged at
  // row 5.
  EXPECT_EQ(apply_structure(eq, at({{0, 5}}, 0), 0, "eqarr.rowAbove"), at({{0, 5}}, 0));
  EXPECT_EQ(std::get<mnode::EqArr>(eq[0].value).rows.size(), 1000u);
}

}  // namespace
}  // namespace brivel::doc
