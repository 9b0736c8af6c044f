// Build-up of typed text into structures, autocorrect of control words and
// numbering of equations.
#include "doc/math/math_edit.h"

#include "math_builders.h"

#include "json/codec.h"

#include <gtest/gtest.h>

namespace brivel::doc {
namespace {

using namespace mtest;
using namespace math_edit;

MathPos at(std::vector<MathStep> path, size_t off) { return MathPos{std::move(path), off}; }
std::string show(const NodeList& l) { return json::to_compact(l); }

TEST(MathAutocorrect, ReplacesTheControlWordBeforeTheCaret) {
  struct Case {
    const char* text;
    size_t off;
    const char* after;  // nullptr: nothing replaced
    size_t caret;
  } cases[] = {
      {"x\\alpha", 7, "x\xCE\xB1", 2},
      {"\\Alpha", 6, "\xCE\x91", 1},
      {"\\doubleR", 8, "\xE2\x84\x9D", 1},
      {"\\alpha2", 7, nullptr, 0},
      {"\\al pha", 7, nullptr, 0},
      {"\\alphax", 6, "\xCE\xB1x", 1},  // the caret decides where the name ends
      {"\\ALPHA", 6, nullptr, 0},
      {"\\", 1, nullptr, 0},
      {"alpha", 5, nullptr, 0},
  };
  for (const Case& c : cases) {
    NodeList nodes = L(c.text);
    auto got = autocorrect(nodes, at({}, c.off));
    if (!c.after) {
      EXPECT_EQ(got, std::nullopt) << c.text;
      EXPECT_EQ(show(nodes), show(L(c.text))) << c.text;
      continue;
    }
    EXPECT_EQ(got, at({}, c.caret)) << c.text;
    EXPECT_EQ(show(nodes), show(L(c.after))) << c.text;
  }
  MRun normal = MRun::make("\\alpha");
  normal.nor = true;
  NodeList n = L({MNode(normal)});
  EXPECT_EQ(autocorrect(n, at({}, 6)), std::nullopt);
  MRun literal = MRun::make("\\alpha");
  literal.lit = true;
  NodeList l = L({MNode(literal)});
  EXPECT_EQ(autocorrect(l, at({}, 6)), std::nullopt);
  NodeList inside = L({frac(L("\\beta"), {})});
  EXPECT_EQ(autocorrect(inside, at({{0, 0}}, 5)), at({{0, 0}}, 1));
  EXPECT_EQ(show(inside), show(L({frac(L("\xCE\xB2"), {})})));
}

TEST(MathBuildUp, TypedLinearTextBecomesStructures) {
  struct Case {
    const char* typed;
    NodeList built;  // empty: nothing built
  } cases[] = {
      {"a/b", L({frac(L("a"), L("b"))})},
      {"x^2", L({sup(L("x"), L("2"))})},
      {"y=x^2", L({r("y="), sup(L("x"), L("2"))})},
      {"sinx", L("sinx")},  // handed to the reader (it holds "sin"), which reads it as one run
      {"xyz", {}},
      {"(a+b", {}},
      {"(a+b)", L({delim(U'(', U')', {L("a+b")})})},
      {"\\alpha/2", {}},
      // The number mark's row is kept; numbering is left to number_equation.
      {"E=mc^2#(1)", L({r("E=m"), sup(L("c"), L("2")), r("#"), delim(U'(', U')', {L("1")})})},
  };
  for (const Case& c : cases) {
    NodeList nodes = L(c.typed);
    MathPos end = at({}, units(nodes));
    auto got = build_up(nodes, end, false);
    if (c.built.empty() || show(c.built) == show(L(c.typed))) {
      EXPECT_EQ(got, std::nullopt) << c.typed;
      EXPECT_EQ(show(nodes), show(L(c.typed))) << c.typed;
      continue;
    }
    ASSERT_TRUE(got) << c.typed;
    EXPECT_EQ(show(nodes), show(c.built)) << c.typed;
    EXPECT_EQ(*got, at({}, units(c.built))) << c.typed;
    // Built once, a second build-up finds nothing to do.
    EXPECT_EQ(build_up(nodes, *got, false), std::nullopt) << c.typed;
  }
}

// Text typed after structures already built is built up; the structures
// are written and read back with it and must come back as they were.
TEST(MathBuildUp, StructuresAlreadyBuiltStayAsTheyAre) {
  const NodeList built[] = {
      L({sub(L("x"), L("ij"))}),
      L({sup(L("e"), L("iπ"))}),
      L({sub(L("x"), L({up("max")}))}),
      L({sub(L({acc(U'\u0302', L("x"))}), L("1"))}),
      L({sup(L({sup(L("x"), L("2"))}), L("3"))}),
      L({r("x"), frac(L("1"), L("2"))}),
      L({r("x\u00B7"), frac(L("1"), L("2"))}),
      L({r("2"), frac(L("a"), L("b"))}),
  };
  for (const NodeList& structure : built) {
    NodeList nodes = structure;
    nodes.push_back(r("+a/b"));
    auto got = build_up(nodes, at({}, units(nodes)), false);
    NodeList want = structure;
    want.push_back(r("+"));
    want.push_back(frac(L("a"), L("b")));
    ASSERT_TRUE(got) << show(structure);
    EXPECT_EQ(show(nodes), show(want));
    EXPECT_EQ(*got, at({}, units(want))) << show(structure);
    // With nothing typed, a build-up changes nothing.
    NodeList alone = structure;
    EXPECT_EQ(build_up(alone, at({}, units(alone)), false), std::nullopt) << show(structure);
    EXPECT_EQ(show(alone), show(structure));
  }
  // Text typed right after a structure that builds nothing leaves both as
  // they are, rather than reading the text into the structure.
  struct Case {
    NodeList built;
    const char* typed;
  } cases[] = {
      {L({frac(L("1"), L("2"))}), "x"},
      {L({sup(L("x"), L("2"))}), "3"},
      {L({root({}, L("x"))}), "y"},
  };
  for (const Case& c : cases) {
    NodeList nodes = c.built;
    nodes.push_back(r(c.typed));
    const NodeList before = nodes;
    EXPECT_EQ(build_up(nodes, at({}, units(nodes)), false), std::nullopt) << show(before);
    EXPECT_EQ(show(nodes), show(before));
  }
}

TEST(MathBuildUp, LatexModeAndTheSegmentBoundary) {
  NodeList open = L("\\frac{a}{b");
  EXPECT_EQ(build_up(open, at({}, units(open)), true), std::nullopt);
  NodeList closed = L("\\frac{a}{b}");
  auto got = build_up(closed, at({}, units(closed)), true);
  ASSERT_TRUE(got);
  EXPECT_EQ(show(closed), show(L({frac(L("a"), L("b"))})));
  EXPECT_EQ(*got, at({}, 1));

  // A coloured run stops the segment; only what follows it is rebuilt.
  MRun red = MRun::make("a/");
  red.color = Rgb{255, 0, 0};
  NodeList mixed = L({MNode(red), r("x/y")});
  got = build_up(mixed, at({}, 5), false);
  ASSERT_TRUE(got);
  EXPECT_EQ(show(mixed), show(L({MNode(red), frac(L("x"), L("y"))})));
  NodeList after_red = L({MNode(red)});
  EXPECT_EQ(build_up(after_red, at({}, 2), false), std::nullopt);

  // Only the text before the caret is built; what follows stays.
  NodeList half = L("a/b c");
  got = build_up(half, at({}, 3), false);
  ASSERT_TRUE(got);
  EXPECT_EQ(show(half), show(L({frac(L("a"), L("b")), r(" c")})));
  EXPECT_EQ(*got, at({}, 1));
}

TEST(MathNumbering, WrapsMarkedEquationsOnce) {
  NodeList nodes = L({r("E=m"), sup(L("c"), L("2")), r("#(1)")});
  EXPECT_TRUE(number_equation(nodes));
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_TRUE(nodes[0].is<mnode::EqArr>());
  EXPECT_FALSE(number_equation(nodes));
  NodeList plain = L("x=1");
  EXPECT_FALSE(number_equation(plain));
  MRun literal = MRun::make("#");
  literal.lit = true;
  NodeList lit = L({MNode(literal)});
  EXPECT_FALSE(number_equation(lit));
}

}  // namespace
}  // namespace brivel::doc
