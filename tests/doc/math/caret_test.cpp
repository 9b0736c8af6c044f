// The equation caret: units, argument order, clamping, and the walks of
// left, right, up, down, Home, End and the placeholder search.
#include "doc/math/math_edit.h"

#include "math_builders.h"

#include "json/codec.h"

#include <gtest/gtest.h>

namespace brivel::doc {
namespace {

using namespace mtest;
using namespace math_edit;

// Each step of the path names a node by its index in the list and then one of that node's
// arguments; the offset counts units inside the list reached last. So {{1, 0}} with offset 1
// stands after the first unit of argument 0 of node 1, and an empty path stands in the equation's
// top list.
MathPos caret_at(std::vector<MathStep> path, size_t off) { return MathPos{std::move(path), off}; }

std::string show(const MathPos& p) { return json::to_compact(p); }

// Walks right from the start to the end and back, returning every caret.
std::vector<MathPos> walk(const NodeList& nodes, bool right) {
  std::vector<MathPos> seen;
  // The leftward walk starts where End leads from the top list, which is after the last unit.
  MathPos p = right ? MathPos{} : home_end(nodes, MathPos{}, true);
  seen.push_back(p);
  // The bound ends the walk even if a move keeps returning positions without ever reaching the
  // edge; the comparison with the expected list then fails instead of the test hanging.
  for (int guard = 0; guard < 200; ++guard) {
    auto next = right ? move_right(nodes, p) : move_left(nodes, p);
    if (!next) break;
    p = *next;
    seen.push_back(p);
  }
  return seen;
}

// The run holds three characters of 1, 2 and 4 bytes, which count as three units, and the fraction
// counts as one whatever it contains, giving 4. Byte offsets therefore go 0, 1, 3, 7. An index
// past the end yields the end: node 9 starts at unit 4, and character 10 lies at byte 7.
TEST(MathCaret, UnitsCountCharactersNotBytes) {
  NodeList l = L({r("a\xC3\xB1\xF0\x9F\x98\x80"), frac(L("xy"), {})});
  EXPECT_EQ(units(l), 4u);
  EXPECT_EQ(node_start(l, 1), 3u);
  EXPECT_EQ(node_start(l, 9), 4u);
  std::string text = "a\xC3\xB1\xF0\x9F\x98\x80";
  EXPECT_EQ(byte_at(text, 0), 0u);
  EXPECT_EQ(byte_at(text, 1), 1u);
  EXPECT_EQ(byte_at(text, 2), 3u);
  EXPECT_EQ(byte_at(text, 3), 7u);
  EXPECT_EQ(byte_at(text, 10), 7u);
}

// Argument numbers are fixed by kind, not by what is present: a superscript is argument 2 even
// without a subscript, which leaves a gap in {0, 2}. The listed order is the visiting order, so a
// prescript goes 1, 2, 0 with its base last. Hidden or absent parts, such as a hidden degree or
// missing limits, are left out.
TEST(MathCaret, ArgumentsAndNavigationOrderPerKind) {
  struct Case {
    MNode node;
    std::vector<size_t> order;
  } cases[] = {
      {r("ab"), {}},
      {frac(L("a"), L("b")), {0, 1}},
      {sup(L("x"), L("2")), {0, 2}},
      {sub(L("x"), L("2")), {0, 1}},
      {subsup(L("x"), L("i"), L("2")), {0, 1, 2}},
      {pre(L("x"), L("i"), L("2")), {1, 2, 0}},
      {rad(L("3"), L("x")), {0, 1}},
      {rad({}, L("x"), true), {1}},
      {nary(U'∑', L("i"), L("n"), L("a")), {0, 1, 2}},
      {nary(U'∑', {}, {}, L("a")), {2}},
      {delim(U'(', U')', {L("a"), L("b"), L("c")}), {0, 1, 2}},
      {delim(U'(', U')', {}), {}},
      {func(L({up("sin")}), L("x")), {0, 1}},
      {lim(false, L({up("lim")}), L("n")), {0, 1}},
      {acc(U'\u0302', L("x")), {0}},
      {eqarr({L("a"), L("b")}), {0, 1}},
      {eqarr({}), {}},
      {matrix({{L("a"), L("b"), L("c")}, {}, {L("d")}}), {0, 1, 2, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(nav_children(c.node), c.order) << c.node.tag();
  // Cells are numbered straight through the rows as they are, without padding short ones: the
  // first row takes 0 to 2, the empty row takes none, and so "d" is cell 3.
  MNode m = matrix({{L("a"), L("b"), L("c")}, {}, {L("d")}});
  ASSERT_TRUE(child(m, 3));
  EXPECT_EQ(*child(m, 3), L("d"));
  EXPECT_EQ(child(m, 4), nullptr);
  EXPECT_EQ(child(frac(L("a"), L("b")), 2), nullptr);
  EXPECT_EQ(child(sup(L("x"), L("2")), 3), nullptr);
  EXPECT_EQ(child(r("x"), 0), nullptr);
  EXPECT_EQ(child(acc(U'\u0302', L("x")), 1), nullptr);
  // The hidden degree is there for a caret to stand in, though never visited.
  EXPECT_NE(child(rad({}, L("x"), true), 0), nullptr);
}

// The top list is four units long: two for "ab", one for the fraction and one for "c". A step
// naming a node that does not exist falls back to the end of the list, hence offset 4 for node 5.
TEST(MathCaret, ClampRepairsStaleCarets) {
  NodeList l = L({r("ab"), frac(L("x"), {}), r("c")});
  EXPECT_EQ(clamp(l, caret_at({{5, 0}}, 1)), caret_at({}, 4));
  EXPECT_EQ(clamp(l, caret_at({{0, 0}}, 1)), caret_at({}, 0));   // into a run: just before it
  EXPECT_EQ(clamp(l, caret_at({{1, 2}}, 1)), caret_at({}, 2));   // no such argument
  // The path is valid here, so only the offset is cut to the argument's length: 1 for "x", and 0
  // for the empty denominator below.
  EXPECT_EQ(clamp(l, caret_at({{1, 0}}, 9)), caret_at({{1, 0}}, 1));
  EXPECT_EQ(clamp(l, caret_at({{1, 1}}, 9)), caret_at({{1, 1}}, 0));
  EXPECT_EQ(clamp(l, caret_at({}, 99)), caret_at({}, 4));
  // Every step of this path is valid, yet the result is still cut to MAX_PATH steps.
  NodeList deep = nested_fracs(70);
  std::vector<MathStep> path(70, MathStep{0, 0});
  EXPECT_EQ(clamp(deep, caret_at(path, 0)).path.size(), MAX_PATH);
}

// An argument of n units offers n + 1 stops, so "x" gives two and the empty denominator one.
// Moving past the end of the denominator lands at top offset 3, just after the fraction.
TEST(MathCaret, LeftAndRightWalkThroughFractionsInOrder) {
  NodeList l = L({r("ab"), frac(L("x"), {}), r("c")});
  std::vector<MathPos> expected = {caret_at({}, 0),         caret_at({}, 1),         caret_at({}, 2), caret_at({{1, 0}}, 0),
                                   caret_at({{1, 0}}, 1),   caret_at({{1, 1}}, 0),   caret_at({}, 3), caret_at({}, 4)};
  EXPECT_EQ(walk(l, true), expected);
  // Walking left must visit exactly the same stops in reverse, so no position can be reached from
  // one side only.
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(walk(l, false), expected);
  EXPECT_EQ(move_right(l, caret_at({}, 2)), caret_at({{1, 0}}, 0));
  EXPECT_EQ(move_left(l, caret_at({}, 3)), caret_at({{1, 1}}, 0));
  EXPECT_EQ(move_right(l, caret_at({}, 1)), caret_at({}, 2));
}

TEST(MathCaret, ScriptsRadicalsAndEmptyStructuresFollowTheirOrder) {
  // A prescript: sub, sup, then the base.
  NodeList p = L({pre(L("X"), L("a"), L("b"))});
  EXPECT_EQ(walk(p, true), (std::vector<MathPos>{caret_at({}, 0), caret_at({{0, 1}}, 0), caret_at({{0, 1}}, 1), caret_at({{0, 2}}, 0),
                                                 caret_at({{0, 2}}, 1), caret_at({{0, 0}}, 0), caret_at({{0, 0}}, 1), caret_at({}, 1)}));
  // A hidden degree: entered never, left on either side.
  NodeList h = L({rad(L("3"), L("x"), true)});
  // The degree holds "3", but as it is hidden the caret goes straight to argument 1, the radicand.
  EXPECT_EQ(move_right(h, caret_at({}, 0)), caret_at({{0, 1}}, 0));
  // A caret already standing in the hidden degree has no place in the visiting order, so either
  // move takes it out of the whole radical instead of on to the radicand.
  EXPECT_EQ(move_right(h, caret_at({{0, 0}}, 1)), caret_at({}, 1));
  EXPECT_EQ(move_left(h, caret_at({{0, 0}}, 0)), caret_at({}, 0));
  // An equation array without rows is one unit.
  NodeList e = L({r("a"), eqarr({}), r("b")});
  EXPECT_EQ(move_right(e, caret_at({}, 1)), caret_at({}, 2));
  EXPECT_EQ(move_left(e, caret_at({}, 2)), caret_at({}, 1));
  // A matrix's cells are visited row by row.
  NodeList m = L({matrix({{L("a"), {}}, {{}, L("d")}})});
  // Both empty cells, 1 and 2, still get one stop each; otherwise the caret could not enter them
  // to type.
  EXPECT_EQ(walk(m, true), (std::vector<MathPos>{caret_at({}, 0), caret_at({{0, 0}}, 0), caret_at({{0, 0}}, 1), caret_at({{0, 1}}, 0),
                                                 caret_at({{0, 2}}, 0), caret_at({{0, 3}}, 0), caret_at({{0, 3}}, 1), caret_at({}, 1)}));
  // At the outer edges of the equation a move gives no position, which is what ends the walks
  // above.
  EXPECT_EQ(move_left(L("a"), caret_at({}, 0)), std::nullopt);
  EXPECT_EQ(move_right(L("a"), caret_at({}, 1)), std::nullopt);
}

TEST(MathCaret, UpAndDownBetweenStackedArguments) {
  // A fraction in the denominator of a fraction.
  NodeList l = L({frac(L("ab"), L({frac(L("x"), L("yz"))}))});
  // Nothing lies above the inner numerator within its own fraction, so the move climbs to the
  // outer fraction and goes from its denominator to its numerator.
  EXPECT_EQ(move_vertical(l, caret_at({{0, 1}, {0, 0}}, 1), true), caret_at({{0, 0}}, 2));  // outer num, at its end
  EXPECT_EQ(move_vertical(l, caret_at({{0, 1}, {0, 0}}, 1), false), caret_at({{0, 1}, {0, 1}}, 1));
  EXPECT_EQ(move_vertical(l, caret_at({{0, 0}}, 1), true), std::nullopt);
  EXPECT_EQ(move_vertical(l, caret_at({}, 0), true), std::nullopt);
  // A matrix with rows of 3 and 1 cells.
  NodeList m = L({matrix({{L("a"), L("b"), L("c")}, {L("d")}})});
  // The column is kept where the target row has it and otherwise cut to that row's last cell: from
  // column 2 the caret drops to cell 3, the only one in the second row. Going back up starts from
  // column 0, so it reaches cell 0 and not cell 2.
  EXPECT_EQ(move_vertical(m, caret_at({{0, 2}}, 1), false), caret_at({{0, 3}}, 1));
  EXPECT_EQ(move_vertical(m, caret_at({{0, 3}}, 0), true), caret_at({{0, 0}}, 0));
  EXPECT_EQ(move_vertical(m, caret_at({{0, 1}}, 0), true), std::nullopt);
  // An equation array of three rows.
  NodeList e = L({eqarr({L("abc"), L("defg"), L("h")})});
  EXPECT_EQ(move_vertical(e, caret_at({{0, 2}}, 1), false), std::nullopt);
  // Offset 4 in "defg" is cut to 3, the length of "abc".
  EXPECT_EQ(move_vertical(e, caret_at({{0, 1}}, 4), true), caret_at({{0, 0}}, 3));
  // Scripts, limits and operators.
  NodeList s = L({sup(L("x"), L("2"))});
  // The move is not symmetric: down from a lone superscript leads nowhere, although up from the
  // base reaches the superscript.
  EXPECT_EQ(move_vertical(s, caret_at({{0, 2}}, 0), false), std::nullopt);
  EXPECT_EQ(move_vertical(s, caret_at({{0, 0}}, 1), true), caret_at({{0, 2}}, 1));
  NodeList ss = L({subsup(L("x"), L("i"), L("2"))});
  // With both scripts present, down from the superscript goes directly to the subscript and passes
  // over the base.
  EXPECT_EQ(move_vertical(ss, caret_at({{0, 2}}, 0), false), caret_at({{0, 1}}, 0));
  NodeList n = L({nary(U'∑', L("i"), L("n"), L("a"))});
  // The two limits of an operator are stacked on each other, while its operand, argument 2, stands
  // beside them and has nothing above it.
  EXPECT_EQ(move_vertical(n, caret_at({{0, 0}}, 1), true), caret_at({{0, 1}}, 1));
  EXPECT_EQ(move_vertical(n, caret_at({{0, 2}}, 1), true), std::nullopt);
  NodeList lo = L({lim(false, L({up("lim")}), L("n"))});
  // The flag given to lim places the limit: with false it sits below, so up leads from limit to
  // base; with true it sits above, so up leads from base to limit.
  EXPECT_EQ(move_vertical(lo, caret_at({{0, 1}}, 0), true), caret_at({{0, 0}}, 0));
  NodeList hi = L({lim(true, L("x"), L("n"))});
  EXPECT_EQ(move_vertical(hi, caret_at({{0, 0}}, 0), true), caret_at({{0, 1}}, 0));
}

// Home and End work in two stages. Inside an argument they first go to its edge, and only when
// already there do they jump to the edge of the whole equation. At that outer edge they return the
// same caret rather than nothing.
TEST(MathCaret, HomeAndEndGoToTheArgumentThenTheEquation) {
  NodeList l = L({r("ab"), frac(L("xy"), L("z")), r("c")});
  EXPECT_EQ(home_end(l, caret_at({{1, 0}}, 1), false), caret_at({{1, 0}}, 0));
  EXPECT_EQ(home_end(l, caret_at({{1, 0}}, 0), false), caret_at({}, 0));
  EXPECT_EQ(home_end(l, caret_at({}, 0), false), caret_at({}, 0));
  EXPECT_EQ(home_end(l, caret_at({{1, 0}}, 1), true), caret_at({{1, 0}}, 2));
  EXPECT_EQ(home_end(l, caret_at({{1, 0}}, 2), true), caret_at({}, 4));
  EXPECT_EQ(home_end(l, caret_at({}, 4), true), caret_at({}, 4));
}

TEST(MathCaret, PlaceholderSearchWrapsBothWays) {
  NodeList l = L({frac({}, L("x")), sup(L("y"), {})});
  MathPos a = caret_at({{0, 0}}, 0), b = caret_at({{1, 2}}, 0);
  // With only two empty arguments, the search reaches the other one in either direction, wrapping
  // round the end or the start where needed.
  EXPECT_EQ(next_placeholder(l, a, false), b);
  EXPECT_EQ(next_placeholder(l, a, true), b);
  EXPECT_EQ(next_placeholder(l, b, false), a);
  EXPECT_EQ(next_placeholder(l, b, true), a);
  // The caret stands between the two structures, so the flag shows its meaning here: false
  // searches backwards and finds the numerator, true searches forwards and finds the superscript.
  EXPECT_EQ(next_placeholder(l, caret_at({}, 1), false), a);
  EXPECT_EQ(next_placeholder(l, caret_at({}, 1), true), b);
  NodeList only = L({frac({}, L("x"))});
  // When the caret stands in the only placeholder, the search wraps all the way round and returns
  // that same one; no result means that the equation has none.
  EXPECT_EQ(next_placeholder(only, a, false), a);
  EXPECT_EQ(next_placeholder(L("x"), caret_at({}, 0), false), std::nullopt);
  EXPECT_EQ(next_placeholder({}, caret_at({}, 0), false), std::nullopt);
  // A hidden limit is never a placeholder.
  EXPECT_EQ(next_placeholder(L({nary(U'∑', {}, {}, L("a"))}), caret_at({}, 0), false), std::nullopt);
}

TEST(MathCaret, FirstEmptyFindsTheFirstNavigableHole) {
  // The search goes into nested structures before it moves on to the next argument, so the hole in
  // the radical wins over the empty denominator. The first step uses node index 0 for the given
  // node itself. With the degree hidden, the hole found is the radicand, argument 1; with it
  // shown, the empty degree, argument 0, comes first.
  MNode hidden = frac(L({r("a"), rad({}, {}, true)}), {});
  EXPECT_EQ(first_empty(hidden), (std::vector<MathStep>{{0, 0}, {1, 1}}));
  MNode shown = frac(L({r("a"), rad({}, {})}), {});
  EXPECT_EQ(first_empty(shown), (std::vector<MathStep>{{0, 0}, {1, 0}}));
  EXPECT_EQ(first_empty(frac(L("a"), L("b"))), std::nullopt);
  EXPECT_EQ(first_empty(r("x")), std::nullopt);
}

TEST(MathCaret, ArgPathsStaysWithinItsLimits) {
  std::vector<std::vector<MathStep>> out;
  std::vector<MathStep> scratch;
  arg_paths(nested_fracs(100), scratch, out);
  // The top, then num and den at each level down to the limit.
  for (const auto& p : out) EXPECT_LE(p.size(), MAX_PATH + 1);
  // These 6000 fractions have 12000 arguments between them, so here it is the number of paths that
  // reaches its limit and not the depth.
  NodeList wide;
  for (int k = 0; k < 6000; ++k) wide.push_back(frac({}, {}));
  // Emptied so that the size checked below counts the paths of the second call alone.
  out.clear();
  arg_paths(wide, scratch, out);
  EXPECT_EQ(out.size(), MAX_ARG_PATHS + 1);
}

// A caret reads from an object or from an array in member order. Missing members take their
// defaults, an empty path and offset 0, and unknown keys are ignored. Refused are an array with a
// third element, a repeated key, a step without exactly its two numbers, and a negative offset.
TEST(MathCaret, JsonForm) {
  EXPECT_EQ(show(caret_at({{1, 0}}, 2)), R"({"path":[[1,0]],"off":2})");
  struct Case {
    const char* json;
    std::optional<MathPos> pos;
  } cases[] = {
      {"{}", caret_at({}, 0)},
      {R"({"path": [[0, 1]], "off": 1, "x": true})", caret_at({{0, 1}}, 1)},
      {R"([[[0, 1]]])", caret_at({{0, 1}}, 0)},
      {R"([[], 0, 0])", std::nullopt},
      {R"({"off": 1, "off": 2})", std::nullopt},
      {R"({"path": [[0]]})", std::nullopt},
      {R"({"off": -1})", std::nullopt},
      {R"("x")", std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = json::from_text<MathPos>(c.json);
    // A row without a position only requires that reading fails; its message is not compared.
    if (c.pos) {
      ASSERT_TRUE(got) << c.json << ": " << got.error().message();
      EXPECT_EQ(*got, *c.pos) << c.json;
    } else {
      EXPECT_FALSE(got) << c.json;
    }
  }
  auto bad = json::from_text<MathPos>("3");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().message().find("struct MathPos"), std::string::npos) << bad.error().message();
}

}  // namespace
}  // namespace brivel::doc
