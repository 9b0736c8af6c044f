// The linear format: writing structures, reading typed text, round trips,
// and the limits that keep the reader bounded on any text.
#include "doc/math/math_linear.h"

#include "math_builders.h"

#include "json/codec.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::doc {
namespace {

using namespace mtest;

// Gives the compact JSON of a list for failure messages, where run boundaries, node kinds and
// flags such as deg_hide are visible, which the linear text of the same tree may not show.
std::string linear_show(const NodeList& l) { return json::to_compact(l); }

// Repeats s as a unit n times. n counts copies and not characters: repeat("⏟┬", 10000) is 20,000
// characters but more bytes, since s.size() counts UTF-8 bytes. Zero copies give an empty string.
std::string repeat(std::string_view s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t k = 0; k < n; ++k) out += s;
  return out;
}

// Compares the output of to_linear with exact text, so the spelling itself is fixed and not only
// its meaning. The rows go one way only, because some trees lose detail: a degree of 3 that is
// hidden gives the same "√x" as no degree, and the hide flags of the BorderBox leave no trace in
// "▭x". An operand of one character stands bare, while a longer one is bracketed, so "▁(x+y)"
// keeps the bar over the whole sum.
TEST(LinearWriter, EachStructureInTheCharactersTheReaderKnows) {
  // Rows are aggregates, the tree first and its text second. A first member of {} is an empty
  // list, which must give the empty string, not a placeholder.
  struct Case {
    NodeList list;
    const char* text;
  } cases[] = {
      {{}, ""},
      {L("a/b^c&d@e"), "a/b^c&d@e"},
      {L({frac(L("x"), L("y"))}), "x/y"},
      {L({frac(L("a+b"), L("2"))}), "(a+b)/2"},
      {L({frac(L("1"), L("2"), FracKind::Skewed)}), "1⁄2"},
      {L({frac(L("1"), L("2"), FracKind::Linear)}), "1∕2"},
      {L({frac(L("1"), L("2"), FracKind::NoBar)}), "1¦2"},
      {L({sup(L("x"), L("-1"))}), "x^(-1)"},
      {L({sup(L("x"), L("12"))}), "x^12"},
      {L({sup(L("x"), L("3.14"))}), "x^3.14"},
      {L({sup(L("x"), {})}), "x^()"},
      {L({sup(L("x"), L({frac(L("a"), L("b"))}))}), "x^(a/b)"},
      {L({sub(L("x"), L("+"))}), "x_(+)"},
      {L({subsup(L("x"), L("i"), L("2"))}), "x_i^2"},
      {L({pre(L("x"), L("a"), L("b"))}), "_a^b▒x"},
      {L({rad({}, L("x"))}), "√x"},
      {L({rad(L("3"), L("x"))}), "√(3&x)"},
      {L({rad(L("3"), L("x"), true)}), "√x"},
      {L({delim(U'(', U')', {L("a"), L("b")})}), "(a│b)"},
      {L({delim(U'[', U')', {L("a")})}), "├[a)┤"},
      {L({delim(U'(', std::nullopt, {L("a")})}), "├(a┤"},
      {L({delim(std::nullopt, U'|', {L("a")})}), "├a|┤"},
      {L({delim(std::nullopt, std::nullopt, {L("a")})}), "〖a〗"},
      {L({delim(U'⟨', U'⟩', {L("a")})}), "⟨a⟩"},
      {L({nary(U'∑', L("i=1"), L("n"), L({sub(L("a"), L("i"))}))}), "∑_(i=1)^n▒(a_i)"},
      {L({nary(U'∑', {}, L("n"), L("a"))}), "∑^n▒a"},
      {L({matrix({{L("a"), L("b")}, {L("c"), L("d")}})}), "■(a&b@c&d)"},
      {L({matrix({{L("a")}, {}, {L("c")}})}), "■(a@@c)"},
      {L({eqarr({L("r1"), L("r2")})}), "█(r1@r2)"},
      {L({eqarr({L("E=mc#(1)")})}), "E=mc#(1)"},
      {L({func(L({up("sin")}), L("x"))}), "sin\u2061x"},
      {L({lim(false, L({up("lim")}), L("x→0"))}), "lim┬(x→0)"},
      {L({lim(true, L("x"), L("n"))}), "x┴n"},
      {L({acc(U'\u0302', L("a"))}), "a\u0302"},
      {L({bar(true, L("x"))}), "¯x"},
      {L({bar(false, L("x+y"))}), "▁(x+y)"},
      {L({mnode::BorderBox{{true, false, true, false}, {}, L("x")}}), "▭x"},
      {L({mnode::Boxed{L("x")}}), "□x"},
      {L({mnode::GroupChr{U'⏟', false, L("a+b")}}), "⏟(a+b)"},
      {L({mnode::Phant{true, true, false, false, L("x")}}), "⟡x"},
      // A script is bare only as one character or a number; otherwise it
      // is parenthesised, since the reader takes no more than that.
      {L({sub(L("a"), L("ij"))}), "a_(ij)"},
      {L({sup(L("e"), L("iπ"))}), "e^(iπ)"},
      {L({sub(L("x"), L({up("max")}))}), "x_(max)"},
      {L({sup(L("x"), L({delim(U'(', U')', {L("a")})}))}), "x^((a))"},
      {L({sup(L("x"), L({delim(U'[', U']', {L("a")})}))}), "x^[a]"},
      {L({sup(L("x"), L({delim(U'|', U'|', {L("a")})}))}), "x^(├|a|┤)"},
      // A structured base in invisible brackets, which the reader unwraps.
      {L({sub(L({acc(U'\u0302', L("x"))}), L("1"))}), "〖x̂〗_1"},
      {L({sup(L({sup(L("x"), L("2"))}), L("3"))}), "〖x^2〗^3"},
      {L({sup(L("ab"), L("2"))}), "〖ab〗^2"},
      {L({sup(L({delim(std::nullopt, std::nullopt, {L("a")})}), L("2"))}), "〖〖a〗〗^2"},
      {L({sup(L({delim(U'(', U')', {L("a")})}), L("2"))}), "(a)^2"},
      {L({acc(U'\u0302', L("ab"))}), "(ab)\u0302"},
      {L({lim(true, L({delim(U'(', U')', {L("a")})}), L("n"))}), "((a))┴n"},
      // A fraction after letters, digits or a structure stands apart.
      {L({r("x"), frac(L("1"), L("2"))}), "x 1/2"},
      {L({r("2"), frac(L("a"), L("b"))}), "2 a/b"},
      {L({sup(L("x"), L("2")), frac(L("a"), L("b"))}), "x^2 a/b"},
      {L({r("x+"), frac(L("a"), L("b"))}), "x+a/b"},
      {L({frac(L({delim(U'(', U')', {L("a")})}), L("b"))}), "((a))/b"},
      // So does what follows an operand or a number that would read on.
      {L({frac(L("a"), L("b")), r("c")}), "a/b c"},
      {L({frac(L("a"), L("b")), r("+c")}), "a/b+c"},
      {L({frac(L("a"), L("b+c")), r("d")}), "a/(b+c)d"},
      {L({sup(L("x"), L("2")), r("3")}), "x^2 3"},
      {L({sup(L("x"), L("2")), r("y")}), "x^2y"},
  };
  // The tree goes into the message because the text does not identify a row: "√x" is expected by
  // two of them.
  for (const Case& c : cases) EXPECT_EQ(math::to_linear(c.list), c.text) << linear_show(c.list);
}

TEST(LinearWriter, NothingBelowSixtyFourLevels) {
  // The numerator of the fraction at level k is written at level k + 1: the
  // denominators of levels 0 to 63 are there, the run at level 70 is not.
  std::string text = math::to_linear(nested_fracs(70));
  // The letter x occurs only in the innermost run and y only in the denominators, so looking for
  // one and counting the other shows exactly where the writer stopped.
  EXPECT_EQ(text.find('x'), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), 'y'), 64);
  // Ten levels are far from the limit, so the tree is written whole. The innermost numerator is
  // the single character x and stays bare; the other nine numerators are fractions and get
  // parentheses, which makes nine pairs for ten fractions.
  EXPECT_EQ(math::to_linear(nested_fracs(10)), "(((((((((x/y)/y)/y)/y)/y)/y)/y)/y)/y)/y");
}

// Compares parse_linear with trees made by the builders. The rows fix how far an operand reaches:
// "x^ab" raises only a and leaves b as a run, while "e^-x" takes the sign together with the x.
// They also fix what a space does: it ends a known function name, so "sin x" is a function, but it
// vanishes from "foo x", and "sinx" stays plain text. Unfinished input still gives a tree: "(a" is
// a delimiter without an end and "a)b" remains text.
TEST(LinearReader, TypedTextIntoStructures) {
  // The text comes first here, the reverse of the writer's table, because it is the input.
  struct Case {
    const char* text;
    NodeList want;
  } cases[] = {
      {"", {}},
      {"x", L("x")},
      {"ab", L("ab")},
      {"a b", L("ab")},
      {"a/b", L({frac(L("a"), L("b"))})},
      {"(a+b)/c", L({frac(L("a+b"), L("c"))})},
      {"x+a/b", L({r("x+"), frac(L("a"), L("b"))})},
      {"1⁄2", L({frac(L("1"), L("2"), FracKind::Skewed)})},
      {"a/=", L({frac(L("a"), L("="))})},
      {"x^2", L({sup(L("x"), L("2"))})},
      {"x_i^2", L({subsup(L("x"), L("i"), L("2"))})},
      {"x^2_i", L({subsup(L("x"), L("i"), L("2"))})},
      {"x^ab", L({sup(L("x"), L("a")), r("b")})},
      {"e^-x", L({sup(L("e"), L("-x"))})},
      {"_a^b▒x", L({pre(L("x"), L("a"), L("b"))})},
      {"∑_(i=1)^n▒a", L({nary(U'∑', L("i=1"), L("n"), L("a"))})},
      {"∑ a", L({nary(U'∑', {}, {}, {}), r("a")})},
      {"√x", L({root({}, L("x"))})},
      {"√(3&x)", L({root(L("3"), L("x"))})},
      {"∛x", L({root(L("3"), L("x"))})},
      {"sin x", L({func(L({up("sin")}), L("x"))})},
      {"sin\u2061x", L({func(L({up("sin")}), L("x"))})},
      {"foo x", L("foox")},
      {"sinx", L("sinx")},
      {"lim_(x→0)", L({lim(false, L({up("lim")}), L("x→0"))})},
      {"max_x", L({lim(false, L({up("max")}), L("x"))})},
      {"log_2 x", L({func(L({sub(L({up("log")}), L("2"))}), L("x"))})},
      {"(a│b)", L({delim(U'(', U')', {L("a"), L("b")})})},
      {"(a", L({delim(U'(', std::nullopt, {L("a")})})},
      {"├[a)┤", L({delim(U'[', U')', {L("a")})})},
      {"├((a)┤", L({delim(U'(', std::nullopt, {L({delim(U'(', U')', {L("a")})})})})},
      {"|x|", L({delim(U'|', U'|', {L("x")})})},
      {"|", L("|")},
      {"■(a&b@c&d)", L({matrix({{L("a"), L("b")}, {L("c"), L("d")}})})},
      {"█(a&=b@c&=d)", L({eqarr({L("a&=b"), L("c&=d")})})},
      {"E=mc^2#(1)", L({eqarr({L({r("E=m"), sup(L("c"), L("2")), r("#"), delim(U'(', U')', {L("1")})})})})},
      {"⬚/⬚", L({frac({}, {})})},
      {"x̂", L({acc(U'\u0302', L("x"))})},
      {"x┴n", L({lim(true, L("x"), L("n"))})},
      {"⏟(a+b)┬n", L({lim(false, L({mnode::GroupChr{U'⏟', false, L("a+b")}}), L("n"))})},
      {"¯x ▁y", L({bar(true, L("x")), bar(false, L("y"))})},
      {"□x ▭y ⟡z",
       L({mnode::Boxed{L("x")}, mnode::BorderBox{{}, {}, L("y")}, mnode::Phant{false, false, false, false, L("z")}})},
      {"a)b", L("a)b")},
      {"〖x̂〗_1", L({sub(L({acc(U'\u0302', L("x"))}), L("1"))})},
      {"〖a+b〗^2", L({sup(L("a+b"), L("2"))})},
      {"〖x_1〗^2", L({sup(L({sub(L("x"), L("1"))}), L("2"))})},
      {"√〖x^2〗^3", L({root({}, L({sup(L({sup(L("x"), L("2"))}), L("3"))}))})},
      {"〖a〗", L({delim(std::nullopt, std::nullopt, {L("a")})})},
  };
  for (const Case& c : cases) {
    NodeList got = math::parse_linear(c.text);
    // Nodes are compared as trees, so a run that is split or joined differently from the wanted
    // one is a failure even if the characters agree. Both sides are printed as JSON to show such a
    // difference.
    EXPECT_EQ(got, c.want) << c.text << "\n  got:  " << linear_show(got) << "\n  want: " << linear_show(c.want);
  }
}

// Takes the path from tree to text to tree. The trees use root, delim and nary because these set
// the hidden degree, the separator and the hidden limits the way the reader does; with rad({}, x),
// whose degree is empty but not hidden, the tree read back would differ in that flag. Neighbouring
// items such as "x" before a fraction, or two fractions in a row, check that the writer keeps them
// apart and that the reader adds no node for the gap.
TEST(LinearFormat, WrittenStructuresReadBack) {
  // Trees with the fields the reader sets, written and read back.
  NodeList trees[] = {
      L({frac(L("a"), L("b"))}),
      L({frac(L({frac(L("1"), L("2"), FracKind::Skewed)}), L("x+1"))}),
      L({sup(L("x"), L("2"))}),
      L({sub(L("x"), L("i"))}),
      L({subsup(L("x"), L("i"), L("2"))}),
      L({sup(L("x"), L({frac(L("a"), L("b"))}))}),
      L({pre(L("C"), L("n"), L("k"))}),
      L({root({}, L("x+1"))}),
      L({root(L("3"), L("x"))}),
      L({nary(U'∑', L("i=1"), L("n"), L("a"))}),
      L({nary(U'∫', L("0"), L("∞"), L({frac(L("1"), L({sup(L("x"), L("2"))}))}))}),
      L({nary(U'∏', L("k"), {}, L({sub(L("a"), L("k"))}))}),
      L({delim(U'(', U')', {L("a"), L("b")})}),
      L({delim(U'[', U')', {L("0"), L("1")})}),
      L({delim(U'{', U'}', {L("x")})}),
      L({delim(U'|', U'|', {L("x")})}),
      L({r("f"), delim(U'(', U')', {L("x")})}),
      L({matrix({{L("a"), L("b")}, {L("c"), L("d")}})}),
      L({matrix({{L("1"), L("0"), L("0")}, {L("0"), L("1"), L("0")}})}),
      L({eqarr({L("a=b"), L("c=d")})}),
      L({eqarr({L({r("E=mc#"), delim(U'(', U')', {L("1")})})})}),
      L({acc(U'\u0303', L("a"))}),
      L({bar(true, L("x"))}),
      L({func(L({up("sin")}), L("x"))}),
      L({lim(false, L({up("lim")}), L("n→∞"))}),
      L({sub(L("a"), L("ij"))}),
      L({sup(L("e"), L("iπ"))}),
      L({sub(L("x"), L({up("max")}))}),
      L({sup(L("x"), L({delim(U'(', U')', {L("a")})}))}),
      L({sup(L("x"), L({delim(U'[', U']', {L("a")})}))}),
      L({sup(L("x"), L({delim(U'|', U'|', {L("a")})}))}),
      L({sup(L("x"), L({delim(U'(', std::nullopt, {L("a")})}))}),
      L({sub(L({acc(U'\u0302', L("x"))}), L("1"))}),
      L({sup(L({sup(L("x"), L("2"))}), L("3"))}),
      L({sup(L({sub(L("x"), L("1"))}), L("2"))}),
      L({sup(L("ab"), L("2"))}),
      L({sup(L({delim(std::nullopt, std::nullopt, {L("a")})}), L("2"))}),
      L({sup({}, L("2"))}),
      L({acc(U'\u0302', L("ab"))}),
      L({acc(U'\u0302', L({delim(U'(', U')', {L("a")})}))}),
      L({lim(true, L({delim(U'(', U')', {L("a")})}), L("n"))}),
      L({r("x"), frac(L("1"), L("2"))}),
      L({r("2"), frac(L("a"), L("b"))}),
      L({sup(L("x"), L("2")), frac(L("a"), L("b"))}),
      L({frac(L("a"), L("b")), frac(L("c"), L("d"))}),
      L({frac(L({delim(U'(', U')', {L("a")})}), L("b"))}),
      L({root({}, L({delim(std::nullopt, std::nullopt, {L("a")})}))}),
      L({func(L({sup(L({up("sin")}), L("2"))}), L("x"))}),
      L({func(L({sub(L({up("log")}), L("10"))}), L("x"))}),
      L({frac(L("a"), L("b")), r("c")}),
      L({frac(L("a"), L({delim(U'[', U']', {L("b")})})), r("c")}),
      L({sup(L("x"), L("2")), r("3")}),
      L({sub(L("x"), L("1.5")), frac(L("3"), L("4"))}),
      L({root({}, L("x")), r("y")}),
      L({nary(U'∑', {}, {}, L("a")), r("b")}),
      L({func(L({up("sin")}), L("x")), r("y")}),
      L({bar(true, L("x")), r("y")}),
  };
  for (const NodeList& tree : trees) {
    std::string text = math::to_linear(tree);
    NodeList back = math::parse_linear(text);
    EXPECT_EQ(back, tree) << text << "\n  got:  " << linear_show(back) << "\n  want: " << linear_show(tree);
    // Writing the tree that was read must give the same text again. If the comparison above fails,
    // this tells whether the text is at least stable or changes with each pass.
    EXPECT_EQ(math::to_linear(back), text);
  }
}

// Typed text, read, written and read again, gives the same tree.
TEST(LinearFormat, ReadTextWrittenAndReadAgainIsTheSameTree) {
  // Texts as a person may type them, which need not be the writer's own spelling. No wanted trees
  // are given: the test asks only that writing and reading again change nothing.
  const char* texts[] = {
      "a_(ij)", "e^(iπ)", "x_(max)", "x̂_1", "x^2^3", "(x^2)^3", "x 1/2", "2 a/b", "x^2 a/b", "a/b c/d",
      "x^((a))", "〖x̂〗_1", "√(a+b)^2", "(ab)̂", "((a))┴n", "sin^2 x", "log_10 x", "lim┬(x→0)",
      "∑_(i=1)^n▒a_(ij)", "■(a_(ij)&x̂_1@e^(iπ)&x 1/2)", "1/2 x", "x^2 3", "√x y",
  };
  for (const char* text : texts) {
    NodeList first = math::parse_linear(text);
    // This may differ from the typed text. A function is typed as "sin x", for example, but
    // written with U+2061 in place of the space, so the trees are compared and not the strings.
    std::string written = math::to_linear(first);
    NodeList again = math::parse_linear(written);
    EXPECT_EQ(again, first) << text << "\n  written: " << written << "\n  first: " << linear_show(first)
                            << "\n  again: " << linear_show(again);
  }
}

// Covers the three limits of the reader: the length of the text, the nesting depth and the number
// of steps. Reaching one is not an error; the tests expect a tree in each case, with the remainder
// cut off or kept as plain text.
TEST(LinearReader, LimitsGiveTheirResults) {
  // Characters beyond the first 20,000 are ignored.
  EXPECT_EQ(math::parse_linear(repeat("a", 19996) + "+a/b")[1], frac(L("a"), L("b")));
  // With 19,996 letters the text is exactly 20,000 characters and the final b is the last one
  // read. One letter more pushes b out, and the fraction keeps an empty denominator. Index 1 is
  // the fraction because the letters and the plus sign form the run at index 0.
  EXPECT_EQ(math::parse_linear(repeat("a", 19997) + "+a/b")[1], frac(L("a"), {}));
  // The slash is character 20,001, so no fraction is begun and the letters remain a single run.
  NodeList long_text = math::parse_linear(repeat("a", 20000) + "/b");
  // Asserted rather than expected, since the next line indexes the first node.
  ASSERT_EQ(long_text.size(), 1u);
  EXPECT_EQ(long_text[0].as<MRun>()->text.size(), 20000u);

  // Deeper than 64 expressions, the rest of the text is one run, closing
  // parentheses included, and the groups around it stay open.
  NodeList nested = math::parse_linear(repeat("(", 100) + "x" + repeat(")", 100));
  size_t levels = 0;
  // Walks down the tree by pointer, without copying, so nested has to stay alive and unchanged
  // until the last check below.
  const NodeList* at = &nested;
  // Follows lists that hold just one delimiter and stops at the first that holds something else,
  // which should be the run with the rest of the text.
  while (at->size() == 1 && at->front().is<mnode::Delim>()) {
    const auto* d = at->front().as<mnode::Delim>();
    EXPECT_EQ(d->beg, U'(');
    // No group gets an end, because the 100 closing parentheses all belong to the run at the
    // bottom.
    EXPECT_FALSE(d->end.has_value());
    at = &d->elems[0];
    ++levels;
  }
  EXPECT_EQ(levels, 64u);
  ASSERT_EQ(at->size(), 1u);
  // Of the 100 opening parentheses 64 became delimiters, so 36 are left at the front of the run.
  EXPECT_EQ(at->front().as<MRun>()->text, repeat("(", 36) + "x" + repeat(")", 100));

  // Past the step budget the rest of the text is one run. A text of 20,000
  // characters can't take 400,000 steps, so a smaller budget shows it.
  const std::string sum = "a+b/c+d^2+e";
  // A budget larger than the text needs changes nothing against the ordinary entry point.
  EXPECT_EQ(math_linear::parse(sum, 1000), math::parse_linear(sum));
  // With no steps at all the operators are not interpreted and the text comes back whole.
  EXPECT_EQ(math_linear::parse(sum, 0), L(sum));
  // The budget runs out inside the denominator, so the rest of the text, operators included,
  // becomes the denominator's run: "c+d^2+e".
  EXPECT_EQ(math_linear::parse(sum, 5), L({r("a+"), frac(L("b"), L("c+d^2+e"))}));
  // One step more is enough to finish the denominator as c. The fraction closes and the rest
  // follows it as a run of its own.
  EXPECT_EQ(math_linear::parse(sum, 6), L({r("a+"), frac(L("b"), L("c")), r("+d^2+e")}));
  // One of the busiest texts there is takes two steps a character.
  const std::string busy = repeat("⏟┬", 10000);
  // The text has 20,000 characters, so at two steps each it needs 40,000. The next line shows that
  // the figure is not generous: with 39,000 the result already differs.
  EXPECT_EQ(math_linear::parse(busy, 40000), math::parse_linear(busy));
  EXPECT_NE(math_linear::parse(busy, 39000), math::parse_linear(busy));
}

// An operator such as ^ takes the node before it as its base, so a flat chain deepens the tree by
// one level each time although the reader makes no nested call. The inputs combine such chains
// with parentheses, radicals, function names and numbered equations. They all stay under the
// 20,000 character limit, the longest at 18,061 characters, so no character is missing for that
// reason.
TEST(LinearReader, WrappingOperatorsNestNoDeeperThanTheLimit) {
  // These wrap what came before them without the reader nesting; past the
  // limit the operator and its operand stay as text.
  const std::string texts[] = {
      "x" + repeat("^2", 9000),
      "a" + repeat("/b", 9000),
      "x" + repeat("\u0302", 9000),
      "x" + repeat("┬n", 9000),
      "(x)" + repeat("_1^2", 4000),
      "√(" + repeat("x^2", 3000),
      "log" + repeat("_2^3^4", 2000) + " x",
      repeat("(", 60) + "x" + repeat("^2", 9000),
      // A numbered equation goes one level down into an equation array.
      "E=mc^2#" + repeat("\u0302", 900),
      "#" + repeat("(", 100) + "x^2" + repeat(")", 100),
      // Scripts of a function name lie one level deeper inside the function.
      "log" + repeat("_2^3^4", 30) + "_2^√" + repeat("(", 70) + "x^2",
  };
  for (const std::string& text : texts) {
    NodeList tree = math::parse_linear(text);
    // Within what the writer writes (levels 0 to 64).
    EXPECT_LE(math::depth_of(tree), math::MAX_DEPTH + 1) << text.substr(0, 20);
    // Nothing typed is lost: the characters come back in order.
    std::string back = math::to_linear(tree);
    // Relies on the depth check above, since the writer leaves out levels below 64 and digits
    // there would be missing. Counting bytes is enough: in UTF-8 the byte for 2 is never part of a
    // longer character.
    EXPECT_EQ(std::count(back.begin(), back.end(), '2'), std::count(text.begin(), text.end(), '2'))
        << text.substr(0, 20);
  }
  // Well within the limit the structures nest as typed.
  NodeList chain = math::parse_linear("x^2^3");
  // Repeated scripts group to the left: the base of the outer script is x^2 and not x.
  EXPECT_EQ(chain, L({sup(L({sup(L("x"), L("2"))}), L("3"))}));
}

// Calls the reader's building blocks directly, so that a failure here points at the helper and not
// at the parse as a whole.
TEST(LinearReader, HelpersOnTheirOwn) {
  // Relations and arrows are boundaries. An opening parenthesis, the factorial sign, a letter and
  // the script operator are not.
  EXPECT_TRUE(math_linear::is_boundary(U'='));
  EXPECT_TRUE(math_linear::is_boundary(U'→'));
  EXPECT_TRUE(math_linear::is_boundary(U'≤'));
  EXPECT_FALSE(math_linear::is_boundary(U'('));
  EXPECT_FALSE(math_linear::is_boundary(U'!'));
  EXPECT_FALSE(math_linear::is_boundary(U'x'));
  EXPECT_FALSE(math_linear::is_boundary(U'^'));

  // The flag chooses the side, true for a superscript and false for a subscript.
  EXPECT_EQ(math_linear::attach_script(r("x"), true, L("2")), sup(L("x"), L("2")));
  // A script on the other side joins the existing node, so x_i followed by ^2 becomes one SubSup
  // and not a script around a script.
  EXPECT_EQ(math_linear::attach_script(sub(L("x"), L("i")), true, L("2")), subsup(L("x"), L("i"), L("2")));
  // Without a node to attach to, the script is still made, with an empty base.
  EXPECT_EQ(math_linear::attach_script(std::nullopt, false, L("i")), sub({}, L("i")));
  // As a matrix, @ ends a row and & ends a cell, and both are consumed. Rows may differ in length:
  // the second has one cell and is not padded.
  EXPECT_EQ(math_linear::grid(true, L({r("a"), r("&"), r("b"), r("@"), r("c")})),
            matrix({{L("a"), L("b")}, {L("c")}}));
  // As an equation array only @ splits. The & stays in its row as a run, as it does in the rows
  // read from "█(a&=b@c&=d)".
  EXPECT_EQ(math_linear::grid(false, L({r("a"), r("&"), r("b"), r("@"), r("c")})),
            eqarr({L({r("a"), r("&"), r("b")}), L("c")}));
  // Blank runs, placeholder boxes and empty runs are dropped, and neighbouring runs are joined.
  // The b and c in the numerator show that arguments of a structure are cleaned as well.
  EXPECT_EQ(math_linear::clean(L({r("a"), r(" "), r("⬚⬚"), r(""), frac(L({r("b"), r("c")}), {})})),
            L({r("a"), frac(L("bc"), {})}));
  // The function receives an argument list and returns its replacement. Appending a mark shows
  // that both the numerator and the denominator were passed through it.
  MNode mapped = math_linear::map_args(frac(L("a"), L("b")), [](NodeList l) {
    l.push_back(r("!"));
    return l;
  });
  EXPECT_EQ(mapped, frac(L({r("a"), r("!")}), L({r("b"), r("!")})));
}

}  // namespace
}  // namespace brivel::doc
