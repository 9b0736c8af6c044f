// The Office Math reader: every structure with its defaults, runs and their
// formatting, wrappers, limits and depth, the math settings, and equations
// in a paragraph as the story reader places them.

#include "doc/math/math.h"
#include "doc/math/math_builders.h"
#include "doc/math/math_linear.h"
#include "doc/math/math_latex.h"
#include "docx/read/math.h"
#include "json/codec.h"
#include "read_support.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace brivel::docx::read {
namespace {

using namespace doc::mtest;
using doc::MNode;
using doc::NodeList;

// Wraps a fragment in one m:oMath and runs it straight through the equation reader, without a
// package or story around it. The justification handed over is the reader's input, not something
// taken from the XML, so the tests built on this helper look at the nodes.
doc::Math read_eq(std::string_view inner) {
  const El el = test::wml("<m:oMath>" + std::string(inner) + "</m:oMath>");
  return math::read_omath(el, doc::MathJc::CenterGroup);
}

// Trees are compared as compact JSON so that a mismatch prints both sides in readable form. A
// difference that the codec does not write out would not show in these comparisons.
std::string js(const NodeList& list) { return json::to_compact(list); }

// Starts from the run that make() builds and lets the callback alter single fields. An expected
// run therefore carries make()'s defaults everywhere else, and a case names just what its XML
// changes.
MNode styled(std::string text, auto&& change) {
  doc::MRun run = doc::MRun::make(std::move(text));
  change(run);
  return run;
}

// Each case pairs a fragment with the node list it must give. Child elements are found by name,
// not by place: m:sSubSup gives the same tree with its superscript written first, and the stray
// m:sub inside m:sSup is dropped. A missing argument, such as a fraction without m:den, becomes an
// empty list, and the unknown fraction type "bogus" falls back to the default kind.
TEST(ReadMath, StructuresAndTheirDefaults) {
  struct Case {
    std::string xml;
    NodeList want;
  };
  // Expected for an m:d without properties. The three characters are spelled out here so that the
  // case pins the reader's own defaults.
  doc::mnode::Delim plain_delim;
  plain_delim.beg = U'(';
  plain_delim.end = U')';
  plain_delim.sep = U'|';
  plain_delim.elems = {L("a"), L("b")};
  doc::mnode::Delim bare_delim = plain_delim;
  // No character is a different state from the default one. An m:begChr with an empty value and an
  // m:sepChr without a value both clear the character, while leaving the element out gives "(" and
  // "|".
  bare_delim.beg.reset();
  bare_delim.sep.reset();
  bare_delim.end = U']';
  bare_delim.grow = false;
  bare_delim.shp_match = true;
  bare_delim.elems = {L("a")};
  doc::mnode::Delim empty_delim = plain_delim;
  // An m:d without any m:e still gets one element, an empty one. Code that takes elems[0], as the
  // depth test below does, relies on this.
  empty_delim.elems = {NodeList{}};
  // Also expected when m:chr has an empty value and m:limLoc an unknown one. For an n-ary operator
  // an empty character means the integral sign again, unlike the empty delimiter character above.
  doc::mnode::Nary bare_nary;
  bare_nary.chr = U'\u222B';
  bare_nary.e = L("x");
  // The flags cover the spellings of on and off: m:grow without a value and m:subHide "on" set
  // theirs, while m:supHide "0" leaves its flag as it is in bare_nary.
  doc::mnode::Nary sum = bare_nary;
  sum.chr = U'\u2211';
  sum.lim_loc = doc::LimLoc::UndOvr;
  sum.grow = true;
  sum.sub_hide = true;
  sum.sub = L("i");
  doc::mnode::BorderBox box;
  // The two set entries stand for m:hideTop, which has no value, and m:hideRight "1"; m:hideBot
  // "false" must leave its entry clear. In the next array the second place belongs to m:strikeV.
  box.hide = {true, false, false, true};
  box.strike = {false, true, false, false};
  box.e = L("x");
  doc::mnode::Phant phant;
  phant.e = L("x");
  doc::mnode::Phant hidden = phant;
  // Written as " FALSE " in the XML: case and surrounding blanks do not matter for a math on/off
  // value. An unreadable value taken as "on" would leave the content showing.
  hidden.show = false;
  // m:zeroWid without a value and m:zeroDesc "true" count as on. The case also has m:zeroAsc
  // "False", which must not set its flag, so that one stays out of this line.
  hidden.zero_wid = hidden.zero_desc = true;
  doc::mnode::Matrix m;
  // The last cell is an empty m:e. It is kept as an empty list, so the second row still has two
  // cells and the columns stay aligned.
  m.rows = {{L("a"), L("b")}, {L("c"), NodeList{}}};

  const std::vector<Case> cases = {
      {"<m:f><m:num><m:r><m:t>a</m:t></m:r></m:num><m:den><m:r><m:t>b</m:t></m:r></m:den></m:f>",
       {frac(L("a"), L("b"))}},
      {R"(<m:f><m:fPr><m:type m:val="skw"/></m:fPr><m:num/></m:f>)", {frac({}, {}, doc::FracKind::Skewed)}},
      {R"(<m:f><m:fPr><m:type m:val="lin"/></m:fPr></m:f>)", {frac({}, {}, doc::FracKind::Linear)}},
      {R"(<m:f><m:fPr><m:type m:val="noBar"/></m:fPr></m:f>)", {frac({}, {}, doc::FracKind::NoBar)}},
      {R"(<m:f><m:fPr><m:type m:val="bogus"/></m:fPr></m:f>)", {frac({}, {})}},
      {"<m:sSup><m:e><m:r><m:t>x</m:t></m:r></m:e><m:sub><m:r><m:t>no</m:t></m:r></m:sub>"
       "<m:sup><m:r><m:t>2</m:t></m:r></m:sup></m:sSup>",
       {sup(L("x"), L("2"))}},
      {"<m:sSub><m:e><m:r><m:t>x</m:t></m:r></m:e><m:sub><m:r><m:t>i</m:t></m:r></m:sub></m:sSub>",
       {sub(L("x"), L("i"))}},
      {"<m:sSubSup><m:sup><m:r><m:t>2</m:t></m:r></m:sup><m:sub><m:r><m:t>i</m:t></m:r></m:sub>"
       "<m:e><m:r><m:t>x</m:t></m:r></m:e></m:sSubSup>",
       {subsup(L("x"), L("i"), L("2"))}},
      {"<m:sPre><m:sub><m:r><m:t>i</m:t></m:r></m:sub><m:sup><m:r><m:t>2</m:t></m:r></m:sup>"
       "<m:e><m:r><m:t>x</m:t></m:r></m:e></m:sPre>",
       {pre(L("x"), L("i"), L("2"))}},
      {R"(<m:rad><m:radPr><m:degHide/></m:radPr><m:deg/><m:e><m:r><m:t>x</m:t></m:r></m:e></m:rad>)",
       {rad({}, L("x"), true)}},
      {R"(<m:rad><m:deg><m:r><m:t>3</m:t></m:r></m:deg><m:e><m:r><m:t>x</m:t></m:r></m:e></m:rad>)",
       {rad(L("3"), L("x"))}},
      // Without its properties an n-ary operator is an integral with no flags.
      {"<m:nary><m:e><m:r><m:t>x</m:t></m:r></m:e></m:nary>", {bare_nary}},
      {R"(<m:nary><m:naryPr><m:chr m:val="∑"/><m:limLoc m:val="undOvr"/><m:grow/><m:subHide m:val="on"/>)"
       R"(<m:supHide m:val="0"/></m:naryPr><m:sub><m:r><m:t>i</m:t></m:r></m:sub><m:e><m:r><m:t>x</m:t></m:r></m:e></m:nary>)",
       {sum}},
      {R"(<m:nary><m:naryPr><m:chr m:val=""/><m:limLoc m:val="x"/></m:naryPr><m:e><m:r><m:t>x</m:t></m:r></m:e></m:nary>)",
       {bare_nary}},
      // Delimiters: "(", "|", ")", grow, no shape match when nothing is said.
      {"<m:d><m:e><m:r><m:t>a</m:t></m:r></m:e><m:e><m:r><m:t>b</m:t></m:r></m:e></m:d>", {plain_delim}},
      {R"(<m:d><m:dPr><m:begChr m:val=""/><m:sepChr/><m:endChr m:val="]"/><m:grow m:val="off"/>)"
       R"(<m:shp m:val="match"/></m:dPr><m:e><m:r><m:t>a</m:t></m:r></m:e></m:d>)",
       {bare_delim}},
      {"<m:d/>", {empty_delim}},
      {"<m:func><m:fName><m:r><m:t>sin</m:t></m:r></m:fName><m:e><m:r><m:t>x</m:t></m:r></m:e></m:func>",
       {func(L("sin"), L("x"))}},
      {"<m:limLow><m:e><m:r><m:t>lim</m:t></m:r></m:e><m:lim><m:r><m:t>n</m:t></m:r></m:lim></m:limLow>",
       {lim(false, L("lim"), L("n"))}},
      {"<m:limUpp><m:e><m:r><m:t>x</m:t></m:r></m:e><m:lim><m:r><m:t>n</m:t></m:r></m:lim></m:limUpp>",
       {lim(true, L("x"), L("n"))}},
      {"<m:acc><m:e><m:r><m:t>x</m:t></m:r></m:e></m:acc>", {acc(U'\u0302', L("x"))}},
      {R"(<m:acc><m:accPr><m:chr m:val="̃"/></m:accPr><m:e><m:r><m:t>x</m:t></m:r></m:e></m:acc>)",
       {acc(U'\u0303', L("x"))}},
      {R"(<m:bar><m:barPr><m:pos m:val="top"/></m:barPr><m:e><m:r><m:t>x</m:t></m:r></m:e></m:bar>)",
       {bar(true, L("x"))}},
      {"<m:bar><m:e><m:r><m:t>x</m:t></m:r></m:e></m:bar>", {bar(false, L("x"))}},
      {R"(<m:borderBox><m:borderBoxPr><m:hideTop/><m:hideRight m:val="1"/><m:hideBot m:val="false"/>)"
       R"(<m:strikeV/></m:borderBoxPr><m:e><m:r><m:t>x</m:t></m:r></m:e></m:borderBox>)",
       {box}},
      {"<m:box><m:e><m:r><m:t>x</m:t></m:r></m:e></m:box>", {doc::mnode::Boxed{L("x")}}},
      {"<m:groupChr><m:e><m:r><m:t>x</m:t></m:r></m:e></m:groupChr>",
       {doc::mnode::GroupChr{U'\u23DF', false, L("x")}}},
      {R"(<m:groupChr><m:groupChrPr><m:chr m:val="⏞"/><m:pos m:val="top"/><m:vertJc m:val="bot"/></m:groupChrPr>)"
       R"(<m:e><m:r><m:t>x</m:t></m:r></m:e></m:groupChr>)",
       {doc::mnode::GroupChr{U'\u23DE', true, L("x")}}},
      {R"(<m:eqArr><m:eqArrPr><m:maxDist m:val="1"/></m:eqArrPr><m:e><m:r><m:t>a</m:t></m:r></m:e><m:e/></m:eqArr>)",
       {eqarr({L("a"), {}})}},
      {"<m:m><m:mr><m:e><m:r><m:t>a</m:t></m:r></m:e><m:e><m:r><m:t>b</m:t></m:r></m:e></m:mr>"
       "<m:mr><m:e><m:r><m:t>c</m:t></m:r></m:e><m:e/></m:mr></m:m>",
       {m}},
      // A phantom shows its content unless it says otherwise.
      {"<m:phant><m:e><m:r><m:t>x</m:t></m:r></m:e></m:phant>", {phant}},
      {R"(<m:phant><m:phantPr><m:show m:val=" FALSE "/><m:zeroWid/><m:zeroAsc m:val="False"/><m:zeroDesc m:val="true"/>)"
       R"(</m:phantPr><m:e><m:r><m:t>x</m:t></m:r></m:e></m:phant>)",
       {hidden}},
  };
  // Just the nodes are compared; the XML is printed with a mismatch because the cases have no
  // names.
  for (const Case& c : cases) EXPECT_EQ(js(read_eq(c.xml).nodes), js(c.want)) << c.xml;
}

// Covers how the text of a run is gathered and how m:rPr and w:rPr together give its formatting.
// Unknown values for m:sty or m:scr leave the defaults, and where both property elements speak
// about the style, w:b and w:i have the last word: "p" with w:i on ends as Italic.
TEST(ReadMath, RunsTextAndFormatting) {
  struct Case {
    std::string xml;
    NodeList want;
  };
  // Sizes outside the range are dropped here, not clamped: w:sz "3277" is 1638.5 points, just over
  // the limit, and leaves the run unsized, while "2" is 1 point and kept. Alignment differs: "300"
  // is clamped to 255. For a w:r the w:ascii font goes before w:hAnsi, which serves when it stands
  // alone.
  const std::vector<Case> cases = {
      // Text of m:t and w:t, a tab for w:tab; empty runs add nothing.
      {"<m:r><m:t>a</m:t><w:tab/><w:t>b</w:t><w:br/></m:r>", {r("a\tb")}},
      {"<m:r><w:tab/></m:r>", {r("\t")}},
      {"<m:r><m:t></m:t></m:r><m:r/>", {}},
      // Neighbouring runs alike are joined.
      {"<m:r><m:t>a</m:t></m:r><m:r><m:t>b</m:t></m:r>", {r("ab")}},
      {R"(<m:r><m:rPr><m:sty m:val="bi"/><m:scr m:val="double-struck"/><m:nor/><m:lit m:val="0"/></m:rPr><m:t>R</m:t></m:r>)",
       {styled("R", [](doc::MRun& x) { x.sty = doc::MSty::BoldItalic; x.scr = doc::MScr::DoubleStruck; x.nor = true; })}},
      {R"(<m:r><m:rPr><m:sty m:val="x"/><m:scr m:val="gothic"/><m:lit/></m:rPr><m:t>R</m:t></m:r>)",
       {styled("R", [](doc::MRun& x) { x.lit = true; })}},
      {R"(<m:r><m:rPr><m:sty m:val="p"/></m:rPr><m:t>+</m:t></m:r>)", {up("+")}},
      // Alignment at a break: limited to 255; a sign alone, a letter or too
      // large a number gives 0.
      {R"(<m:r><m:rPr><m:brk m:alnAt="300"/></m:rPr><m:t>a</m:t></m:r>)",
       {styled("a", [](doc::MRun& x) { x.brk = 255; })}},
      {R"(<m:r><m:rPr><m:brk m:alnAt="+7"/></m:rPr><m:t>a</m:t></m:r>)",
       {styled("a", [](doc::MRun& x) { x.brk = 7; })}},
      {R"(<m:r><m:rPr><m:brk m:alnAt="x"/></m:rPr><m:t>a</m:t></m:r>)",
       {styled("a", [](doc::MRun& x) { x.brk = 0; })}},
      {R"(<m:r><m:rPr><m:brk m:alnAt="+"/></m:rPr><m:t>a</m:t></m:r>)",
       {styled("a", [](doc::MRun& x) { x.brk = 0; })}},
      {R"(<m:r><m:rPr><m:brk m:alnAt="99999999999"/></m:rPr><m:t>a</m:t></m:r>)",
       {styled("a", [](doc::MRun& x) { x.brk = 0; })}},
      {R"(<m:r><m:rPr><m:brk/></m:rPr><m:t>a</m:t></m:r>)", {styled("a", [](doc::MRun& x) { x.brk = 0; })}},
      // Size in half points within 1 ... 1638 points; colour; a math run's
      // fonts are its math font and not kept.
      {R"(<m:r><w:rPr><w:rFonts w:ascii="Cambria Math"/><w:sz w:val="25"/><w:color w:val="ff0000"/></w:rPr><m:t>a</m:t></m:r>)",
       {styled("a", [](doc::MRun& x) { x.size = 12.5f; x.color = doc::Rgb{255, 0, 0}; })}},
      {R"(<m:r><w:rPr><w:sz w:val="0"/><w:color w:val="auto"/></w:rPr><m:t>a</m:t></m:r>)", {r("a")}},
      {R"(<m:r><w:rPr><w:sz w:val="3277"/></w:rPr><m:t>a</m:t></m:r>)", {r("a")}},
      {R"(<m:r><w:rPr><w:sz w:val="2"/></w:rPr><m:t>a</m:t></m:r>)", {styled("a", [](doc::MRun& x) { x.size = 1.0f; })}},
      // w:b and w:i set the style; off values leave it.
      {R"(<m:r><w:rPr><w:b/><w:i/></w:rPr><m:t>a</m:t></m:r>)",
       {styled("a", [](doc::MRun& x) { x.sty = doc::MSty::BoldItalic; })}},
      {R"(<m:r><m:rPr><m:sty m:val="p"/></m:rPr><w:rPr><w:b w:val="0"/><w:i/></w:rPr><m:t>a</m:t></m:r>)",
       {styled("a", [](doc::MRun& x) { x.sty = doc::MSty::Italic; })}},
      {R"(<m:r><m:rPr><m:sty m:val="p"/></m:rPr><w:rPr><w:b w:val="false"/></w:rPr><m:t>a</m:t></m:r>)", {up("a")}},
      // A WordprocessingML run is normal text, upright, with its font.
      {R"(<w:r><w:rPr><w:rFonts w:hAnsi="Arial"/><w:b/></w:rPr><w:t>if</w:t></w:r>)",
       {styled("if", [](doc::MRun& x) { x.nor = true; x.sty = doc::MSty::Bold; x.font = "Arial"; })}},
      {R"(<w:r><w:rPr><w:rFonts w:ascii="Times" w:hAnsi="Arial"/></w:rPr><w:t>if</w:t></w:r>)",
       {styled("if", [](doc::MRun& x) { x.nor = true; x.sty = doc::MSty::Plain; x.font = "Times"; })}},
  };
  for (const Case& c : cases) EXPECT_EQ(js(read_eq(c.xml).nodes), js(c.want)) << c.xml;
}

// Checks which elements the reader looks into and which it skips with their content. Wrappers are
// transparent, even an m:oMath inside an m:oMath, while an unknown element hides its whole
// subtree.
TEST(ReadMath, WrappersAndWhatIsPassedOver) {
  struct Case {
    std::string xml;
    // Linear text is enough to judge these cases: every run has letters of its own, so a run
    // wrongly read or lost changes the string.
    std::string linear;
  };
  // Of a w:sdt just the w:sdtContent child is followed. The run placed directly under w:sdt spells
  // "no" and must not appear.
  const std::vector<Case> cases = {
      // Inserted content is read, deleted content is not.
      {"<w:ins><m:r><m:t>a</m:t></m:r></w:ins><w:del><m:r><m:t>b</m:t></m:r></w:del>"
       "<w:moveFrom><m:r><m:t>c</m:t></m:r></w:moveFrom><w:moveTo><m:r><m:t>d</m:t></m:r></w:moveTo>",
       "ad"},
      {"<w:smartTag><m:r><m:t>a</m:t></m:r></w:smartTag><w:customXml><m:r><m:t>b</m:t></m:r></w:customXml>"
       "<m:oMath><m:r><m:t>c</m:t></m:r></m:oMath>",
       "abc"},
      {"<w:sdt><w:sdtPr/><m:r><m:t>no</m:t></m:r><w:sdtContent><m:r><m:t>a</m:t></m:r></w:sdtContent></w:sdt>", "a"},
      // Control properties, bookmarks, proofing marks, arguments outside a
      // structure and text directly in a structure are passed over.
      {"<m:ctrlPr><w:rPr><w:i/></w:rPr></m:ctrlPr><w:bookmarkStart w:id=\"1\" w:name=\"b\"/><w:proofErr/>"
       "<m:e><m:r><m:t>e</m:t></m:r></m:e><m:r><m:t>x</m:t></m:r>loose",
       "x"},
      {"<m:unknown><m:r><m:t>u</m:t></m:r></m:unknown><m:r><m:t>x</m:t></m:r>", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(doc::math::to_linear(read_eq(c.xml).nodes), c.linear) << c.xml;
}

// Two kinds of limit are tested: the expansion of column groups into one justification per column,
// and the number of rows and cells taken from a very large matrix.
TEST(ReadMath, MatrixLimitsAndColumns) {
  // Column justifications: counts with an optional '+', a missing, zero or
  // unreadable count as 1, and never more than 64 in all.
  struct Case {
    std::string mcs;
    std::vector<doc::ColJc> want;
  };
  using J = doc::ColJc;
  // Builds one column group. An empty argument leaves its element out altogether, so a missing
  // count can be told apart from an unreadable one such as "x".
  const auto mc = [](std::string_view jc, std::string_view count) {
    std::string s = "<m:mc><m:mcPr>";
    if (!count.empty()) s += "<m:count m:val=\"" + std::string(count) + "\"/>";
    if (!jc.empty()) s += "<m:mcJc m:val=\"" + std::string(jc) + "\"/>";
    return s + "</m:mcPr></m:mc>";
  };
  std::vector<J> three_right_then_center(3, J::Right);
  // Three right columns are followed by a group asking for 100 with no justification named, which
  // means centre. The total stops at 64, so 61 of the 100 remain.
  three_right_then_center.resize(64, J::Center);
  // The second case gives eight columns: "+2" yields two left ones, and the six groups after it
  // yield one each, with "bogus" read as centre. In the last case 99999999999 is too large to
  // read, so it counts as 1 and is not cut to 64.
  const std::vector<Case> cases = {
      {mc("right", "3") + mc("", "100"), three_right_then_center},
      {mc("left", "+2") + mc("right", "0") + mc("center", "x") + mc("bogus", "") + mc("right", "+") +
           mc("left", "-") + mc("left", "-3"),
       {J::Left, J::Left, J::Right, J::Center, J::Center, J::Right, J::Left, J::Left}},
      {mc("left", "99999999999"), {J::Left}},
  };
  for (const Case& c : cases) {
    // The matrix has no rows, so the justifications found come from m:mcs alone and not from
    // counting cells.
    const NodeList nodes = read_eq("<m:m><m:mPr><m:mcs>" + c.mcs + "</m:mcs></m:mPr></m:m>").nodes;
    // Stops the test before nodes[0] is touched if the matrix was not read.
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].as<doc::mnode::Matrix>()->col_jc, c.want) << c.mcs;
  }

  // The first 1000 rows and the first 64 cells of each are read.
  std::string wide = "<m:mr>";
  // Each cell holds its own index as text, which lets the check below tell which of the 70 cells
  // were kept.
  for (int k = 0; k < 70; ++k) wide += "<m:e><m:r><m:t>" + std::to_string(k) + "</m:t></m:r></m:e>";
  wide += "</m:mr>";
  std::string tall;
  // With the wide row in front this makes 1006 rows, six more than are read.
  for (int k = 0; k < 1005; ++k) tall += "<m:mr><m:e/></m:mr>";
  const NodeList nodes = read_eq("<m:m>" + wide + tall + "</m:m>").nodes;
  const auto* m = nodes[0].as<doc::mnode::Matrix>();
  ASSERT_TRUE(m);
  ASSERT_EQ(m->rows.size(), 1000u);
  ASSERT_EQ(m->rows[0].size(), 64u);
  // The cell at index 63 says "63", so the surplus was cut from the end: cells 64 to 69 are gone
  // and none before them was skipped.
  EXPECT_EQ(js(m->rows[0][63]), js(L("63")));
  // Rows keep their own length. A row of one cell is not filled up to the 64 of the widest.
  EXPECT_EQ(m->rows[1].size(), 1u);
}

// The depth of the fraction list, counted through numerators.
size_t fractions_in(const NodeList& list) {
  size_t n = 0;
  // Walks down with a pointer into the tree, without copying lists; the tree must outlive the
  // call. Only the first node of each numerator is followed, which is enough for the nested
  // fractions built below.
  const NodeList* at = &list;
  while (!at->empty()) {
    const auto* f = (*at)[0].as<doc::mnode::Frac>();
    // A first node that is not a fraction ends the count, so a numerator holding just a run stops
    // the walk normally.
    if (!f) break;
    ++n;
    // The depth limit must empty both parts of the innermost fraction. The XML gives every
    // denominator a "y", so a filled one here would mean that just the numerator was cut.
    if (f->num.empty()) {
      EXPECT_TRUE(f->den.empty()) << "fraction " << n;
    }
    at = &f->num;
  }
  return n;
}

// The limit bounds the recursion on nested input. Depth counts from 0, and content at depth 64 is
// still read. Fraction k sits at depth 2(k-1), so the 33rd is at 64 and its arguments would lie
// beyond.
TEST(ReadMath, DepthStopsAtSixtyFour) {
  // Two levels per structure: fractions nested 40 deep keep 33, the 33rd
  // with empty numerator and denominator; 300 levels of nesting (beyond
  // what a walk could take) end the same way.
  for (const size_t levels : {40u, 70u, 200u}) {
    std::string xml = "<m:r><m:t>x</m:t></m:r>";
    // Each pass puts the previous XML into the numerator of a new fraction, adding two elements of
    // nesting: 200 passes nest 400 elements.
    for (size_t k = 0; k < levels; ++k)
      xml = "<m:f><m:num>" + xml + "</m:num><m:den><m:r><m:t>y</m:t></m:r></m:den></m:f>";
    // Parses here instead of calling read_eq, because a refusal by the parser is an accepted
    // outcome for the deepest input and has to be seen.
    const auto parsed = xml::parse("<w:root" + test::ns_decls() + "><m:oMath>" + xml + "</m:oMath></w:root>");
    if (!parsed) {
      // The XML parser itself refuses nesting this deep.
      EXPECT_GE(levels, 100u);
      continue;
    }
    // The m:oMath is the single child of the root, so first() finds it.
    const doc::Math m = math::read_omath(*parsed->els().first(), doc::MathJc::CenterGroup);
    // The count is the same however deep the input goes: 40 fractions lose 7, 70 lose 37.
    EXPECT_EQ(fractions_in(m.nodes), 33u) << levels;
  }
  // Delimiter elements, array rows and matrix cells count one level each:
  // the 65th delimiter, at depth 64, keeps its element empty.
  std::string delims = "<m:r><m:t>x</m:t></m:r>";
  // Five delimiters more than the limit lets through, with the run at the very centre.
  for (int k = 0; k < 70; ++k) delims = "<m:d><m:e>" + delims + "</m:e></m:d>";
  const doc::Math m = read_eq(delims);
  size_t depth = 0;
  const NodeList* at = &m.nodes;
  while (!at->empty() && (*at)[0].as<doc::mnode::Delim>()) {
    // A delimiter from the reader has at least one element, so index 0 exists even in the
    // innermost one.
    at = &(*at)[0].as<doc::mnode::Delim>()->elems[0];
    ++depth;
  }
  EXPECT_EQ(depth, 65u);
  // The walk also ends at a node that is not a delimiter, so this check is needed to show that the
  // last element is really empty.
  EXPECT_TRUE(at->empty());
  // Wrappers count one level each: the 65th, at depth 64, is still read.
  for (const auto& [levels, linear] : std::vector<std::pair<int, std::string>>{{65, "x"}, {66, ""}}) {
    std::string wrapped = "<m:r><m:t>x</m:t></m:r>";
    // With 65 wrappers the outermost is at depth 0 and the innermost at 64, and the run comes
    // through. One more puts the innermost at 65 and the run is lost.
    for (int k = 0; k < levels; ++k) wrapped = "<w:ins>" + wrapped + "</w:ins>";
    EXPECT_EQ(doc::math::to_linear(read_eq(wrapped).nodes), linear) << levels;
  }
}

// A missing properties element, a missing m:jc, an m:jc without a value and an unknown value such
// as "inline" all end at CenterGroup.
TEST(ReadMath, ParagraphJustification) {
  struct Case {
    std::string xml;
    doc::MathJc want;
  };
  const std::vector<Case> cases = {
      {"<m:oMathPara/>", doc::MathJc::CenterGroup},
      {"<m:oMathPara><m:oMathParaPr/></m:oMathPara>", doc::MathJc::CenterGroup},
      {R"(<m:oMathPara><m:oMathParaPr><m:jc m:val="centerGroup"/></m:oMathParaPr></m:oMathPara>)",
       doc::MathJc::CenterGroup},
      {R"(<m:oMathPara><m:oMathParaPr><m:jc/></m:oMathParaPr></m:oMathPara>)", doc::MathJc::CenterGroup},
      {R"(<m:oMathPara><m:oMathParaPr><m:jc m:val="center"/></m:oMathParaPr></m:oMathPara>)", doc::MathJc::Center},
      {R"(<m:oMathPara><m:oMathParaPr><m:jc m:val="left"/></m:oMathParaPr></m:oMathPara>)", doc::MathJc::Left},
      {R"(<m:oMathPara><m:oMathParaPr><m:jc m:val="right"/></m:oMathParaPr></m:oMathPara>)", doc::MathJc::Right},
      {R"(<m:oMathPara><m:oMathParaPr><m:jc m:val="inline"/></m:oMathParaPr></m:oMathPara>)",
       doc::MathJc::CenterGroup},
  };
  for (const Case& c : cases) EXPECT_EQ(math::para_jc(test::wml(c.xml)), c.want) << c.xml;
}

// Lengths are in twentieths of a point unless they name a unit: 720 gives 36 points and "2in"
// gives 144.
TEST(ReadMath, MathSettings) {
  struct Case {
    std::string inner;
    doc::MathProps want;
  };
  // Fills a default MathProps, so that a case states the four values in one line and leaves any
  // other field at its default.
  const auto props = [](doc::BrkBin bin, doc::BrkBinSub sub, float indent, bool right) {
    doc::MathProps p;
    p.brk_bin = bin;
    p.brk_bin_sub = sub;
    p.wrap_indent = indent;
    p.wrap_right = right;
    return p;
  };
  using B = doc::BrkBin;
  using S = doc::BrkBinSub;
  // A negative or unreadable indent gives the default of 72 points, while 0 is a real value and is
  // kept. Too large an indent is clamped: 40000 would be 2000 points and becomes 1584.
  const std::vector<Case> cases = {
      {"", props(B::Before, S::MinusMinus, 72, false)},
      {R"(<m:brkBin m:val="after"/><m:brkBinSub m:val="-+"/><m:wrapIndent m:val="1440"/><m:wrapRight/>)",
       props(B::After, S::MinusPlus, 72, true)},
      {R"(<m:brkBin m:val="repeat"/><m:brkBinSub m:val="+-"/><m:wrapIndent m:val="720"/><m:wrapRight m:val="0"/>)",
       props(B::Repeat, S::PlusMinus, 36, false)},
      {R"(<m:brkBin m:val="bogus"/><m:brkBinSub m:val="--"/><m:wrapIndent m:val="-5"/>)",
       props(B::Before, S::MinusMinus, 72, false)},
      {R"(<m:wrapIndent m:val="40000"/>)", props(B::Before, S::MinusMinus, 1584, false)},
      {R"(<m:wrapIndent m:val="2in"/>)", props(B::Before, S::MinusMinus, 144, false)},
      {R"(<m:wrapIndent m:val="wide"/>)", props(B::Before, S::MinusMinus, 72, false)},
      {R"(<m:wrapIndent/>)", props(B::Before, S::MinusMinus, 72, false)},
      {R"(<m:wrapIndent m:val="0"/>)", props(B::Before, S::MinusMinus, 0, false)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(math::read_math_pr(test::wml("<m:mathPr>" + c.inner + "</m:mathPr>")), c.want) << c.inner;
}

TEST(ReadMath, EquationsInParagraphsAndSettings) {
  // An inline equation, then a math paragraph of two equations: each of
  // those is its own display equation with the paragraph's justification;
  // the settings' math properties are read.
  const std::string body =
      R"(<w:p><w:r><w:t>see </w:t></w:r><m:oMath><m:r><m:t>x</m:t></m:r></m:oMath>)"
      R"(<m:oMathPara><m:oMathParaPr><m:jc m:val="left"/></m:oMathParaPr>)"
      R"(<m:oMath><m:f><m:num><m:r><m:t>a</m:t></m:r></m:num><m:den><m:r><m:t>b</m:t></m:r></m:den></m:f></m:oMath>)"
      R"(<w:r><w:t>lost</w:t></w:r><m:oMath><m:r><m:t>y</m:t></m:r></m:oMath></m:oMathPara></w:p>)";
  const std::string document = test::part("w:document", "<w:body>" + body + "</w:body>");
  const std::string settings = test::part("w:settings", R"(<m:mathPr><m:brkBin m:val="after"/></m:mathPr>)");
  // Must exist before the document is read, so that messages logged during reading are caught.
  test::LogCapture log;
  ReadReport report;
  // Builds the smallest package that serves: the root relationships, the document, its
  // relationships and the settings, which the relationship "rS" points to. Opening is expected to
  // succeed, and its result is used unchecked.
  auto d = read_opened(*Package::open(test::package_of(
                           {{"_rels/.rels", test::ROOT_RELS},
                            {"word/document.xml", document},
                            {"word/_rels/document.xml.rels", test::rels({{"rS", test::rel_od("settings") + " settings.xml"}})},
                            {"word/settings.xml", settings}})),
                       &report);
  ASSERT_TRUE(d) << d.error().to_string();
  // The run dropped from the math paragraph must leave no trace in the report or the log.
  EXPECT_TRUE(report.empty());
  EXPECT_TRUE(log.messages().empty());
  // An assertion, because the next line looks inside the optional.
  ASSERT_TRUE(d->settings.math);
  EXPECT_EQ(d->settings.math->brk_bin, doc::BrkBin::After);

  const doc::Paragraph& p = *d->body[0]->para();
  std::vector<const doc::obj::Equation*> eqs;
  for (const doc::InlineObject& o : p.objects)
    if (const auto* e = o.as<doc::obj::Equation>()) eqs.push_back(e);
  // One inline equation and two from the math paragraph, in document order. The math paragraph
  // adds no object of its own.
  ASSERT_EQ(eqs.size(), 3u);
  EXPECT_FALSE(eqs[0]->display);
  EXPECT_EQ(eqs[0]->math.jc, doc::MathJc::CenterGroup);
  EXPECT_EQ(eqs[0]->linear, "x");
  // The source markup is kept beside the tree, without the namespace declarations of the
  // document's root.
  EXPECT_EQ(eqs[0]->math.omml, "<m:oMath><m:r><m:t>x</m:t></m:r></m:oMath>");
  EXPECT_TRUE(eqs[1]->display && eqs[2]->display);
  EXPECT_EQ(eqs[1]->math.jc, doc::MathJc::Left);
  EXPECT_EQ(eqs[2]->math.jc, doc::MathJc::Left);
  EXPECT_EQ(eqs[1]->linear, "a/b");
  EXPECT_EQ(js(eqs[1]->math.nodes), js({frac(L("a"), L("b"))}));
  EXPECT_EQ(eqs[2]->linear, "y");
  EXPECT_FALSE(eqs[1]->math.linear);
  // The plain text holds the equations' linear text; the run inside the
  // math paragraph is not read.
  EXPECT_EQ(p.text.find("lost"), std::string::npos);
}

// LaTeX as both pandoc and our writer spell it: white space, braces,
// \left and \right, thin spaces, \limits and a matrix's last row end
// left out, and pandoc's bracket names and pmatrix in our spelling.
std::string comparable_tex(std::string tex) {
  // The pairs are applied from top to bottom and the order matters. \rightarrow has to become its
  // arrow before \right is removed, or "arrow" would be left behind. The pmatrix pairs need their
  // braces, so these are stripped afterwards.
  const std::vector<std::pair<std::string, std::string>> replace = {
      {"\\rightarrow", "\u2192"},
      {"\\ ", ""},  // a control space after a delimiter
      {"\\\\\n\\end", "\\end"},
      {"\\begin{pmatrix}", "(\\begin{matrix}"},
      {"\\end{pmatrix}", "\\end{matrix})"},
      {"\\lbrack", "["},
      {"\\rbrack", "]"},
      {"\\thinsp", ""},
      {"\\,", ""},
      {"\\limits", ""},
      {"\\left", ""},
      {"\\right", ""},
  };
  // The search resumes behind the inserted text, so a replacement is not scanned again for its own
  // pattern.
  for (const auto& [from, to] : replace)
    for (size_t at = tex.find(from); at != std::string::npos; at = tex.find(from, at + to.size()))
      tex.replace(at, from.size(), to);
  // Last step, once no pattern needs blanks or braces any more: \frac{a}{b} becomes \fracab.
  std::string out;
  for (const char c : tex)
    if (c != ' ' && c != '\n' && c != '{' && c != '}') out += c;
  return out;
}

TEST(ReadMath, PandocMadeEquationsReadAsPandocReadsThem) {
  // pandoc_math.docx and pandoc's LaTeX reading of it (pandoc_math.tex)
  // come from data/math/make_math_fixtures.sh. Each equation's LaTeX from
  // our tree must match pandoc's where the two notations meet; they part on
  // accents (pandoc reads U+0302 as \widehat, we as \hat; U+203E has no
  // LaTeX name of ours) and on an underbrace with a limit below.
  const auto bytes = test::read_file(test::data_path("math/pandoc_math.docx"));
  const auto tex_bytes = test::read_file(test::data_path("math/pandoc_math.tex"));
  const std::string tex(tex_bytes.begin(), tex_bytes.end());
  struct Peer {
    std::string tex;
    bool display;
  };
  std::vector<Peer> peer;
  // A small scanner for \( ... \) and \[ ... \]. The bound at + 1 < size keeps the look at the
  // next character inside the string.
  for (size_t at = 0; at + 1 < tex.size(); ++at) {
    if (tex[at] != '\\' || (tex[at + 1] != '(' && tex[at + 1] != '[')) continue;
    const bool display = tex[at + 1] == '[';
    // The closing mark must be of the same kind as the opening one. The search begins behind the
    // two opening characters, so for "\(a\)" it finds 3 and the text taken is the single character
    // at 2.
    const size_t end = tex.find(display ? "\\]" : "\\)", at + 2);
    ASSERT_NE(end, std::string::npos);
    peer.push_back({tex.substr(at + 2, end - at - 2), display});
    // Lands on the second character of the closing mark, and the loop's own step then moves past
    // it.
    at = end + 1;
  }
  auto d = read(bytes);
  ASSERT_TRUE(d);
  // Gathers the equations of the body's paragraphs in document order, the same order as in the
  // LaTeX file, so that both lists can be compared by index.
  std::vector<const doc::obj::Equation*> ours;
  for (const auto& block : d->body)
    if (const doc::Paragraph* p = block->para())
      for (const doc::InlineObject& o : p->objects)
        if (const auto* e = o.as<doc::obj::Equation>()) ours.push_back(e);
  ASSERT_EQ(ours.size(), 13u);
  // The loop below indexes peer with k, which is valid only while both lists have the same length.
  ASSERT_EQ(peer.size(), ours.size());
  // Indexes from 0 of the equations where the notations differ.
  const std::set<size_t> parted = {7, 10};
  for (size_t k = 0; k < ours.size(); ++k) {
    SCOPED_TRACE(peer[k].tex);
    EXPECT_EQ(ours[k]->display, peer[k].display);
    EXPECT_TRUE(ours[k]->math.omml.starts_with("<m:oMath>"));
    const std::string our_tex = doc::math_latex::to_latex(ours[k]->math.nodes);
    if (parted.contains(k)) {
      // The exceptions are checked too. If one of them starts to match, this fails, and its index
      // should leave the set so that it is compared like the others.
      EXPECT_NE(comparable_tex(our_tex), comparable_tex(peer[k].tex)) << "the notations meet now";
      continue;
    }
    EXPECT_EQ(comparable_tex(our_tex), comparable_tex(peer[k].tex)) << our_tex;
  }
  // The linear text of a few, as the paragraph text shows them.
  EXPECT_EQ(ours[0]->linear, "a/b");
  // In the linear form & separates cells and @ separates rows, so this is the matrix with rows 1 2
  // and 3 4.
  EXPECT_EQ(ours[6]->linear, "A=(■(1&2@3&4))");
}

}  // namespace
}  // namespace brivel::docx::read
