// LaTeX math to linear text and back: the converters of equations, their
// symbol table and their limits.
#include "formats/latex/latex_math.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <string_view>
#include <vector>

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
      // A command as the script goes in a group: some ("\\notin",
      // "\\ldots") are several atoms.
      {"x^\u03B1", "x^{\\alpha}"},
      {"x_\u2026+y^\u2209", "x_{\\ldots}+y^{\\notin}"},
      {"x^\u2115+x_\U0001D431+x^\u00E9+x^\u00F8", "x^{\\mathbb{N}}+x_{\\mathbf{x}}+x^{\\acute{e}}+x^{\\text{\u00F8}}"},
      {"x^\u00A0y", "x^{~}y"},
      {"x^\u2212", "x^-"},
      {"x^\u4E2D+y", "x^{}+y"},
      {"\u2211_\u2592i", "\\sum_{} i"},
      {"f^\u2061x", "f^{} x"},
      // A combining mark as the whole script.
      {"x\u2534\u0302", "x^{\\hat{}}"},
      {"x^\u0303", "x^{\\tilde{}}"},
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

// A combining mark puts its accent over what comes before it: a character,
// a command, a bracket group (whose brackets only delimit the base), a
// fraction or a script with its group; marks stack outward.
TEST(LinearToLatex, AccentsOverTheirBase) {
  const Case cases[] = {
      {"e\u0302", "\\hat{e}"},
      {"\u3016e\u0302\u3017", "{\\hat{e}}"},
      {"a\u0300+a\u0301+a\u0303+a\u0304+a\u0306", "\\grave{a}+\\acute{a}+\\tilde{a}+\\bar{a}+\\breve{a}"},
      {"x\u0307=x\u0308\u2212x\u030C", "\\dot{x}=\\ddot{x}-\\check{x}"},
      {"v\u20D7\u22C5w\u20D7", "\\vec{v}\\cdot \\vec{w}"},
      {"AB\u0305+AB\u20E1+AB\u20D6", "A\\bar{B}+A\\overleftrightarrow{B}+A\\overleftarrow{B}"},
      {"x\u20DB+x\u20DC+x\u0332", "\\dddot{x}+\\ddddot{x}+\\underline{x}"},
      {"\u03B1\u0302x", "\\hat{\\alpha}x"},
      {"\\beta\u0303", "\\tilde{\\beta}"},
      {"(a+b)\u0302", "\\hat{a+b}"},
      {"\u3016ab\u3017\u0303", "\\tilde{ab}"},
      {"((a)(b))\u0304", "\\overline{(a)(b)}"},
      {"(a)/(b)\u0302", "\\hat{\\frac{a}{b}}"},
      {"x^(2n)\u0302", "\\hat{x^{2n}}"},
      // A script's argument stays one group.
      {"x^2\u0302", "x^{\\hat{2}}"},
      {"e\u0302\u0307", "\\dot{\\hat{e}}"},
      // A second mark over a group goes over the first accent whole.
      {"(a+b)\u0302\u0303", "\\tilde{\\hat{a+b}}"},
      {"\u3016ab\u3017\u0303\u0302", "\\hat{\\tilde{ab}}"},
      {"=\u0338", "\\not ="},
      {"\u2208\u0338", "\\not\\in"},
      {"a\u2208\u0338B", "a\\not\\in B"},
      // A mark with nothing before it gets an empty base.
      {"\u0302", "\\hat{}"},
      // A ")" whose "(" went into a group of its own is no base group.
      {"\u3016a(b\u3017c)\u0302", "{a(b}c\\hat{)}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(latex::linear_to_latex_at(c.input, 0), c.expected) << c.input;
    EXPECT_TRUE(latex::math_left_out(c.input).empty()) << c.input;
  }
}

// A precomposed letter is its base under math accents; the bar accents
// (U+0304, U+0305 and the spacing U+00AF and U+203E after a base) are
// "\bar" over one character and "\overline" over more; an overbar or
// underbar before its operand is "\overline" or "\underline" of it. A
// letter whose marks math has no accent for is set as text.
TEST(LinearToLatex, PrecomposedLettersAndBars) {
  const Case cases[] = {
      {"\u00E2+\u1E8B=v\u20D7", "\\hat{a}+\\dot{x}=\\vec{v}"},
      {"\u00E9\u00E8\u00F1\u00FC\u00E5\u010D\u0103", "\\acute{e}\\grave{e}\\tilde{n}\\ddot{u}\\mathring{a}\\check{c}\\breve{a}"},
      // Marks above an "i" or a "j" replace its dot.
      {"\u00EE+\u01F0+\u0131\u0302+\u0237\u0307", "\\hat{\\imath}+\\check{\\jmath}+\\hat{\\imath}+\\dot{\\jmath}"},
      // Several marks, the first innermost (as text when one has no math
      // accent); a Greek base by its command.
      {"\u01D6+\u1E09+\u03AC", "\\bar{\\ddot{u}}+\\text{\\c{\\'{c}}}+\\acute{\\alpha}"},
      {"x^\u00E2", "x^{\\hat{a}}"},
      // No math accent: the letter as text, with accent commands when
      // the T1 fonts lack it.
      {"\u00E7+\u00F8+\u1E93+\u1EA1", "\\text{\u00E7}+\\text{\u00F8}+\\text{\\d{z}}+\\text{\\d{a}}"},
      // The bar accents.
      {"y\u203E+y\u00AF+y\u0305+y\u0304", "\\bar{y}+\\bar{y}+\\bar{y}+\\bar{y}"},
      {"(ab)\u203E+(ab)\u0305+\u3016ab\u3017\u00AF", "\\overline{ab}+\\overline{ab}+\\overline{ab}"},
      {"\\alpha\u203E+x^(2n)\u203E+\U0001D431\u203E", "\\bar{\\alpha}+\\overline{x^{2n}}+\\bar{\\mathbf{x}}"},
      {"\u203E", "\\bar{}"},
      // Overbars and underbars before their operand.
      {"\u00AF(ab)+\u2581(ab)", "\\overline{ab}+\\underline{ab}"},
      {"\u00AFab+c", "\\overline{ab}+c"},
      {"\u00AFx=\u2581\\alpha", "\\overline{x}=\\underline{\\alpha}"},
      {"\u00AF\u3016a+b\u3017", "\\overline{a+b}"},
      {"\u00AF(\u00AF(a)+b)", "\\overline{\\overline{a}+b}"},
      {"x^\u00AF(n)", "x^{\\overline{n}}"},
      {"\u2581", "\\underline{}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(latex::linear_to_latex_at(c.input, 0), c.expected) << c.input;
    EXPECT_TRUE(latex::math_left_out(c.input).empty()) << c.input;
  }
}

// Word (and pandoc, for "\underline") writes an underline as a lower limit
// that is only a low line; a prime after its base is LaTeX's "'", which is
// a superscript prime (on an empty atom after a superscript, which it would
// double); a prime with nothing before it stays "\prime".
TEST(LinearToLatex, UnderlinesAndPrimes) {
  const Case cases[] = {
      {"z\u252C(_)", "\\underline{z}"},
      {"(pq)\u252C(_)+z\u252C_", "\\underline{pq}+\\underline{z}"},
      {"\\alpha\u252C(\u0332)=x", "\\underline{\\alpha}=x"},
      // Any other lower limit is a limit.
      {"lim\u252C(x\u2192_)", "lim_{x\\to_{}}"},
      {"a\u252C(b)", "a_{b}"},
      {"f\u2032(x)+g\u2033(y)+h\u2034", "f'(x)+g''(y)+h'''"},
      {"x\u0307\u2032=y", "\\dot{x}'=y"},
      {"(a+b)\u2032+x_i\u2032", "(a+b)'+x_i'"},
      {"x^2\u2032+x^(n)\u2032+x^\u03B1\u2032", "x^2{}'+x^{n}{}'+x^{\\alpha}{}'"},
      {"\u2032+a=\u2032", "\\prime+a=\\prime"},
      {"x^\u2032", "x^{\\prime}"},
  };
  for (const Case& c : cases) EXPECT_EQ(latex::linear_to_latex_at(c.input, 0), c.expected) << c.input;
}

// The marks of an equation's normal-text runs become those runs' LaTeX, one
// group wherever a part or a script takes one; marks without a run of
// their own are left out.
TEST(LinearToLatex, NormalTextMarks) {
  const std::vector<std::string> normal = {"\\text{ if }", "\\text{\\.{x}}"};
  const Case cases[] = {
      {"a\U00100000\U0010FFFDb", "a\\text{ if }b"},
      {"x^(\U00100001\U0010FFFD)+y_\U00100001\U0010FFFD", "x^{\\text{\\.{x}}}+y_{\\text{\\.{x}}}"},
      {"(\U00100001\U0010FFFD)/(2)", "\\frac{\\text{\\.{x}}}{2}"},
      {"\U00100001\U0010FFFD\u0302", "\\hat{\\text{\\.{x}}}"},
      // A run the list does not hold, an end alone, a mark without its end.
      {"a\U00100002\U0010FFFDb", "ab"},
      {"a\U0010FFFDb\U00100000", "ab"},
      {"a\U00100000b", "ab"},
  };
  for (const Case& c : cases) {
    std::vector<char32_t> left_out;
    EXPECT_EQ(latex::linear_to_latex_at(c.input, 0, &left_out, normal), c.expected) << c.input;
    EXPECT_TRUE(left_out.empty()) << c.input;
  }
}

// Each accent copies its base, so marks stacked by the thousand would cost
// the square of their number: past a budget in proportion to the text the
// rest are left out, and named.
TEST(LinearToLatex, MarksStackedWithoutEndAreLeftOutPastABudget) {
  std::string text = "a";
  for (int k = 0; k < 20'000; ++k) text += "\u0302";
  const std::string latex = latex::linear_to_latex_at(text, 0);
  EXPECT_TRUE(latex.starts_with("\\hat{\\hat{")) << latex.substr(0, 40);
  EXPECT_NE(latex.find("\\hat{\\hat{a}}}"), std::string::npos);
  EXPECT_TRUE(latex.ends_with("}}}"));
  EXPECT_LT(latex.size(), text.size());
  EXPECT_EQ(latex::math_left_out(text), std::vector<char32_t>{U'\u0302'});
}

// Characters without a command of the symbol table: those pdflatex sets
// through another command, the Latin letters of its T1 text fonts and the
// mathematical alphabets are written; the rest is left out and named by
// math_left_out, since one of them would stop the whole file.
TEST(LinearToLatex, CharactersPdflatexCannotSetAsThemselves) {
  const Case written[] = {
      {"\u2212b\u2213c", "-b\\mp c"},
      {"a\u2062b\u2063c\u200B", "abc"},
      {"a\u00A0b\u2009c", "a~b\\,c"},
      {"\u2115\u2286\u211D", "\\mathbb{N}\\subseteq\\mathbb{R}"},
      {"\u2234x\u227Ay", "\\therefore x\\prec y"},
      {"\u00B5m", "\\mu m"},
      {"x\u00B2", "x^{2}"},
      {"\u2B1A^\u2B1A", "{}^{}"},
      {"a\u00A6b", "a\\text{\u00A6}b"},
      {"caf\u00E9+\u00DF+\u0142", "caf\\acute{e}+\\text{\u00DF}+\\text{\u0142}"},
      {"\U0001D431+\U0001D465+\U0001D504+\U0001D7CE+\U0001D49C", "\\mathbf{x}+x+\\mathfrak{A}+\\mathbf{0}+\\mathcal{A}"},
      {"\U0001D552+\U0001D4B6", "a+a"},
      // The limit marks put their group under or over the base.
      {"lim\u252C(h\u2192" "0)\u2061f", "lim_{h\\to0} f"},
      {"X\u2534(n)", "X^{n}"},
      // A bar-less pair in brackets is a binomial.
      {"(n\u00A6k)", "\\binom{n}{k}"},
      {"((a)(b)\u00A6k)", "\\binom{(a)(b)}{k}"},
  };
  for (const Case& c : written) {
    EXPECT_EQ(latex::linear_to_latex_at(c.input, 0), c.expected) << c.input;
    EXPECT_TRUE(latex::math_left_out(c.input).empty()) << c.input;
  }
  const struct {
    std::string_view input;
    std::string_view expected;
    std::vector<char32_t> left_out;
  } dropped[] = {
      {"x\u4E2Dy", "xy", {U'\u4E2D'}},
      {"\u0127+\u017F", "+", {U'\u0127', U'\u017F'}},
      {"x\u0361y\u0361", "xy", {U'\u0361'}},
      {"(\u05D0\u4E2D)/(\u05D0)", "\\frac{}{}", {U'\u05D0', U'\u4E2D'}},
  };
  for (const auto& c : dropped) {
    EXPECT_EQ(latex::linear_to_latex_at(c.input, 0), c.expected) << c.input;
    EXPECT_EQ(latex::math_left_out(c.input), c.left_out) << c.input;
  }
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
