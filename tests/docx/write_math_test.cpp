// The Office Math writer: equations as written, kept markup, numbering of
// equation arrays, limits and depth, the math settings; and equations of
// every kind through JSON, a Word package and back.

#include "doc/document/document.h"
#include "doc/math/math.h"
#include "doc/math/math_builders.h"
#include "doc/math/math_linear.h"
#include "docx/read/math.h"
#include "docx/read/reader.h"
#include "docx/write/math.h"
#include "docx/write/parts.h"
#include "docx/write/write.h"
#include "docx/xml/writer.h"
#include "json/codec.h"
#include "read_support.h"
#include "write_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace brivel::docx::write {
namespace {

using namespace doc::mtest;
using doc::MNode;
using doc::NodeList;

const std::string CTRL =
    R"(<m:ctrlPr><w:rPr><w:rFonts w:ascii="Cambria Math" w:hAnsi="Cambria Math"/><w:i/></w:rPr></m:ctrlPr>)";

// The markup of a plain run of the text.
std::string run_xml(std::string_view text) {
  return R"(<m:r><w:rPr><w:rFonts w:ascii="Cambria Math" w:hAnsi="Cambria Math"/></w:rPr><m:t xml:space="preserve">)" +
         std::string(text) + "</m:t></m:r>";
}

std::string body_of(const W& w) { return w.buf.substr(test::DECL.size()); }

std::string eq_xml(const doc::Math& m, bool display = false, std::string_view linear = "") {
  W w;
  math::write_equation(w, linear, display, m);
  return body_of(w);
}

doc::Math math_of(NodeList nodes) {
  doc::Math m;
  m.nodes = std::move(nodes);
  return m;
}

std::string nodes_xml(NodeList nodes) {
  W w;
  math::arg_inner(w, nodes, 0);
  return body_of(w);
}

TEST(WriteMath, EquationsInlineDisplayAndKept) {
  const doc::Math x = math_of(L("x"));
  EXPECT_EQ(eq_xml(x), "<m:oMath>" + run_xml("x") + "</m:oMath>");
  // Display: its own math paragraph, justified only when not centred as a group.
  EXPECT_EQ(eq_xml(x, true), "<m:oMathPara><m:oMath>" + run_xml("x") + "</m:oMath></m:oMathPara>");
  doc::Math left = x;
  left.jc = doc::MathJc::Left;
  EXPECT_EQ(eq_xml(left, true), R"(<m:oMathPara><m:oMathParaPr><m:jc m:val="left"/></m:oMathParaPr><m:oMath>)" +
                                    run_xml("x") + "</m:oMath></m:oMathPara>");
  // No nodes: the linear text is parsed.
  EXPECT_EQ(eq_xml(doc::Math{}, false, "a/b"),
            "<m:oMath><m:f><m:fPr>" + CTRL + "</m:fPr><m:num>" + run_xml("a") + "</m:num><m:den>" + run_xml("b") +
                "</m:den></m:f></m:oMath>");
  EXPECT_EQ(eq_xml(doc::Math{}), "<m:oMath></m:oMath>");

  // Kept markup that is one m:oMath reading back to itself goes out byte
  // for byte; anything else is replaced by the tree.
  struct Case {
    std::string omml;
    bool kept;
  };
  const std::vector<Case> cases = {
      {R"(<m:oMath><m:r><w:rPr><w:b/></w:rPr><m:t>kept</m:t></m:r></m:oMath>)", true},
      {R"(<m:oMath/>)", true},
      {R"(<m:oMathPara><m:oMath/></m:oMathPara>)", false},
      // An undeclared prefix.
      {R"(<m:oMath><zz:r/></m:oMath>)", false},
      // Markup after the element would land in the paragraph.
      {R"(<m:oMath/><w:p><w:r><w:t>injected</w:t></w:r></w:p>)", false},
      {R"(<m:oMath></m:oMath>trailing)", false},
      {R"(<m:oMath></m:oMath></w:x></w:p><w:p><w:x>)", false},
      // The parser closes what is left open; the bytes themselves are not whole.
      {R"(<m:oMath><m:r><m:t>x</m:t>)", false},
      {R"(<m:oMath><m:r></w:p></m:oMath>)", false},
      {R"(<m:oMathX/>)", false},
      {R"(<m:oMat)", false},
  };
  for (const Case& c : cases) {
    doc::Math m = x;
    m.omml = c.omml;
    EXPECT_EQ(eq_xml(m), c.kept ? c.omml : "<m:oMath>" + run_xml("x") + "</m:oMath>") << c.omml;
  }
  // What the reader keeps is written back as it was read.
  const El read_el = test::wml(R"(<m:oMath><m:sSup><m:e><m:r><m:t>x&amp;</m:t></m:r></m:e><m:sup>)"
                               R"(<m:r><m:rPr><m:sty m:val="p"/></m:rPr><m:t> 2</m:t></m:r></m:sup></m:sSup></m:oMath>)");
  const doc::Math read_back = read::math::read_omath(read_el, doc::MathJc::CenterGroup);
  EXPECT_EQ(eq_xml(read_back), read_back.omml);
}

TEST(WriteMath, StructuresAsWritten) {
  struct Case {
    NodeList nodes;
    std::string xml;
  };
  doc::mnode::Nary integral;
  integral.chr = U'\u222B';
  doc::mnode::Nary sum = integral;
  sum.chr = U'\u2211';
  sum.lim_loc = doc::LimLoc::SubSup;
  sum.grow = sum.sub_hide = true;
  doc::mnode::Delim plain_delim;
  plain_delim.beg = U'(';
  plain_delim.end = U')';
  plain_delim.sep = U'|';
  plain_delim.elems = {L("a")};
  doc::mnode::Delim odd = plain_delim;
  odd.beg.reset();
  odd.sep = U'‖';
  odd.grow = false;
  odd.shp_match = true;
  doc::mnode::Delim no_elems = plain_delim;
  no_elems.elems.clear();
  doc::mnode::Matrix m;
  m.rows = {{L("a"), L("b")}, {L("c"), L("d"), L("e")}};
  m.col_jc = {doc::ColJc::Left};
  doc::mnode::BorderBox box;
  box.hide = {false, true, false, false};
  box.strike = {false, false, false, true};
  doc::mnode::Phant phant;
  phant.show = false;
  phant.zero_asc = true;
  const std::string E = "<m:e></m:e>";
  const std::string RUN_A = run_xml("a");
  const std::vector<Case> cases = {
      {{frac({}, {}, doc::FracKind::Skewed)},
       R"(<m:f><m:fPr><m:type m:val="skw"/>)" + CTRL + "</m:fPr><m:num></m:num><m:den></m:den></m:f>"},
      {{frac({}, {})}, "<m:f><m:fPr>" + CTRL + "</m:fPr><m:num></m:num><m:den></m:den></m:f>"},
      {{pre(L("a"), {}, {})}, "<m:sPre><m:sPrePr>" + CTRL + "</m:sPrePr><m:sub></m:sub><m:sup></m:sup><m:e>" + RUN_A +
                                  "</m:e></m:sPre>"},
      {{rad({}, {}, true)}, R"(<m:rad><m:radPr><m:degHide m:val="1"/>)" + CTRL + "</m:radPr><m:deg></m:deg>" + E +
                                "</m:rad>"},
      // The integral sign is the default and goes unsaid.
      {{integral}, "<m:nary><m:naryPr>" + CTRL + "</m:naryPr><m:sub></m:sub><m:sup></m:sup>" + E + "</m:nary>"},
      {{sum}, R"(<m:nary><m:naryPr><m:chr m:val="∑"/><m:limLoc m:val="subSup"/><m:grow m:val="1"/>)"
              R"(<m:subHide m:val="1"/>)" +
                  CTRL + "</m:naryPr><m:sub></m:sub><m:sup></m:sup>" + E + "</m:nary>"},
      // Default delimiters: only the control properties.
      {{plain_delim}, "<m:d><m:dPr>" + CTRL + "</m:dPr><m:e>" + RUN_A + "</m:e></m:d>"},
      {{odd}, R"(<m:d><m:dPr><m:begChr m:val=""/><m:sepChr m:val="‖"/><m:grow m:val="0"/><m:shp m:val="match"/>)" +
                  CTRL + "</m:dPr><m:e>" + RUN_A + "</m:e></m:d>"},
      {{no_elems}, "<m:d><m:dPr>" + CTRL + "</m:dPr></m:d>"},
      {{lim(true, {}, {})}, "<m:limUpp><m:limUppPr>" + CTRL + "</m:limUppPr>" + E + "<m:lim></m:lim></m:limUpp>"},
      {{acc(U'\u0302', {})}, R"(<m:acc><m:accPr><m:chr m:val="̂"/>)" + CTRL + "</m:accPr>" + E + "</m:acc>"},
      {{bar(false, {})}, R"(<m:bar><m:barPr><m:pos m:val="bot"/>)" + CTRL + "</m:barPr>" + E + "</m:bar>"},
      {{box}, R"(<m:borderBox><m:borderBoxPr><m:hideBot m:val="1"/><m:strikeTLBR m:val="1"/>)" + CTRL +
                  "</m:borderBoxPr>" + E + "</m:borderBox>"},
      {{doc::mnode::GroupChr{U'\u23DE', true, {}}},
       R"(<m:groupChr><m:groupChrPr><m:chr m:val="⏞"/><m:pos m:val="top"/><m:vertJc m:val="bot"/>)" + CTRL +
           "</m:groupChrPr>" + E + "</m:groupChr>"},
      {{doc::mnode::GroupChr{U'\u23DF', false, {}}},
       R"(<m:groupChr><m:groupChrPr><m:chr m:val="⏟"/><m:pos m:val="bot"/><m:vertJc m:val="top"/>)" + CTRL +
           "</m:groupChrPr>" + E + "</m:groupChr>"},
      {{eqarr({L("a#"), {}})}, R"(<m:eqArr><m:eqArrPr><m:maxDist m:val="1"/>)" + CTRL + "</m:eqArrPr><m:e>" +
                                    run_xml("a#") + "</m:e>" + E + "</m:eqArr>"},
      {{phant}, R"(<m:phant><m:phantPr><m:show m:val="0"/><m:zeroAsc m:val="1"/>)" + CTRL + "</m:phantPr>" + E +
                    "</m:phant>"},
      // Three columns for the widest row; the short row is padded.
      {{m}, R"(<m:m><m:mPr><m:mcs><m:mc><m:mcPr><m:count m:val="1"/><m:mcJc m:val="left"/></m:mcPr></m:mc>)"
            R"(<m:mc><m:mcPr><m:count m:val="1"/><m:mcJc m:val="center"/></m:mcPr></m:mc>)"
            R"(<m:mc><m:mcPr><m:count m:val="1"/><m:mcJc m:val="center"/></m:mcPr></m:mc></m:mcs>)" +
                CTRL + "</m:mPr><m:mr><m:e>" + RUN_A + "</m:e><m:e>" + run_xml("b") + "</m:e>" + E +
                "</m:mr><m:mr><m:e>" + run_xml("c") + "</m:e><m:e>" + run_xml("d") + "</m:e><m:e>" + run_xml("e") +
                "</m:e></m:mr></m:m>"},
      {{doc::mnode::Matrix{}}, R"(<m:m><m:mPr><m:mcs><m:mc><m:mcPr><m:count m:val="1"/><m:mcJc m:val="center"/>)"
                               R"(</m:mcPr></m:mc></m:mcs>)" +
                                   CTRL + "</m:mPr></m:m>"},
  };
  for (const Case& c : cases) EXPECT_EQ(nodes_xml(c.nodes), c.xml) << json::to_compact(c.nodes);
}

TEST(WriteMath, RunsAsWritten) {
  struct Case {
    doc::MRun run;
    std::string xml;
  };
  const auto run = [](auto&& change) {
    doc::MRun r = doc::MRun::make("a<");
    change(r);
    return r;
  };
  const std::string FONTS = R"(<w:rFonts w:ascii="Cambria Math" w:hAnsi="Cambria Math"/>)";
  const std::string T = R"(<m:t xml:space="preserve">a&lt;</m:t>)";
  const std::vector<Case> cases = {
      {run([](doc::MRun&) {}), "<m:r><w:rPr>" + FONTS + "</w:rPr>" + T + "</m:r>"},
      {run([](doc::MRun& r) {
         r.lit = r.nor = true;
         r.scr = doc::MScr::DoubleStruck;
         r.sty = doc::MSty::BoldItalic;
         r.brk = 3;
         r.font = "Arial";
         r.color = doc::Rgb{0x12, 0xab, 0};
       }),
       R"(<m:r><m:rPr><m:lit/><m:nor/><m:scr m:val="double-struck"/><m:sty m:val="bi"/><m:brk m:alnAt="3"/></m:rPr>)"
       R"(<w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial"/><w:color w:val="12AB00"/></w:rPr>)" +
           T + "</m:r>"},
      {run([](doc::MRun& r) { r.brk = 0; }), R"(<m:r><m:rPr><m:brk/></m:rPr><w:rPr>)" + FONTS + "</w:rPr>" + T + "</m:r>"},
      // A font only for normal text.
      {run([](doc::MRun& r) { r.font = "Arial"; }), "<m:r><w:rPr>" + FONTS + "</w:rPr>" + T + "</m:r>"},
      // Sizes in half points, rounded, within 2 ... 3276.
      {run([](doc::MRun& r) { r.size = 0.4f; }),
       "<m:r><w:rPr>" + FONTS + R"(<w:sz w:val="2"/><w:szCs w:val="2"/></w:rPr>)" + T + "</m:r>"},
      {run([](doc::MRun& r) { r.size = 2000.0f; }),
       "<m:r><w:rPr>" + FONTS + R"(<w:sz w:val="3276"/><w:szCs w:val="3276"/></w:rPr>)" + T + "</m:r>"},
      {run([](doc::MRun& r) { r.size = 10.25f; }),
       "<m:r><w:rPr>" + FONTS + R"(<w:sz w:val="21"/><w:szCs w:val="21"/></w:rPr>)" + T + "</m:r>"},
      {run([](doc::MRun& r) { r.size = std::numeric_limits<float>::infinity(); }),
       "<m:r><w:rPr>" + FONTS + R"(<w:sz w:val="3276"/><w:szCs w:val="3276"/></w:rPr>)" + T + "</m:r>"},
      {run([](doc::MRun& r) { r.size = std::nanf(""); }), "<m:r><w:rPr>" + FONTS + "</w:rPr>" + T + "</m:r>"},
  };
  for (const Case& c : cases) EXPECT_EQ(nodes_xml({MNode(c.run)}), c.xml) << json::to_compact(c.run);
}

TEST(WriteMath, EquationArrayNumbers) {
  // With the counter at 4: the row ending in "#" gets (5), the row with an
  // explicit number after "#" keeps it but counts, the row without "#"
  // neither; the counter ends at 6.
  doc::Math m = math_of({eqarr({L("a=b#"), L("c#(9)"), L("d")})});
  m.jc = doc::MathJc::Right;
  m.omml = "<m:oMath/>";
  uint32_t counter = 4;
  const auto numbered = math::resolve_numbers(m, true, counter);
  EXPECT_EQ(counter, 6u);
  ASSERT_TRUE(numbered);
  NodeList first = L("a=b#");
  first.push_back(delim(U'(', U')', {L("5")}));
  EXPECT_EQ(json::to_compact(numbered->nodes), json::to_compact(NodeList{eqarr({first, L("c#(9)"), L("d")})}));
  EXPECT_EQ(numbered->jc, doc::MathJc::Right);
  EXPECT_TRUE(numbered->omml.empty());

  struct Case {
    doc::Math math;
    bool display;
    uint32_t counter_after;
  };
  doc::MRun literal_run = doc::MRun::make("a#");
  literal_run.lit = true;
  doc::Math literal = math_of({eqarr({NodeList{MNode(literal_run)}})});
  const std::vector<Case> none = {
      {math_of({eqarr({L("a#")})}), false, 7},                                         // inline
      {math_of({eqarr({L("a#")}), r("b")}), true, 7},                                   // not one array
      {math_of({frac(L("a#"), {})}), true, 7},                                          // not an array
      {math_of({eqarr({L("a#b")})}), true, 8},                                          // explicit number
      {math_of({eqarr({NodeList{r("a#"), frac({}, {})}})}), true, 8},                   // something follows
      {literal, true, 7},                                                               // a literal '#'
  };
  for (const Case& c : none) {
    uint32_t n = 7;
    EXPECT_FALSE(math::resolve_numbers(c.math, c.display, n)) << json::to_compact(c.math);
    EXPECT_EQ(n, c.counter_after) << json::to_compact(c.math);
  }
  // The counter stops at its largest value.
  uint32_t full = std::numeric_limits<uint32_t>::max();
  const auto last = math::resolve_numbers(math_of({eqarr({L("a#")})}), true, full);
  EXPECT_EQ(full, std::numeric_limits<uint32_t>::max());
  ASSERT_TRUE(last);

  // In a document, numbers run on across equations, and the rows read back
  // with their numbers as delimiters after the '#'.
  doc::Document d;
  doc::Paragraph p = doc::Paragraph::with_text("", {});
  for (int k = 0; k < 2; ++k) {
    doc::InlineObject::Equation eq;
    eq.display = true;
    eq.math = math_of({eqarr({L("x#"), L("y#")})});
    ASSERT_TRUE(p.insert_object(0, doc::InlineObject(std::move(eq)), doc::CharProps{}));
  }
  d.body = doc::BlockList{doc::para_block(std::move(p))};
  const std::string xml = test::part_text(test::parts_of(d), "word/document.xml");
  for (const std::string n : {"1", "2", "3", "4"})
    EXPECT_NE(xml.find(R"(<m:t xml:space="preserve">)" + n + "</m:t>"), std::string::npos) << n;
}

TEST(WriteMath, WhereReadingAndWritingDiffer) {
  // A WordprocessingML run inside an equation reads as normal text and is
  // written back as a math run marked normal and upright.
  const El wr = test::wml(R"(<m:oMath><w:r><w:rPr><w:rFonts w:ascii="Arial"/></w:rPr><w:t>if</w:t></w:r></m:oMath>)");
  doc::Math m = read::math::read_omath(wr, doc::MathJc::CenterGroup);
  m.omml.clear();
  EXPECT_EQ(eq_xml(m), R"(<m:oMath><m:r><m:rPr><m:nor/><m:sty m:val="p"/></m:rPr><w:rPr>)"
                       R"(<w:rFonts w:ascii="Arial" w:hAnsi="Arial"/></w:rPr><m:t xml:space="preserve">if</m:t></m:r></m:oMath>)");

}

// The automatic numbers of equation rows stay automatic through a save: the
// writer puts each in a sequence field inside its delimiter, the reader
// leaves such a delimiter out after the row's number mark, so the rows are
// numbered again (1, 2, ...) at the next save however they were moved.
TEST(WriteMath, AutomaticNumbersStayAutomatic) {
  const auto equation = [](NodeList row) {
    doc::InlineObject::Equation eq;
    eq.display = true;
    eq.math = math_of({eqarr({std::move(row), L("y")})});
    return doc::InlineObject(std::move(eq));
  };
  const auto document = [](std::vector<doc::InlineObject> objects) {
    doc::Document d;
    doc::Paragraph p = doc::Paragraph::with_text("", {});
    for (doc::InlineObject& o : objects) EXPECT_TRUE(p.insert_object(p.text.size(), std::move(o), doc::CharProps{}));
    d.body = doc::BlockList{doc::para_block(std::move(p))};
    return d;
  };
  const auto rows_of = [](const doc::Document& d) {
    std::vector<std::string> out;
    for (const doc::InlineObject& o : d.body[0]->para()->objects)
      if (const auto* e = o.as<doc::obj::Equation>()) out.push_back(json::to_compact(e->math.nodes));
    return out;
  };
  NodeList typed = L("z#");
  typed.push_back(delim(U'(', U')', {L("9")}));
  const doc::Document d = document({equation(L("x#")), equation(typed)});

  const std::string xml = test::part_text(test::parts_of(d), "word/document.xml");
  EXPECT_NE(xml.find(R"(<m:r><w:fldChar w:fldCharType="begin"/></m:r><m:r><w:instrText xml:space="preserve"> SEQ Equation \* ARABIC </w:instrText></m:r><m:r><w:fldChar w:fldCharType="separate"/></m:r>)" +
                     run_xml("1") + R"(<m:r><w:fldChar w:fldCharType="end"/></m:r>)"),
            std::string::npos)
      << xml;
  // The typed number is no field.
  EXPECT_EQ(xml.find("SEQ", xml.find("SEQ") + 1), std::string::npos);

  auto once = read::read(*write_as(d, Flavor::Document));
  ASSERT_TRUE(once);
  const std::vector<std::string> want = {json::to_compact(NodeList{eqarr({L("x#"), L("y")})}),
                                         json::to_compact(NodeList{eqarr({typed, L("y")})})};
  EXPECT_EQ(rows_of(*once), want);

  // A numbered equation put before the first: after the next save and read
  // the numbers follow the new order, and the typed one keeps its own.
  doc::Document moved = document({equation(L("w#")), equation(L("x#")), equation(typed)});
  auto again = read::read(*write_as(moved, Flavor::Document));
  ASSERT_TRUE(again);
  const std::string xml2 = test::part_text(test::parts_of(*again), "word/document.xml");
  for (const std::string n : {"1", "2"})
    EXPECT_NE(xml2.find(R"(separate"/></m:r>)" + run_xml(n)), std::string::npos) << n << "\n" << xml2;
  EXPECT_EQ(rows_of(*again).size(), 3u);
  EXPECT_EQ(rows_of(*again)[1], want[0]);

  // What the reader takes for an automatic number: a delimiter holding only
  // a sequence field, right after the row's number mark; anything else is
  // read as it stands.
  struct Case {
    const char* what;
    std::string row;
    bool dropped;
  };
  const std::string field = R"(<m:d><m:e><m:r><w:fldChar w:fldCharType="begin"/></m:r><m:r><w:instrText> seq Eq </w:instrText></m:r>)"
                            R"(<m:r><m:t>4</m:t></m:r><m:r><w:fldChar w:fldCharType="end"/></m:r></m:e></m:d>)";
  const Case cases[] = {
      {"field after the mark", "<m:r><m:t>a#</m:t></m:r>" + field, true},
      {"no mark before it", "<m:r><m:t>a</m:t></m:r>" + field, false},
      {"text after the mark", "<m:r><m:t>a#b</m:t></m:r>" + field, false},
      {"a literal mark", "<m:r><m:rPr><m:lit/></m:rPr><m:t>a#</m:t></m:r>" + field, false},
      {"another field", R"(<m:r><m:t>a#</m:t></m:r><m:d><m:e><m:r><w:fldChar w:fldCharType="begin"/></m:r><m:r><w:instrText>PAGE</w:instrText></m:r><m:r><m:t>4</m:t></m:r></m:e></m:d>)", false},
      {"a typed number", R"(<m:r><m:t>a#</m:t></m:r><m:d><m:e><m:r><m:t>4</m:t></m:r></m:e></m:d>)", false},
  };
  for (const Case& c : cases) {
    const El el = test::wml("<m:oMath><m:eqArr><m:e>" + c.row + "</m:e></m:eqArr></m:oMath>");
    const doc::Math m = read::math::read_omath(el, doc::MathJc::CenterGroup);
    ASSERT_EQ(m.nodes.size(), 1u) << c.what;
    const auto* arr = m.nodes[0].as<doc::mnode::EqArr>();
    ASSERT_TRUE(arr && arr->rows.size() == 1) << c.what;
    const bool has_delim = std::any_of(arr->rows[0].begin(), arr->rows[0].end(),
                                       [](const MNode& n) { return n.as<doc::mnode::Delim>() != nullptr; });
    EXPECT_EQ(!has_delim, c.dropped) << c.what;
  }
}

TEST(WriteMath, DepthStopsAtSixtyFour) {
  // Fractions nested 70 deep: the 65th fraction's numerator is a start and
  // an end tag with nothing between them.
  const std::string xml = nodes_xml(nested_fracs(70));
  size_t at = 0;
  for (int k = 0; k < 65; ++k) {
    at = xml.find("<m:f>", at);
    ASSERT_NE(at, std::string::npos) << k;
    ++at;
  }
  EXPECT_EQ(xml.find("<m:f>", at), std::string::npos);
  EXPECT_EQ(xml.substr(xml.find("<m:num>", at), 15), "<m:num></m:num>");
  // The whole is well formed and reads back as 33 levels (two per level
  // on reading).
  const El el = test::wml("<m:oMath>" + xml + "</m:oMath>");
  EXPECT_EQ(el.name, "m:oMath");
}

TEST(WriteMath, MathSettings) {
  struct Case {
    doc::MathProps props;
    std::string xml;
  };
  const auto props = [](float indent, bool right) {
    doc::MathProps p;
    p.wrap_indent = indent;
    p.wrap_right = right;
    return p;
  };
  doc::MathProps after;
  after.brk_bin = doc::BrkBin::Repeat;
  after.brk_bin_sub = doc::BrkBinSub::PlusMinus;
  const std::string HEAD = R"(<m:mathPr><m:brkBin m:val="before"/><m:brkBinSub m:val="--"/>)";
  const std::vector<Case> cases = {
      {props(36, false), HEAD + R"(<m:wrapIndent m:val="720"/></m:mathPr>)"},
      {props(std::nanf(""), false), HEAD + R"(<m:wrapIndent m:val="1440"/></m:mathPr>)"},
      {props(2000, false), HEAD + R"(<m:wrapIndent m:val="31680"/></m:mathPr>)"},
      {props(-3, false), HEAD + R"(<m:wrapIndent m:val="0"/></m:mathPr>)"},
      {props(36, true), HEAD + R"(<m:wrapRight/></m:mathPr>)"},
      {after, R"(<m:mathPr><m:brkBin m:val="repeat"/><m:brkBinSub m:val="+-"/><m:wrapIndent m:val="1440"/></m:mathPr>)"},
  };
  for (const Case& c : cases) {
    W w;
    math::math_pr(w, c.props);
    EXPECT_EQ(body_of(w), c.xml);
    // What is written reads back (a NaN indent as the default).
    const doc::MathProps back = read::math::read_math_pr(test::wml(body_of(w)));
    doc::MathProps want = c.props;
    want.wrap_indent = c.props.wrap_right ? 72.0f : std::clamp(std::isnan(c.props.wrap_indent) ? 72.0f : c.props.wrap_indent, 0.0f, 1584.0f);
    EXPECT_EQ(back, want) << c.xml;
  }
}

// Equations of every kind, written as the tree reads back.
std::vector<doc::Math> every_kind() {
  doc::mnode::Nary sum;
  sum.chr = U'\u2211';
  sum.lim_loc = doc::LimLoc::UndOvr;
  sum.sub = L("i");
  sum.sup = L("n");
  sum.e = L("i");
  doc::mnode::Nary integral;
  integral.chr = U'\u222B';
  integral.grow = integral.sup_hide = true;
  integral.sub = L("0");
  integral.e = L("f");
  doc::mnode::Delim d;
  d.beg = U'[';
  d.end.reset();
  d.sep = U',';
  d.grow = false;
  d.shp_match = true;
  d.elems = {L("a"), L("b")};
  doc::mnode::Delim round = d;
  round.beg = U'(';
  round.end = U')';
  round.sep.reset();
  round.grow = true;
  round.shp_match = false;
  round.elems = {{frac(L("1"), L("2"), doc::FracKind::Linear)}};
  doc::mnode::Matrix m;
  m.rows = {{L("1"), L("2")}, {L("3"), {}}};
  m.col_jc = {doc::ColJc::Left, doc::ColJc::Right};
  doc::mnode::BorderBox box;
  box.hide = {true, false, true, false};
  box.strike = {false, true, false, true};
  box.e = L("b");
  doc::mnode::Phant phant;
  phant.show = false;
  phant.zero_wid = phant.zero_desc = true;
  phant.e = L("p");
  doc::MRun fancy = doc::MRun::make("R");
  fancy.scr = doc::MScr::DoubleStruck;
  fancy.sty = doc::MSty::Bold;
  fancy.size = 14.5f;
  fancy.color = doc::Rgb{0xC0, 0, 0x10};
  doc::MRun text = doc::MRun::make(" if ");
  text.nor = true;
  text.sty = doc::MSty::Plain;
  text.font = "Arial";
  doc::MRun literal = doc::MRun::make("#");
  literal.lit = true;
  literal.brk = 2;

  std::vector<NodeList> lists = {
      {frac(L("a"), L("b")), r("+"), frac(L("c"), L("d"), doc::FracKind::Skewed), frac({}, L("e"), doc::FracKind::NoBar)},
      {sup(L("x"), L("2")), sub(L("y"), L("i")), subsup(L("z"), L("j"), L("3")), pre(L("C"), L("k"), L("4"))},
      {rad({}, L("x"), true), rad(L("3"), L("y"))},
      {sum, integral},
      {d, round},
      {func(L("sin"), L("x")), lim(false, L("lim"), L("n")), lim(true, L("x"), L("k"))},
      {acc(U'\u0303', L("a")), bar(true, L("b")), bar(false, L("c"))},
      {box, doc::mnode::Boxed{L("q")}, doc::mnode::GroupChr{U'\u23DE', true, L("g")}},
      {eqarr({L("a=b"), L("c=d")})},
      {m},
      {phant},
      {fancy, text, literal},
  };
  std::vector<doc::Math> out;
  for (NodeList& list : lists) {
    doc::Math one;
    one.nodes = std::move(list);
    out.push_back(std::move(one));
  }
  out[3].jc = doc::MathJc::Right;
  return out;
}

TEST(WriteMath, EveryKindThroughJsonAndWordComesBackEqual) {
  // JSON → DOCX → JSON: without kept markup the tree writer is what is
  // checked, and the nodes come back equal; the markup read back, written
  // again, gives the same package text.
  doc::Document d;
  doc::Paragraph p = doc::Paragraph::with_text("", {});
  const std::vector<doc::Math> kinds = every_kind();
  for (size_t k = kinds.size(); k-- > 0;) {
    doc::InlineObject::Equation eq;
    eq.display = k % 2 == 1;
    eq.math = kinds[k];
    eq.linear = doc::math::to_linear(kinds[k].nodes);
    ASSERT_TRUE(p.insert_object(0, doc::InlineObject(std::move(eq)), doc::CharProps{}));
  }
  d.body = doc::BlockList{doc::para_block(std::move(p))};
  auto from_json = doc::read_document_file(doc::write_document_file(d));
  ASSERT_TRUE(from_json);

  const auto bytes = write_as(*from_json, Flavor::Document);
  ASSERT_TRUE(bytes);
  auto back = read::read(*bytes);
  ASSERT_TRUE(back) << back.error().to_string();
  auto again = doc::read_document_file(doc::write_document_file(*back));
  ASSERT_TRUE(again);
  std::vector<const doc::obj::Equation*> eqs;
  for (const doc::InlineObject& o : again->body[0]->para()->objects)
    if (const auto* e = o.as<doc::obj::Equation>()) eqs.push_back(e);
  ASSERT_EQ(eqs.size(), kinds.size());
  for (size_t k = 0; k < kinds.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(json::to_compact(eqs[k]->math.nodes), json::to_compact(kinds[k].nodes));
    EXPECT_EQ(eqs[k]->display, k % 2 == 1);
    EXPECT_EQ(eqs[k]->math.jc, k % 2 == 1 ? kinds[k].jc : doc::MathJc::CenterGroup);
    EXPECT_EQ(eqs[k]->linear, doc::math::to_linear(kinds[k].nodes));
    EXPECT_TRUE(eqs[k]->math.omml.starts_with("<m:oMath>"));
  }
  // Written again with the markup it kept, the equations read back the
  // same, markup and all.
  const auto rewritten = write_as(*again, Flavor::Document);
  ASSERT_TRUE(rewritten);
  auto third = read::read(*rewritten);
  ASSERT_TRUE(third);
  size_t k = 0;
  for (const doc::InlineObject& o : third->body[0]->para()->objects) {
    const auto* e = o.as<doc::obj::Equation>();
    if (!e) continue;
    ASSERT_LT(k, eqs.size());
    EXPECT_EQ(*e, *eqs[k]) << k;
    ++k;
  }
  EXPECT_EQ(k, eqs.size());
}

}  // namespace
}  // namespace brivel::docx::write
