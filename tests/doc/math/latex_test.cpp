// LaTeX math: the reader's tokens, commands and environments, the writer's
// forms, the round trip between them, and the limits on hostile input.
#include "doc/math/math_latex.h"

#include "math_builders.h"

#include "doc/math/math_symbols.h"
#include "json/codec.h"
#include "unicode/unicode.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace brivel::doc {
namespace {

using namespace mtest;
using math_latex::parse_latex;
using math_latex::to_latex;

// Checks LaTeX in both directions: text parsed into a node tree, a tree written as text, and the
// two chained. Trees are compared as compact JSON, which shows style, script and limit settings
// when a case fails. Most tests are tables of an input and its expected result, with the small
// builders ahead of them making the nodes a case needs. The last test hands the writer's output to
// KaTeX in a separate node process through a temporary file.
std::string latex_show(const NodeList& l) { return json::to_compact(l); }

std::string latex_repeat(std::string_view s, size_t n) {
  std::string out;
  for (size_t k = 0; k < n; ++k) out += s;
  return out;
}

MNode text_run(std::string text) {
  MRun r = MRun::make(std::move(text));
  r.nor = true;
  r.sty = MSty::Plain;
  return r;
}
// An unset style and an explicit italic are different trees even though the writer gives both the
// same LaTeX, so the style is optional here.
MNode latex_styled(std::string text, std::optional<MSty> sty, MScr scr = MScr::Roman) {
  MRun r = MRun::make(std::move(text));
  r.sty = sty;
  r.scr = scr;
  return r;
}
MNode literal(std::string text) {
  MRun r = MRun::make(std::move(text));
  r.lit = true;
  return r;
}
// The brackets are left at the node's defaults. The reader is expected to make such a group when a
// braced argument carries a script, as in \sin{x+y}^2, so that the script covers all of x+y.
MNode plain_delim(NodeList inner) {
  mnode::Delim d;
  d.elems.push_back(std::move(inner));
  return d;
}
// An absent bracket is stored as no value, which is how \left. and the open side of a cases block
// are represented.
MNode wrap(std::optional<char32_t> beg, std::optional<char32_t> end, MNode inner) {
  mnode::Delim d;
  d.beg = beg;
  d.end = end;
  d.elems.push_back(L({std::move(inner)}));
  return d;
}
// No location means the source had neither \limits nor \nolimits; it is not the same as either of
// them.
MNode lim_nary(char32_t chr, NodeList lo, NodeList hi, NodeList e, std::optional<LimLoc> loc = std::nullopt) {
  MNode n = nary(chr, std::move(lo), std::move(hi), std::move(e));
  n.as<mnode::Nary>()->lim_loc = loc;
  return n;
}
// Single-character runs, as the reader leaves them in matrix cells and
// under accents, bars and limits.
NodeList chars(std::string_view text) {
  NodeList out;
  // Splits by byte, so the text must be ASCII; a multibyte character would be torn into invalid
  // runs.
  for (char c : text) out.push_back(r(std::string(1, c)));
  return out;
}

// Broken input still yields a tree: \frac without arguments has two empty slots, a missing \right
// leaves the closing bracket unset, and a stray closing brace is dropped. An unknown command stays
// as text, backslash included, and only its braces go, so \foo{x} reads as \foox. Outside an
// environment a row break disappears while & stays a character.
TEST(LatexReader, CommandsScriptsAndGroups) {
  // How much an operator takes is the subtle part. \sum_{i} x_i + 1 takes the single scripted item
  // x_i and leaves +1 beside the sum, and \sin(x) takes just the opening bracket. Sub- and
  // superscript combine in either order, but a second superscript nests: x^2^3 becomes (x^2)^3.
  // Font commands reach into structures, so \mathbf around a fraction makes both parts bold.
  struct Case {
    const char* tex;
    NodeList nodes;
  } cases[] = {
      {"", {}},
      {"x", L("x")},
      {"ab", L("ab")},
      {"\\frac12", L({frac(L("1"), L("2"))})},
      {"\\frac", L({frac({}, {})})},
      {"x_1^2", L({subsup(L("x"), L("1"), L("2"))})},
      {"x^2_1", L({subsup(L("x"), L("1"), L("2"))})},
      {"x^2^3", L({sup(L({sup(L("x"), L("2"))}), L("3"))})},
      {"^2", L({sup({}, L("2"))})},
      {"\\sum_{i=1}^n i", L({lim_nary(U'∑', L("i=1"), L("n"), L("i"))})},
      {"\\sum\\limits_{i}", L({lim_nary(U'∑', L("i"), {}, {}, LimLoc::UndOvr)})},
      {"\\sum\\nolimits", L({lim_nary(U'∑', {}, {}, {}, LimLoc::SubSup)})},
      {"\\sum", L({lim_nary(U'∑', {}, {}, {})})},
      {"\\sum_{i} x_i + 1", L({lim_nary(U'∑', L("i"), {}, L({sub(L("x"), L("i"))})), r("+1")})},
      {"\\sqrt[3]{x}", L({rad(L("3"), L("x"))})},
      {"\\sqrt{x}", L({rad({}, L("x"), true)})},
      {"\\sqrt[]{x}", L({rad({}, L("x"), true)})},
      {"\\left( x \\middle| y \\right)", L({delim(U'(', U')', {L("x"), L("y")})})},
      {"\\left. x \\right|", L({delim(std::nullopt, U'|', {L("x")})})},
      {"\\left( a \\middle. b \\right)", L({delim(U'(', U')', {L("a"), L("b")})})},
      {"\\left\\langle x\\right\\rangle", L({delim(U'⟨', U'⟩', {L("x")})})},
      {"\\left( x", L({delim(U'(', std::nullopt, {L("x")})})},
      {"\\text{a   b}", L({text_run("a b")})},
      {"\\mathrm{a b}", L({up("ab")})},
      {"\\mathbf{\\frac{a}{b}}", L({frac(L({latex_styled("a", MSty::Bold)}), L({latex_styled("b", MSty::Bold)}))})},
      {"\\mathbb{\\mathit{R}}", L({latex_styled("R", MSty::Italic, MScr::DoubleStruck)})},
      {"\\sin x", L({func(L({up("sin")}), L("x"))})},
      {"\\sin", L({up("sin")})},
      {"\\sin^2 x", L({func(L({sup(L({up("sin")}), L("2"))}), L("x"))})},
      {"\\sin x^2", L({func(L({up("sin")}), L({sup(L("x"), L("2"))}))})},
      {"\\sin(x)", L({func(L({up("sin")}), L("(")), r("x)")})},
      {"\\sin{x+y}^2", L({func(L({up("sin")}), L({sup(L({plain_delim(L("x+y"))}), L("2"))}))})},
      {"\\lim_{x\\to 0} f", L({func(L({lim(false, L({up("lim")}), L({r("x"), r("\u2192"), r("0")}))}), L("f"))})},
      {"\\operatorname{sgn} x", L({func(L({up("sgn")}), L("x"))})},
      {"\\foo{x}", L("\\foox")},
      {"\\#1", L({eqarr({L({literal("#"), r("1")})})})},
      {"a\\\\b", L("ab")},
      {"a&b", L("a&b")},
      {"\\big(", L("(")},
      {"\\big.", {}},
      {"\\alpha", L("\xCE\xB1")},
      {"\\int", L({lim_nary(U'∫', {}, {}, {})})},
      {"\\int\\int f\\,dx", L({lim_nary(U'∫', {}, {}, L({lim_nary(U'∫', {}, {}, L("f\u2009dx"))}))})},
      {"\\binom{n}{k}", L({wrap(U'(', U')', frac(L("n"), L("k"), FracKind::NoBar))})},
      {"\\hat{x}", L({acc(U'\u0302', L("x"))})},
      {"\\overline{ab}", L({bar(true, chars("ab"))})},
      {"\\underbrace{a+b}_{n}", L({lim(false, L({mnode::GroupChr{U'\u23DF', false, chars("a+b")}}), L("n"))})},
      {"\\overset{!}{=}", L({lim(true, L("="), L("!"))})},
      {"\\x}y", L("\\xy")},
      {"x\\", L("x")},
      {"a~b", L("a\u00A0b")},
      {"f'(x)", L("f'(x)")},
  };
  for (const Case& c : cases) EXPECT_EQ(latex_show(parse_latex(c.tex)), latex_show(c.nodes)) << c.tex;
}

// In a matrix & separates cells, whereas in the aligned and cases forms it stays in the row's text
// as an alignment mark. A row break right before \end adds no empty row. A missing \end closes at
// the end of the input, and a stray \end{x} leaves its name behind as text.
TEST(LatexReader, Environments) {
  struct Case {
    const char* tex;
    NodeList nodes;
  } cases[] = {
      {"\\begin{pmatrix}a&b\\\\c&d\\end{pmatrix}", L({wrap(U'(', U')', matrix({{L("a"), L("b")}, {L("c"), L("d")}}))})},
      {"\\begin{pmatrix}a&b\\\\c&d\\\\\\end{pmatrix}",
       L({wrap(U'(', U')', matrix({{L("a"), L("b")}, {L("c"), L("d")}}))})},
      {"\\begin{align*}x&=1\\\\y&=2\\end{align*}", L({eqarr({L("x&=1"), L("y&=2")})})},
      {"\\begin{cases}1&x>0\\\\0&\\text{else}\\end{cases}",
       L({wrap(U'{', std::nullopt, eqarr({L("1&x>0"), L({r("0&"), text_run("else")})}))})},
      {"\\begin{rcases}a\\end{rcases}", L({wrap(std::nullopt, U'}', eqarr({L("a")}))})},
      {"\\begin{vmatrix}a\\end{vmatrix}", L({wrap(U'|', U'|', matrix({{L("a")}}))})},
      {"\\begin{Vmatrix}a\\end{Vmatrix}", L({wrap(U'‖', U'‖', matrix({{L("a")}}))})},
      {"\\begin{matrix}ab\\end{matrix}", L({matrix({{chars("ab")}})})},
      {"\\begin{aligned}a", L({eqarr({L("a")})})},
      {"\\end{x}y", L("xy")},
  };
  for (const Case& c : cases) EXPECT_EQ(latex_show(parse_latex(c.tex)), latex_show(c.nodes)) << c.tex;
}

// A function name's argument is optional: the token after the name that
// ends a group, a cell, a row or a delimiter stays for what it ends.
TEST(LatexReader, FunctionNamesLeaveStoppingTokensAlone) {
  // Had \max in the first case taken the row break as its argument, the two matrix rows would run
  // together. With nothing to take, the name stays a bare upright run, or just the scripted name
  // as in \operatorname{sgn}_{n}, and no function node is made.
  struct Case {
    const char* tex;
    NodeList nodes;
  } cases[] = {
      {"\\begin{pmatrix}a&\\max\\\\b&c\\end{pmatrix}",
       L({wrap(U'(', U')', matrix({{L("a"), L({up("max")})}, {L("b"), L("c")}}))})},
      {"\\left(\\sin\\right)", L({delim(U'(', U')', {L({up("sin")})})})},
      {"\\left(a\\middle|\\ln\\right)", L({delim(U'(', U')', {L("a"), L({up("ln")})})})},
      {"\\begin{matrix}\\sin & x\\end{matrix}", L({matrix({{L({up("sin")}), L("x")}})})},
      {"\\begin{matrix}\\operatorname{sgn}\\\\x\\end{matrix}", L({matrix({{L({up("sgn")})}, {L("x")}})})},
      {"{\\cos}x", L({up("cos"), r("x")})},
      {"\\sqrt{\\lim_{n}}+1", L({rad({}, L({lim(false, L({up("lim")}), L("n"))}), true), r("+1")})},
      // Scripts after any name belong to the name, a sub- and a superscript
      // together.
      {"\\operatorname{sgn}^2 x", L({func(L({sup(L({up("sgn")}), L("2"))}), L("x"))})},
      {"\\log_2^3 x", L({func(L({subsup(L({up("log")}), L("2"), L("3"))}), L("x"))})},
      {"\\operatorname{sgn}_{n}", L({sub(L({up("sgn")}), L("n"))})},
  };
  for (const Case& c : cases) EXPECT_EQ(latex_show(parse_latex(c.tex)), latex_show(c.nodes)) << c.tex;
}

TEST(LatexReader, StaysBoundedOnHostileText) {
  // 31 nested groups are read; a 32nd drops its content and what follows.
  EXPECT_EQ(latex_show(parse_latex("a" + latex_repeat("{", 31) + "x" + latex_repeat("}", 31))), latex_show(L("ax")));
  EXPECT_EQ(latex_show(parse_latex("a" + latex_repeat("{", 32) + "x" + latex_repeat("}", 32) + "b")), latex_show(L("a")));
  // Input length is capped as well: of 20001 characters the last one is dropped.
  EXPECT_EQ(latex_show(parse_latex(latex_repeat("x", 20001))), latex_show(L(latex_repeat("x", 20000))));
  // Chains that nest without groups stay within the model's depth.
  for (std::string tex : {latex_repeat("x^2", 6000), latex_repeat("\\int ", 4000) + "x", latex_repeat("\\sin^2", 3000),
                          latex_repeat("\\sqrt[", 3000), latex_repeat("\\frac{", 5000), latex_repeat("\\left(", 5000),
                          latex_repeat("\\begin{matrix}", 3000), latex_repeat("\\mathbf{", 4000) + "x"}) {
    // Each \int becomes the operand of the one before it, so nesting grows without a single brace
    // and the group limit alone would not stop it. Writing the tree back is done only to show that
    // it completes; its text is not compared.
    NodeList tree = parse_latex(tex);
    EXPECT_LE(math::depth_of(tree), math_latex::MAX_DEPTH) << tex.substr(0, 20);
    (void)to_latex(tree);
  }
}

// A command ending in a letter gets a space only when something follows it in the run, as in
// "\alpha +\beta", where the final \beta has none. Upright "sin" is a known function name and
// becomes \sin, but "Sin" is not and needs \mathrm. An upright digit needs no wrapper. A
// double-struck or script alphabet takes precedence over the weight, so bold double-struck R is
// plain \mathbb{R}.
TEST(LatexWriter, RunsAndEscapes) {
  // Inside \text the escaping differs: underscores and balanced braces are kept, and only a brace
  // without a partner is escaped, because it would end the argument early.
  struct Case {
    NodeList nodes;
    const char* tex;
  } cases[] = {
      {{}, ""},
      {L(""), ""},
      {L(" "), ""},
      {L("a"), "a"},
      {L({latex_styled("a", MSty::Italic)}), "a"},
      {L({up("a")}), "\\mathrm{a}"},
      {L({latex_styled("a", MSty::Bold)}), "\\mathbf{a}"},
      {L({latex_styled("a", MSty::BoldItalic)}), "\\boldsymbol{a}"},
      {L({latex_styled("R", MSty::Bold, MScr::DoubleStruck)}), "\\mathbb{R}"},
      {L({latex_styled("L", std::nullopt, MScr::Script)}), "\\mathcal{L}"},
      {L({up("sin")}), "\\sin"},
      {L({up("sin"), r("x")}), "\\sin x"},
      {L({up("Sin")}), "\\mathrm{Sin}"},
      {L({up("2")}), "2"},
      {L({latex_styled("", MSty::Bold)}), "\\mathbf{}"},
      {L("a_b"), "a\\_b"},
      {L("50%"), "50\\%"},
      {L("{x}"), "\\{x\\}"},
      {L("x^2"), "x^2"},
      {L("a\\b"), "a\\backslash b"},
      {L("a\u2212b"), "a-b"},
      {L("\xCE\xB1+\xCE\xB2"), "\\alpha +\\beta"},
      {L("\u2264"), "\\le"},
      {L("\u221A"), "\u221A"},
      {L("a\u2003b"), "a\\quad b"},
      {L({text_run("a_b {c}")}), "\\text{a_b {c}}"},
      {L({text_run("a}b")}), "\\text{a\\}b}"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_latex(c.nodes), c.tex) << latex_show(c.nodes);
}

// Characters named after structure commands and accents are written as
// themselves, never as a command of that name: "\begin", "\right" or
// "\bar" here would make malformed LaTeX or another structure.
TEST(LatexWriter, StructureAndAccentCharactersStayCharacters) {
  // The character sits between two letters so that a command written in its place, or a space
  // added after one, would show in the comparison. Reading the result must also give back one
  // plain run.
  for (char32_t c : {U'\u3016', U'\u3017', U'\u251C', U'\u2524', U'\u27E1', U'\u23DC', U'\u23DD', U'\u23DE',
                     U'\u23DF', U'\u00A6', U'\u0305', U'\u00AF', U'\u0302', U'\u20D7', U'\u2061', U'\u2B1A'}) {
    std::string text = "a";
    unicode::append_utf8(text, c);
    text += "b";
    std::string tex = to_latex(L(text));
    EXPECT_EQ(tex, text);
    EXPECT_EQ(latex_show(parse_latex(tex)), latex_show(L(text)));
  }
  // As delimiters, too.
  EXPECT_EQ(math_latex::delim_tex(U'\u3016'), "\u3016");
  // The trailing space ends the command name; without it a following "x" would make \langlex. The
  // \| form needs none, since its name is not made of letters.
  EXPECT_EQ(math_latex::delim_tex(U'\u27E8'), "\\langle ");
  EXPECT_EQ(math_latex::delim_tex(std::nullopt), ".");
  EXPECT_EQ(math_latex::delim_tex(U'\u2016'), "\\|");
}

TEST(LatexWriter, Structures) {
  // The integral with limits at the side is written as a bare \int, because that is already
  // LaTeX's placement for integrals. A sum with the same setting needs \nolimits, as display style
  // would stack its limits.
  mnode::Nary integral = std::get<mnode::Nary>(lim_nary(U'∫', L("0"), L("1"), L("x"), LimLoc::SubSup).value);
  mnode::Nary hidden_sub = std::get<mnode::Nary>(lim_nary(U'∑', L("i"), L("n"), L("i")).value);
  // The lower limit keeps its content in the tree; the flag alone must keep it out of the text.
  hidden_sub.sub_hide = true;
  // In equation array rows & is an alignment mark unless its run is literal, and then it is
  // escaped. A styled run is closed and reopened around the mark, so bold "a&" gives
  // \mathbf{a}&\mathbf{}, since an argument cannot span two columns. An array whose only row
  // carries an equation number is written without an environment.
  struct Case {
    NodeList nodes;
    const char* tex;
  } cases[] = {
      {L({frac(L("1"), L("2"))}), "\\frac{1}{2}"},
      {L({frac(L("1"), L("2"), FracKind::NoBar)}), "\\genfrac{}{}{0pt}{}{1}{2}"},
      {L({frac(L("1"), L("2"), FracKind::Skewed)}), "{1}/{2}"},
      {L({sup(L("x"), L("2"))}), "{x}^{2}"},
      {L({subsup(L("x"), L("i"), L("2"))}), "{x}_{i}^{2}"},
      {L({pre(L("X"), L("a"), L("b"))}), "{}_{a}^{b}{X}"},
      {L({rad({}, L("x"))}), "\\sqrt{x}"},
      {L({rad(L("3"), L("x"))}), "\\sqrt[3]{x}"},
      {L({rad(L("3"), L("x"), true)}), "\\sqrt{x}"},
      {L({lim_nary(U'∑', L("i=1"), L("n"), L("i"), LimLoc::UndOvr)}), "\\sum\\limits_{i=1}^{n} {i}"},
      {L({lim_nary(U'∑', L("i=1"), L("n"), L("i"), LimLoc::SubSup)}), "\\sum\\nolimits_{i=1}^{n} {i}"},
      {L({MNode(integral)}), "\\int_{0}^{1} {x}"},
      {L({lim_nary(U'∫', {}, {}, L("x"))}), "\\int {x}"},
      {L({MNode(hidden_sub)}), "\\sum^{n} {i}"},
      {L({delim(U'(', U')', {L("a"), L("b")})}), "\\left(a\\middle|b\\right)"},
      {L({delim(std::nullopt, U'|', {L("x")})}), "\\left.x\\right|"},
      {L({delim(U'{', U'}', {L("x")})}), "\\left\\{x\\right\\}"},
      {L({delim(U'⟨', U'⟩', {L("x")})}), "\\left\\langle x\\right\\rangle"},
      {L({func(L({up("sin")}), L("x"))}), "\\sin {x}"},
      {L({func(L({sup(L({up("sin")}), L("2"))}), L("x"))}), "\\sin^{2}{x}"},
      {L({func(L({sub(L({up("log")}), L("2"))}), L("x"))}), "\\log_{2}{x}"},
      {L({func(L({up("sgn")}), L("x"))}), "\\operatorname{sgn}{x}"},
      {L({func(L({r("f")}), L("x"))}), "\\operatorname{f}{x}"},
      {L({func(L({sub(L({up("sgn")}), L("n"))}), L("x"))}), "\\operatorname{sgn}_{n}{x}"},
      {L({func(L({subsup(L({up("log")}), L("2"), L("3"))}), L("x"))}), "\\log_{2}^{3}{x}"},
      // A name the raw argument would change stays as it is written.
      {L({func(L({up("a b")}), L("x"))}), "\\mathrm{a b}{x}"},
      {L({lim(false, L({up("lim")}), L("n\u2192\u221E"))}), "\\lim _{n\\rightarrow \\infty }"},
      {L({lim(true, L({up("lim")}), L("n"))}), "\\overset{n}{\\lim }"},
      {L({lim(false, L({mnode::GroupChr{U'\u23DF', false, L("a+b")}}), L("n"))}), "\\underbrace{a+b}_{n}"},
      {L({lim(false, L("x"), L("y"))}), "\\underset{y}{x}"},
      {L({acc(U'\u0302', L("x"))}), "\\hat{x}"},
      {L({acc(U'\u20D7', L("x"))}), "\\vec{x}"},
      {L({acc(U'\u030A', L("x"))}), "\\vec{x}"},
      {L({acc(U'\u00AF', L("x"))}), "\\bar{x}"},
      {L({bar(true, L("x"))}), "\\overline{x}"},
      {L({bar(false, L("x"))}), "\\underline{x}"},
      {L({mnode::BorderBox{{true, true, true, true}, {}, L("x")}}), "\\boxed{x}"},
      {L({mnode::Boxed{L("x")}}), "{x}"},
      {L({mnode::Phant{true, true, false, false, L("x")}}), "\\phantom{x}"},
      {L({mnode::GroupChr{U'\u23DE', false, L("x")}}), "\\underbrace{x}"},
      {L({eqarr({L("a&=b"), L("c&=d")})}), "\\begin{aligned}a&=b\\\\c&=d\\end{aligned}"},
      {L({eqarr({L({literal("a&b")}), L("c")})}), "\\begin{aligned}a\\&b\\\\c\\end{aligned}"},
      {L({eqarr({L("&&"), L("c")})}), "\\begin{aligned}&&\\\\c\\end{aligned}"},
      {L({eqarr({L({latex_styled("a&", MSty::Bold)}), L("c")})}), "\\begin{aligned}\\mathbf{a}&\\mathbf{}\\\\c\\end{aligned}"},
      {L({eqarr({})}), "\\begin{aligned}\\end{aligned}"},
      {L({eqarr({L("x=1#(1)")})}), "x=1\\#(1)"},
      {L({matrix({{L("a"), L("b")}, {L("c"), L("d")}})}), "\\begin{matrix}a&b\\\\c&d\\end{matrix}"},
      {L({matrix({{{}}})}), "\\begin{matrix}\\end{matrix}"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_latex(c.nodes), c.tex) << latex_show(c.nodes);
}

TEST(LatexWriter, DepthLimitsEveryArgumentEquationArrayRowsIncluded) {
  // Seventy nested fractions exceed the limit. Levels 0 to 64 are written, which makes 65, and the
  // arguments of the last come out empty, hence the search for \frac{}{}.
  std::string tex = to_latex(nested_fracs(70));
  size_t count = 0;
  for (size_t at = tex.find("\\frac"); at != std::string::npos; at = tex.find("\\frac", at + 1)) ++count;
  EXPECT_EQ(count, 65u);
  EXPECT_NE(tex.find("\\frac{}{}"), std::string::npos);

  // Equation arrays nested in rows, far past any sane depth: written to the
  // limit, then empty rows.
  NodeList arr = L("x");
  // Each pass puts the previous array in the first row of a new one, so the depth grows by one
  // structure per pass.
  for (int k = 0; k < 5000; ++k) {
    NodeList outer;
    outer.push_back(eqarr({std::move(arr), L("y")}));
    arr = std::move(outer);
  }
  std::string deep = to_latex(arr);
  size_t begins = 0;
  for (size_t at = deep.find("\\begin{aligned}"); at != std::string::npos; at = deep.find("\\begin", at + 1)) ++begins;
  // The count matches the one for fractions, so array rows use up depth just as arguments do.
  EXPECT_EQ(begins, 65u);

  // A matrix at depth 65 keeps its shape.
  NodeList m = L({matrix({{L("a"), L("b"), L("c")}, {L("d"), L("e"), L("f")}})});
  // The 64 fractions take the levels above, so the matrix is the last structure written and its
  // cells are already past the limit. The separators must survive, or the column count would
  // change.
  for (int k = 0; k < 64; ++k) m = L({frac(std::move(m), {})});
  EXPECT_NE(to_latex(m).find("\\begin{matrix}&&\\\\&&\\end{matrix}"), std::string::npos);
}

// Real-world formulas: read, written, and read again to the same tree.
const char* const ROUND_TRIPS[] = {
    "x=\\frac{-b\\pm \\sqrt{b^2-4ac}}{2a}",
    "\\sum_{i=1}^{n} i=\\frac{n(n+1)}{2}",
    "\\int_{0}^{\\infty} e^{-x^2}\\,dx=\\frac{\\sqrt{\\pi}}{2}",
    "\\oint_{C} \\vec{F}\\cdot d\\vec{r}",
    "\\prod_{k=1}^{n} k=n!",
    "\\lim_{n\\to \\infty} \\left(1+\\frac{1}{n}\\right)^n=e",
    "\\begin{pmatrix}a&b\\\\c&d\\end{pmatrix}",
    "\\det \\begin{vmatrix}a&b\\\\c&d\\end{vmatrix}=ad-bc",
    "\\begin{bmatrix}1&0&0\\\\0&1&0\\\\0&0&1\\end{bmatrix}",
    "|x|=\\begin{cases}x&x\\geq 0\\\\-x&\\text{otherwise}\\end{cases}",
    "\\begin{aligned}f(x)&=(x+1)^2\\\\&=x^2+2x+1\\end{aligned}",
    "\\hat{x}+\\tilde{y}+\\dot{z}+\\ddot{w}+\\bar{v}+\\vec{u}",
    "\\overline{AB}\\perp \\underline{CD}",
    "\\text{area}=\\pi r^2",
    "\\mathbb{R}^n\\subseteq \\mathcal{L}\\cup \\mathfrak{g}",
    "\\mathbf{F}=m\\mathbf{a}",
    "e^{i\\pi}+1=0",
    "\\sin^2\\theta +\\cos^2\\theta =1",
    "\\log_2 x",
    "\\nabla \\times \\mathbf{B}=\\mu_0\\mathbf{J}",
    "\\alpha ,\\beta ,\\gamma \\in \\Omega",
    "\\underbrace{1+\\dots +1}_{n}",
    "\\overbrace{a+b}^{k}",
    "\\boxed{E=mc^2}",
    "\\sqrt[3]{x^3+y^3}",
    "\\left\\langle \\psi \\middle| \\phi \\right\\rangle",
    "\\left\\lfloor x\\right\\rfloor +\\left\\lceil y\\right\\rceil",
    "a_{ij}^{2}",
    "\\forall \\epsilon >0\\,\\exists \\delta >0",
    "x\\to \\infty ,\\;y\\Rightarrow z",
    "\\phantom{x}y",
    "\\overset{\\text{def}}{=}",
    "\\operatorname{sgn} x",
    "\\operatorname{sgn}^2 x+\\operatorname{argmax}_{x} f",
    "\\log_{2}^{3} x",
    "\\begin{pmatrix}a&\\max\\\\b&c\\end{pmatrix}",
    "\\left(\\sin\\right)",
    "\\begin{matrix}\\sin & x\\end{matrix}",
};

// The written text is not compared with the source, since the writer has its own spelling: x^2
// comes back as {x}^{2}. What must hold is that the trees agree and that a second writing changes
// nothing, so the writer's form is stable after one pass.
TEST(LatexRoundTrip, RealWorldFormulasComeBackAsTheSameTree) {
  for (const char* tex : ROUND_TRIPS) {
    NodeList first = parse_latex(tex);
    std::string written = to_latex(first);
    NodeList again = parse_latex(written);
    EXPECT_EQ(latex_show(again), latex_show(first)) << tex << "\n  written: " << written;
    EXPECT_EQ(to_latex(again), written) << tex;
  }
}

// The single quotes keep a path with spaces together as one shell argument.
std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// The writer's LaTeX for the round-trip table (and a few structures the
// reader does not make) is accepted by KaTeX, run under node. KaTeX is
// installed under the build tree on first use; without node or npm (or
// offline) the test skips.
TEST(LatexRoundTrip, WriterOutputIsAcceptedByKatex) {
  namespace fs = std::filesystem;
  if (std::system("node --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is missing";
  // The link names the running test binary, so the install lands beside it whatever the working
  // directory is. This path exists on Linux.
  fs::path build = fs::read_symlink("/proc/self/exe").parent_path();
  fs::path katex = build / "katex";
  // Two levels above the test data directory is the source root, from which the script paths below
  // are resolved.
  fs::path source = fs::path(BRIVEL_TEST_DATA).parent_path().parent_path();
  if (!fs::exists(katex / "node_modules/katex/package.json")) {
    // The exit status is ignored on purpose: the check that follows looks for the package itself,
    // and its absence leads to a skip and not to a failure.
    std::string install = quoted(source / "scripts/katex-install") + " " + quoted(katex);
    (void)std::system(install.c_str());
  }
  if (!fs::exists(katex / "node_modules/katex/package.json")) {
    GTEST_SKIP() << "the katex package is missing and could not be installed (offline?)";
  }

  std::vector<std::string> texts;
  for (const char* tex : ROUND_TRIPS) texts.push_back(to_latex(parse_latex(tex)));
  for (NodeList nodes : {L({frac(L("1"), L("2"), FracKind::NoBar)}), L({pre(L("X"), L("a"), L("b"))}),
                         L({frac(L("1"), L("2"), FracKind::Skewed)}), L({mnode::Boxed{L("x")}}),
                         L({eqarr({L("x=1#(1)")})}), L({lim(true, L({up("lim")}), L("n"))}),
                         // Structure characters written as themselves (KaTeX takes
                         // these; it has no glyph for some combining marks, U+0305).
                         L(std::string("\u3016\u2524\u00A6a\u0302\u2061\u2003\u2009\u2005\u205F")),
                         L({latex_styled("x", MSty::BoldItalic)}), L({delim(U'\u230A', U'\u230B', {L("x")})})}) {
    texts.push_back(to_latex(nodes));
  }
  // Each entry pairs a command name with the character it stands for, so the script can compare
  // the writer's names with KaTeX's own.
  std::vector<std::array<std::string, 2>> macros;
  // Only the symbol names the writer writes: from "sqrt" on the table holds
  // the linear format's structure characters and accents, written as
  // characters (and \\begin, \\left or \\hat must keep their meaning).
  for (const auto& s : math_symbols::table()) {
    // This depends on the order of the table: a symbol placed after this entry is not checked, and
    // a structure name placed before it would be passed on as a symbol.
    if (s.name == "sqrt") break;
    std::string chr;
    unicode::append_utf8(chr, s.chr);
    macros.push_back({std::string(s.name), chr});
  }
  // The process id keeps test processes running at the same time from overwriting each other's
  // input.
  fs::path input = fs::temp_directory_path() / ("brivel_katex_" + std::to_string(::getpid()) + ".json");
  {
    // The stream lives in its own block so that it is flushed and closed before node opens the
    // file.
    std::ofstream out(input);
    out << "{\"macros\":" << json::to_compact(macros) << ",\"texts\":" << json::to_compact(texts) << "}";
  }
  std::string command =
      "node " + quoted(source / "tests/doc/math/data/katex_check.js") + " " + quoted(katex) + " " + quoted(input) + " 2>&1";
  std::string report;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  // The pipe is read to its end before it is closed, so the script can finish its report without
  // being cut off. Errors are in it too, as the command sends them to the same stream.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) report.append(buffer, n);
  int status = pclose(pipe);
  fs::remove(input);
  // A nonzero status means the script failed or could not run, and the report says which.
  EXPECT_EQ(status, 0) << report;
}

}  // namespace
}  // namespace brivel::doc
