// LaTeX math to linear text and back: the converters of equations, their
// symbol table and their limits.
#include "formats/latex/latex_math.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <string_view>

namespace latex = brivel::formats::latex;

namespace latex_math_test {

struct Case {
  std::string_view input;
  std::string_view expected;
};

TEST(LatexToLinear, Structures) {
  const Case cases[] = {
      {"\\frac{a+b}{2}", "(a+b)/2"},
      {"\\frac12", "1/2"},
      {"\\dfrac{x}{y}", "x/y"},
      {"\\frac{}{}", "()/()"},
      {"x^{10}", "x^10"},
      {"x^{n+1}", "x^(n+1)"},
      {"a_{ij}", "a_(ij)"},
      {"e^{i\\pi}", "e^(i\u03C0)"},
      {"x^\\prime", "x^\u2032"},
      {"x^{ 2 }", "x^2"},
      {"x^", "x^()"},
      {"\\sqrt{x}", "\u221A(x)"},
      {"\\sqrt[3]{x}", "\u221A(3&x)"},
      {"\\sqrt[n+1]{a b}", "\u221A(n+1&a b)"},
      {"\\binom{n}{k}", "(n\u00A6k)"},
      {"\\sum_{i=1}^{n} i", "\u2211_(i=1)^n i"},
      {"\\lim_{x\\to 0}", "lim _(x\u2192 0)"},
      {"\\sin x", "sin x"},
      {"\\left( x \\right)", "( x )"},
      {"\\left. x \\right|", "x |"},
      {"\\bar{x}", "x\u00AF"},
      {"\\overline{ab}", "(ab)\u00AF"},
      {"\\hat{ab}", "ab\u0302"},
      {"\\vec{v}+\\dot{x}+\\ddot{y}+\\tilde{n}", "v\u20D7+x\u0307+y\u0308+n\u0303"},
      {"\\text{if } x", "if x"},
      {"\\mathbb{R}", "R"},
      {"\\displaystyle x", "x"},
      {"\\displaystyle{x}", "x"},
      {"\\label{eq:1} y", "y"},
      {"\\begin{array}[t]{cc} a & b \\end{array}", "cc a b"},
      {"a & b \\\\ c & d", "a b c d"},
      {"a\\,b\\quad c~d", "a b c d"},
      {"\\alpha\\beta", "\u03B1\u03B2"},
      {"\\foo x", "\\foo x"},
      {"\\{ \\} \\% \\_ \\#", "{ } % _ #"},
      {"% comment\nx", "x"},
      {"x % no newline", "x"},
      {"a } b", "a"},
      {"{a} b", "a b"},
      {"[a]", "[a]"},
      {"\\", ""},
      {"  \t x \n\n y  ", "x y"},
  };
  for (const Case& c : cases) EXPECT_EQ(latex::latex_to_linear(c.input), c.expected) << c.input;
}

TEST(LatexToLinear, SymbolNames) {
  const Case cases[] = {
      {"\\cdot", "\u22C5"},    {"\\circ", "\u2218"},   {"\\le", "\u2264"},      {"\\leq", "\u2264"},
      {"\\ne", "\u2260"},      {"\\implies", "\u21D2"}, {"\\lbrace", "{"},      {"\\rbrace", "}"},
      {"\\mid", "|"},          {"\\Vert", "\u2016"},   {"\\degree", "\u00B0"}, {"\\epsilon", "\u03F5"},
      {"\\varepsilon", "\u03B5"}, {"\\infty", "\u221E"}, {"\\Pr", "Pr"},       {"\\arcsin", "arcsin"},
  };
  for (const Case& c : cases) EXPECT_EQ(latex::latex_to_linear(c.input), c.expected) << c.input;
}

TEST(LatexToLinear, TablesKeepTheirOrder) {
  EXPECT_EQ(latex::MATH_SYMBOLS.front().name, "alpha");
  EXPECT_EQ(latex::MATH_SYMBOLS[44].name, "cdot");
  EXPECT_EQ(latex::MATH_SYMBOLS[45].ch, U'\u00B7');
  EXPECT_EQ(latex::MATH_SYMBOLS.back().name, "circ");
  EXPECT_EQ(latex::MATH_SYMBOLS.back().ch, U'\u00B0');
  EXPECT_EQ(latex::MATH_FUNCTIONS.front(), "sin");
  EXPECT_EQ(latex::MATH_FUNCTIONS.back(), "hom");
  // A name met twice is read with its first row.
  EXPECT_EQ(latex::math_symbol("cdot"), U'\u22C5');
  EXPECT_EQ(latex::math_symbol("circ"), U'\u2218');
  EXPECT_EQ(latex::math_symbol("nosuch"), std::nullopt);
}

TEST(LatexToLinear, Tokens) {
  using K = latex::MTok::Kind;
  const std::vector<latex::MTok> toks = latex::math_tokens("\\\\\\,\\alpha2{[]}\u00A0\u03C0%x");
  const std::vector<latex::MTok> expected = {{K::Cmd, "\\"}, {K::Cmd, ","},  {K::Cmd, "alpha"},
                                             {K::Char, "2"},  {K::Open, ""},  {K::LBracket, ""},
                                             {K::RBracket, ""}, {K::Close, ""}, {K::Char, " "},
                                             {K::Char, "\u03C0"}};
  EXPECT_EQ(toks, expected);
}

TEST(LatexToLinear, WrapPart) {
  const Case cases[] = {{"x", "x"}, {" 12 ", "12"}, {"\u03B1", "\u03B1"}, {"ab", "(ab)"}, {"1.5", "(1.5)"},
                        {"", "()"}, {"  ", "()"}};
  for (const Case& c : cases) EXPECT_EQ(latex::wrap_part(c.input), c.expected) << c.input;
}

// Groups past the depth limit are not entered and commands there are
// dropped, so hostile nesting neither recurses without end nor fails.
TEST(LatexToLinear, DeepNesting) {
  std::string deep;
  for (int k = 0; k < 40; ++k) deep += "{";
  deep += "\\alpha x";
  for (int k = 0; k < 40; ++k) deep += "}";
  EXPECT_EQ(latex::latex_to_linear(deep), "x");

  // Fractions 50 deep: the 32 outer ones are read, the inner commands dropped.
  std::string fractions = "x";
  for (int k = 0; k < 50; ++k) fractions = "\\frac{" + fractions + "}{2}";
  const std::string linear = latex::latex_to_linear(fractions);
  EXPECT_EQ(std::count(linear.begin(), linear.end(), '/'), 32);
  EXPECT_EQ(linear.find("frac"), std::string::npos);

  const std::string braces(100000, '{');
  EXPECT_EQ(latex::latex_to_linear(braces), "");
}

TEST(LinearToLatex, Constructs) {
  const Case cases[] = {
      {"(a+b)/(d)", "\\frac{a+b}{d}"},
      {"((1)/(2))/(3)", "\\frac{\\frac{1}{2}}{3}"},
      {"( a )/( b )", "\\frac{a}{b}"},
      {"(a)/b", "(a)/b"},
      {"a/b", "a/b"},
      {"(a) / (b)", "(a) / (b)"},
      {"x^(2)", "x^{2}"},
      {"x_(i)^(2)", "x_{i}^{2}"},
      {"x^(2n)", "x^{2n}"},
      {"e^x", "e^x"},
      {"x^ (2)", "x^ (2)"},
      {"\u221A(x)", "\\sqrt{x}"},
      {"\u221A(3&x)", "\\sqrt[3]{x}"},
      {"\u221Ax", "\\surd x"},
      {"\\alpha+\\sin x", "\\alpha+\\sin x"},
      {"\\left(x\\right)", "\\left(x\\right)"},
      {"\\foo", "\\backslash foo"},
      {"\\", "\\backslash"},
      {"\\1", "\\backslash 1"},
      {"a\u2264b", "a\\leq b"},
      {"\u03B1", "\\alpha"},
      {"\u03B1x", "\\alpha x"},
      {"\u03B12", "\\alpha2"},
      {"50%", "50\\%"},
      {"a#b$c&d", "a\\#b\\$c\\&d"},
      {"{x}", "\\{x\\}"},
      {"a~b", "a\\sim b"},
      {"(a", "(a"},
      {"a)", "a)"},
      {"  a + b  ", "a + b"},
      {"a\u0001b\u007F", "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(latex::linear_to_latex_at(c.input, 0), c.expected) << c.input;
}

TEST(LinearToLatex, ReverseSymbolLookupTakesTheFirstRow) {
  const Case cases[] = {
      {"\u00B7", "\\cdot"},       {"\u22C5", "\\cdot"},  {"\u00B0", "\\circ"}, {"\u2218", "\\circ"},
      {"\u03F5", "\\epsilon"},    {"\u03B5", "\\varepsilon"}, {"\u2192", "\\to"}, {"\u2264", "\\leq"},
  };
  for (const Case& c : cases) EXPECT_EQ(latex::linear_to_latex_at(c.input, 0), c.expected) << c.input;
}

// Script marks that would stop LaTeX ("x^" at the end, "^^" in a row) get
// an empty group, and a second mark an empty atom to carry it; a prime
// as the script goes in braces.
TEST(LinearToLatex, ScriptsThatWouldStopLatex) {
  const Case cases[] = {
      {"x^", "x^{}"},
      {"x_", "x_{}"},
      {"x^  ", "x^{}"},
      {"x^^", "x^{}{}^{}"},
      {"x^^y", "x^{}{}^y"},
      {"x_^y", "x_{}{}^y"},
      {"(x^)/(2)", "\\frac{x^{}}{2}"},
      {"x^()", "x^{}"},
      {"x^'", "x^{'}"},
      {"f'(x)", "f'(x)"},
  };
  for (const Case& c : cases) EXPECT_EQ(latex::linear_to_latex_at(c.input, 0), c.expected) << c.input;
}

// The linear format's invisible marks would stop LaTeX: the n-ary body
// mark and the function application become spaces, the invisible brackets
// braces when matched and nothing when not.
TEST(LinearToLatex, InvisibleMarks) {
  const Case cases[] = {
      {"\u2211_(i=1)^n\u2592i", "\\sum_{i=1}^n i"},
      {"sin\u2061x", "sin x"},
      {"\u3016x+1\u3017^2", "{x+1}^2"},
      {"\u3016\u3016a\u3017\u3017", "{{a}}"},
      {"\u3016a", "a"},
      {"a\u3017b", "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(latex::linear_to_latex_at(c.input, 0), c.expected) << c.input;
}

TEST(LinearToLatex, Closers) {
  const auto found = latex::closers(U"(a(b))(", U'(', U')');
  ASSERT_EQ(found.size(), 7u);
  EXPECT_EQ(found[0], 5u);
  EXPECT_EQ(found[2], 4u);
  EXPECT_EQ(found[6], std::nullopt);
  EXPECT_EQ(found[1], std::nullopt);
  EXPECT_EQ(latex::closers(U"))", U'(', U')'), (std::vector<std::optional<size_t>>{std::nullopt, std::nullopt}));
}

TEST(LinearToLatex, EscapeMathText) {
  EXPECT_EQ(latex::escape_math_text("a#$%&\\{}b^^^c\u0007"), "ab^c");
}

// Past 32 levels the innermost parts are escaped as text: no backslash or
// brace of theirs survives, and the recursion stops.
TEST(LinearToLatex, NestingPast32Levels) {
  std::string text = "\\alpha{x}";
  for (int k = 0; k < 40; ++k) text = "(" + text + ")/(2)";
  const std::string latex = latex::linear_to_latex_at(text, 0);
  EXPECT_EQ(latex.find("\\alpha"), std::string::npos);
  EXPECT_NE(latex.find("alphax"), std::string::npos);
  size_t fracs = 0;
  for (size_t at = latex.find("\\frac"); at != std::string::npos; at = latex.find("\\frac", at + 1)) ++fracs;
  EXPECT_EQ(fracs, 33u);
}

// What the reader makes of LaTeX, the writer turns back into LaTeX that
// means the same.
TEST(LinearToLatex, RoundTrip) {
  const Case cases[] = {
      {"\\frac{a+b}{c+d}", "\\frac{a+b}{c+d}"},
      {"x^{n+1}", "x^{n+1}"},
      {"\\sqrt[3]{x+1}", "\\sqrt[3]{x+1}"},
      {"\\alpha \\le \\beta", "\\alpha \\leq \\beta"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(latex::linear_to_latex_at(latex::latex_to_linear(c.input), 0), c.expected) << c.input;
  }
}

}  // namespace latex_math_test
