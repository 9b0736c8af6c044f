// The equation model: runs, joining runs, the equation-number mark,
// equality, and copies and destruction of trees of any depth.
#include "doc/math/math.h"

#include "math_builders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brivel::doc {
namespace {

using namespace mtest;

// Without a style argument sty is set back to nullopt, so the result equals MRun::make(text); the
// table below passes Italic or Plain to get runs that differ in sty alone.
MRun styled(std::string text, std::optional<MSty> sty = std::nullopt) {
  MRun run = MRun::make(std::move(text));
  run.sty = sty;
  return run;
}

TEST(MathModel, RunsOfMakeAndPlainDifferOnlyInStyle) {
  MRun made = MRun::make("x");
  MRun plain = MRun::plain("x");
  EXPECT_EQ(made.text, "x");
  EXPECT_FALSE(made.sty.has_value());
  EXPECT_EQ(made.scr, MScr::Roman);
  // The optional fields are tested for being set, not for their value: a size of 0.0 or a brk of 0
  // would fail here as well.
  EXPECT_FALSE(made.nor || made.lit || made.size || made.color || made.font || made.brk);
  EXPECT_EQ(plain.sty, MSty::Plain);
  EXPECT_NE(made, plain);
  plain.sty.reset();
  // Once sty is cleared the two runs compare equal, which shows that no other compared field
  // differs between make and plain.
  EXPECT_EQ(made, plain);

  // Sizes compare as numbers: 0 equals -0, NaN equals nothing.
  MRun zero = made;
  // Comparing the stored bits would fail both checks: 0 and -0 have different bits, while a NaN
  // has the same bits as itself.
  zero.size = 0.0f;
  MRun negative_zero = made;
  negative_zero.size = -0.0f;
  EXPECT_EQ(zero, negative_zero);
  MRun nan = made;
  nan.size = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(nan, nan);
}

TEST(MathModel, MergeRunsJoinsEqualFormatting) {
  MRun broken = MRun::make("b");
  // A brk of 0 is a set value, not a missing one, so this run must not join onto the run before
  // it.
  broken.brk = 0;
  MRun first_broken = MRun::make("a");
  first_broken.brk = 2;
  MRun sized11 = MRun::make("a");
  sized11.size = 11.0f;
  MRun sized11b = MRun::make("b");
  sized11b.size = 11.0f;
  // A run that breaks can still take in the text after it: "a" with brk 2 followed by "b" gives
  // "ab", and brk stays 2.
  MRun ab_broken = MRun::make("ab");
  ab_broken.brk = 2;

  // Joining reaches into fractions and delimiter elements but leaves matrix cells, array rows,
  // boxes and phantoms as they are, so those cases expect their input back. A structure between
  // two runs also keeps them apart: a, fraction, b, c becomes a, fraction, bc.
  struct Case {
    const char* name;
    NodeList in;
    NodeList want;
  } cases[] = {
      {"same formatting", L({r("a"), r("b")}), L("ab")},
      {"the second breaks", L({r("a"), broken}), L({r("a"), broken})},
      {"the first breaks", L({first_broken, r("b")}), L({ab_broken})},
      {"italic and plain", L({styled("a", MSty::Italic), styled("b", MSty::Plain)}),
       L({styled("a", MSty::Italic), styled("b", MSty::Plain)})},
      {"both size 11", L({sized11, sized11b}), L({[&] {
                                                     // The expected run is copied from sized11 so that it
                                                     // keeps size 11 and differs in text alone.
                                                     MRun ab = sized11;
                                                     ab.text = "ab";
                                                     return MNode(ab);
                                                   }()})},
      {"a size and none", L({sized11, r("b")}), L({sized11, r("b")})},
      {"empty runs join too", L({r(""), r("a"), r("")}), L("a")},
      {"inside a numerator", L({frac(L({r("a"), r("b")}), L("c"))}), L({frac(L("ab"), L("c"))})},
      {"inside delimiter elements", L({delim(U'(', U')', {L({r("a"), r("b")})})}),
       L({delim(U'(', U')', {L("ab")})})},
      {"not inside a matrix cell", L({matrix({{L({r("a"), r("b")})}})}), L({matrix({{L({r("a"), r("b")})}})})},
      {"not inside an array row", L({eqarr({L({r("a"), r("b")})})}), L({eqarr({L({r("a"), r("b")})})})},
      {"not inside a box", L({mnode::Boxed{L({r("a"), r("b")})}}), L({mnode::Boxed{L({r("a"), r("b")})}})},
      {"not inside a phantom", L({mnode::Phant{true, false, false, false, L({r("a"), r("b")})}}),
       L({mnode::Phant{true, false, false, false, L({r("a"), r("b")})}})},
      {"runs around a structure", L({r("a"), frac(L("x"), L("y")), r("b"), r("c")}),
       L({r("a"), frac(L("x"), L("y")), r("bc")})},
  };
  for (const Case& c : cases) EXPECT_EQ(math::merge_runs(c.in), c.want) << c.name;
}

TEST(MathModel, NumberMarkOnlyInTopLevelRunsThatAreNotLiteral) {
  // The text is the same as in the first check below, so the lit flag alone decides that this run
  // carries no mark.
  MRun literal = MRun::make("(#1)");
  literal.lit = true;
  EXPECT_TRUE(math::has_number_mark(L("(#1)")));
  EXPECT_FALSE(math::has_number_mark(L({literal})));
  EXPECT_FALSE(math::has_number_mark(L({frac(L("#"), L("1"))})));
  EXPECT_FALSE(math::has_number_mark(L({delim(U'(', U')', {L("#1")})})));
  EXPECT_FALSE(math::has_number_mark({}));
}

TEST(MathModel, EqualityComparesEveryField) {
  Math a;
  a.nodes = L({nary(U'∑', L("i"), L("n"), L("a"))});
  // b is made a fresh copy of a before each change, so every inequality below rests on one
  // differing field.
  Math b = a;
  EXPECT_EQ(a, b);
  b.omml = "<m:oMath/>";
  EXPECT_NE(a, b);
  b = a;
  b.jc = MathJc::Left;
  EXPECT_NE(a, b);
  b = a;
  b.linear = true;
  EXPECT_NE(a, b);

  // A field of each structure, and the shapes of their lists.
  auto with_lim_loc = [] {
    // The builder takes no limit location, so the Nary is copied out of the node, changed and
    // wrapped again.
    mnode::Nary n = *nary(U'∑', {}, {}, L("a")).as<mnode::Nary>();
    n.lim_loc = LimLoc::UndOvr;
    return MNode(n);
  };
  // List shapes count as well as contents: a trailing empty element makes a delimiter different,
  // and a 1x2 matrix differs from a 2x1 one holding the same a and b. The last pair differs only
  // in an exponent inside the numerator, so comparison has to go down the tree.
  std::pair<MNode, MNode> different[] = {
      {frac(L("a"), L("b")), frac(L("a"), L("b"), FracKind::Skewed)},
      {sup(L("x"), L("2")), sub(L("x"), L("2"))},
      {rad({}, L("x")), rad({}, L("x"), true)},
      {nary(U'∑', {}, {}, L("a")), with_lim_loc()},
      {delim(U'(', U')', {L("a")}), delim(U'(', std::nullopt, {L("a")})},
      {delim(U'(', U')', {L("a")}), delim(U'(', U')', {L("a"), {}})},
      {lim(false, L("x"), L("n")), lim(true, L("x"), L("n"))},
      {acc(U'\u0302', L("a")), acc(U'\u0303', L("a"))},
      {bar(true, L("x")), bar(false, L("x"))},
      {mnode::BorderBox{{true}, {}, {}}, mnode::BorderBox{{}, {}, {}}},
      {mnode::GroupChr{U'⏟', true, {}}, mnode::GroupChr{U'⏟', false, {}}},
      {eqarr({L("a")}), eqarr({L("a"), {}})},
      {matrix({{L("a"), L("b")}}), matrix({{L("a")}, {L("b")}})},
      {mnode::Matrix{{{L("a")}}, {ColJc::Left}}, mnode::Matrix{{{L("a")}}, {ColJc::Right}}},
      {mnode::Phant{true, false, false, false, {}}, mnode::Phant{true, false, false, true, {}}},
      {r("a"), mnode::Boxed{L("a")}},
      {frac(L({sup(L("x"), L("2"))}), L("b")), frac(L({sup(L("x"), L("3"))}), L("b"))},
  };
  for (const auto& [x, y] : different) {
    EXPECT_NE(x, y) << x.tag();
    // An equality that always answered false would pass the line above; comparing x with its own
    // copy rules that out.
    EXPECT_EQ(x, MNode(x)) << x.tag();
  }
}

TEST(MathModel, TreesOfAnyDepthCopyCompareAndDestroy) {
  // Far deeper than any reader builds: copying, comparing and destroying
  // must not recurse.
  const size_t levels = 200000;
  NodeList deep = nested_fracs(levels);
  EXPECT_EQ(math::depth_of(deep), math::MAX_NESTING + 1);  // counted no further
  NodeList copy = deep;
  EXPECT_EQ(copy, deep);
  // A difference at the very bottom is found.
  MNode* at = &copy[0];
  // Follows the first numerator node down until it is a run, then replaces that run with "z". The
  // walk is a loop with a pointer because a recursive helper would itself need 200,000 frames.
  while (auto* f = at->as<mnode::Frac>()) {
    if (f->num[0].is<MRun>()) {
      f->num[0] = r("z");
      break;
    }
    at = &f->num[0];
  }
  EXPECT_NE(copy, deep);
  // Assigning a node from inside itself keeps that part.
  MNode node = deep[0];
  // The source lives inside the tree being replaced, so its content must be taken out before the
  // old tree is destroyed. The expected part is read from deep, which this assignment does not
  // touch.
  node = std::move(node.as<mnode::Frac>()->num[0]);
  EXPECT_EQ(node, deep[0].as<mnode::Frac>()->num[0]);
  // Width and depth together: 100 rows of 500 levels make 50,000 levels to copy and compare.
  MNode wide = mnode::EqArr{std::vector<NodeList>(100, nested_fracs(500))};
  MNode wide_copy = wide;
  EXPECT_EQ(wide_copy, wide);
}

}  // namespace
}  // namespace brivel::doc
