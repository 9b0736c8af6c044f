// The writer: the exact header, escapes, fonts, colours, lists, tables,
// pictures, page setup and metadata, and what reads back.
#include "rtf_helpers.h"

#include "doc/document/document.h"
#include "doc/section/section_props.h"
#include "formats/model/picture.h"
#include "formats/named_style_cases.h"
#include "formats/rtf/rtf_writer.h"
#include "support/picture_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace writer_test {

using namespace rtf_test;
using brivel::doc::Rgb;
using model::Fmt;
using model::Inline;
using model::Para;

// Builds small flows and documents in memory, has the writer turn them into RTF, and compares the
// result with text spelled out here; several tests also feed it back through the reader to prove
// that nothing was lost. The constants below are the parts of the output that stay the same from
// test to test, and body_of and after_styles use them as landmarks to cut out the part a test is
// about. This first one holds only for the font Aptos and an empty colour table, so tests that add
// fonts or colours search for their own tables.
constexpr std::string_view HEADER_START =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\\uc1\n{\\fonttbl{\\f0\\fswiss\\fcharset0 Aptos;}}\n"
    "{\\colortbl;}\n{\\*\\generator Brivel;}\n";
// Numbers 1 to 9 are taken by the built-in styles, which is why a document's own styles start at
// \s10. Such styles are added before the closing brace, so this text as a whole is found only in
// output without them. \fs counts half points: \fs40 is 20 points.
constexpr std::string_view STYLES =
    "{\\stylesheet{\\s0\\snext0 Normal;}"
    "{\\s1\\sbasedon0\\snext0\\outlinelevel0\\keepn\\b\\fs40 heading 1;}"
    "{\\s2\\sbasedon0\\snext0\\outlinelevel1\\keepn\\b\\fs32 heading 2;}"
    "{\\s3\\sbasedon0\\snext0\\outlinelevel2\\keepn\\b\\fs28 heading 3;}"
    "{\\s4\\sbasedon0\\snext0\\outlinelevel3\\keepn\\b\\fs24 heading 4;}"
    "{\\s5\\sbasedon0\\snext0\\outlinelevel4\\keepn\\b\\fs24 heading 5;}"
    "{\\s6\\sbasedon0\\snext0\\outlinelevel5\\keepn\\b\\fs22 heading 6;}"
    "{\\s7\\sbasedon0\\snext0\\fs56 Title;}{\\s8\\sbasedon0\\snext0\\li720\\ri720\\i Quote;}"
    "{\\s9\\sbasedon0\\snext9\\sa0\\fs20 Code;}}\n";
// The measures are twips, 20 to a point: 12240 by 15840 is 8.5 by 11 inches, with margins of one
// inch. That leaves 12240 - 2 * 1440 = 9360 twips for text, the right edge of full-width tables in
// the expectations below.
constexpr std::string_view PAGE = "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\\viewkind4\n";

// Uses default section properties, which must come out as PAGE, or body_of finds no place to cut.
// A test of other page settings has to call export_flow itself.
std::string write(const model::Flow& flow, std::string_view font = "Aptos") {
  return rtf::export_flow(flow, font, brivel::doc::SectionProps{});
}

// Leaves the alignment unset; the writer states such a paragraph as \ql, so that word shows up in
// expectations where no test asked for it.
Para text_para(std::string text, Fmt fmt = {}) {
  Para p;
  p.push_text(text, fmt);
  return p;
}

// What follows the header's fixed part: the list tables, information group,
// page setup and body.
std::string after_styles(const std::string& out) {
  // The check is an EXPECT because ASSERT cannot be used in a function that returns a value. When
  // the sheet is missing the whole output is returned, so the caller goes on without an
  // out-of-range substr.
  const size_t at = out.find(STYLES);
  EXPECT_NE(at, std::string::npos) << out;
  return at == std::string::npos ? out : out.substr(at + STYLES.size());
}

// The result runs to the end of the output, so it includes the brace that closes the document;
// that is why exact expectations end in "}\n".
std::string body_of(const std::string& out) {
  const size_t at = out.find(PAGE);
  EXPECT_NE(at, std::string::npos) << out;
  return at == std::string::npos ? out : out.substr(at + PAGE.size());
}

// Compares whole outputs, so a change to any fixed part of the header shows here first, and the
// constants above must change with it.
TEST(RtfWriter, TheWholeOfAnEmptyDocument) {
  const std::string expected = std::string(HEADER_START) + std::string(STYLES) + "{\\info}\n" + std::string(PAGE) +
                               "\\pard\\plain\\ql \\par\n}\n";
  // A flow without the document's styles gets the fixed sheet.
  model::Flow empty;
  // One empty paragraph and no paragraph at all are different inputs: the first is written with
  // \ql, the second still gets a closing \par but no alignment.
  empty.blocks.emplace_back(model::Para{});
  EXPECT_EQ(rtf::export_flow(empty, "Aptos", brivel::doc::Document::from_text("").last_section), expected);
  // A document states its defaults and its default style as it defines
  // them, and writes no style it does not use.
  EXPECT_EQ(rtf::export_doc(brivel::doc::Document::from_text("")),
            std::string(HEADER_START) +
                "{\\*\\defchp\\fs24}{\\*\\defpap\\sb0\\sa160\\sl276\\slmult1}\n"
                "{\\stylesheet{\\s0\\snext0\\ql\\sb0\\sa160\\sl276\\slmult1 Normal;}}\n{\\info}\n" +
                std::string(PAGE) + "\\pard\\plain\\s0\\ql\\sb0\\sa160\\sl276\\slmult1 \\par\n}\n");
  // A flow with no blocks still has to give one paragraph in the body. The header is spelled out
  // again here instead of being taken from HEADER_START.
  EXPECT_EQ(write(model::Flow{}), "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\\uc1\n{\\fonttbl{\\f0\\fswiss"
                                  "\\fcharset0 Aptos;}}\n{\\colortbl;}\n{\\*\\generator Brivel;}\n" +
                                      std::string(STYLES) + "{\\info}\n" + std::string(PAGE) +
                                      "\\pard\\plain \\par\n}\n");
  // The font's family word depends on its name: Consolas gets \fmodern where Aptos gets \fswiss.
  EXPECT_NE(write(model::Flow{}, "Consolas").find("{\\f0\\fmodern\\fcharset0 Consolas;}"), std::string::npos);
}

TEST(RtfWriter, Escapes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a{b}\\c", "a\\{b\\}\\\\c"},
      {"\t\n\f", "\\tab \\line \\page "},
      {"\u00a0\u00ad\u2011", "\\~\\-\\_"},
      {"\x01\x1f\x7f\x0e" "x", "x"},
      {"\u00e9", "\\u233?"},
      {"\u20ac", "\\u8364?"},
      {"\uffff", "\\u-1?"},
      {"\U0001F600", "\\u-10179?\\u-8704?"},
      {"\u0085", "\\u133?"},
      {"", ""},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(rtf::esc(text), escaped) << text;
}

// One flow exercises the font table, the colour table and the run words together, because the
// numbers in the runs make sense only against the tables. Both tables list entries in the order of
// first use, so moving a run here renumbers the expectations.
TEST(RtfWriter, RunsFontsAndColours) {
  Fmt georgia;
  georgia.font = "Georgia";
  Fmt upper;
  // Differs from the first font only in case and must share its entry \f1; a second Georgia in the
  // font table would be a failure.
  upper.font = "GEORGIA";
  upper.bold = true;
  upper.italic = true;
  Fmt code;
  code.code = true;
  code.font = "Ignored";
  Fmt courier;
  courier.font = "courier new";
  Fmt red;
  red.color = Rgb{255, 0, 0};
  // Sizes are written in half points, rounded: 10.25 * 2 = 20.5 becomes \fs21.
  red.size = 10.25f;
  red.strike = true;
  // With both flags set only \super is written, so superscript wins over subscript.
  red.superscript = true;
  red.subscript = true;
  Fmt link;
  link.link = "https://x.example/\"q\"";
  Fmt marked;
  marked.highlight = Rgb{255, 255, 0};
  marked.subscript = true;
  // Far too large on purpose: 9999 * 2 = 19998 half points is held to \fs3276, which is 1638
  // points.
  marked.size = 9999;
  Fmt tiny;
  // Rounds to nothing, 0.2 * 2 = 0.4, and is raised to \fs2, one point, so a size never becomes
  // \fs0 here.
  tiny.size = 0.2f;
  tiny.underline = true;
  Para p = text_para("g", georgia);
  p.push_text("G", upper);
  p.push_text("c", code);
  p.push_text("k", courier);
  p.push_text("r", red);
  p.push_text("l", link);
  p.push_text("m", marked);
  p.push_text("t", tiny);
  Para code_para = text_para("x");
  // The text of this paragraph names no font, yet it is written with \f3, the entry the run "k"
  // brought in, and with the 10-point size of the Code style.
  code_para.kind = model::ParaKind::Code;
  model::FTable table;
  model::Cell cell;
  // The same red as the run "r", so the cell must refer to colour 1 and add no fourth entry.
  cell.shading = Rgb{255, 0, 0};
  cell.blocks.emplace_back(text_para("in"));
  table.rows.push_back({cell});
  const std::string out = write(model::Flow{{p, code_para, table}, {}});
  // Code keeps the font it names.
  EXPECT_NE(out.find("{\\fonttbl{\\f0\\fswiss\\fcharset0 Aptos;}{\\f1\\fswiss\\fcharset0 Georgia;}"
                     "{\\f2\\fswiss\\fcharset0 Ignored;}{\\f3\\fmodern\\fcharset0 courier new;}}\n"),
            std::string::npos)
      << out;
  // The lone semicolon after \colortbl is entry 0, the automatic colour, so the first real colour
  // is number 1: red 1, link blue 2, yellow 3.
  EXPECT_NE(out.find("{\\colortbl;\\red255\\green0\\blue0;\\red5\\green99\\blue193;\\red255\\green255\\blue0;}\n"),
            std::string::npos)
      << out;
  // Each formatted run is a group of its own, so its words end with it and need no switching off.
  // The last line shows the code paragraph, whose format is stated on the paragraph and whose text
  // needs no group.
  EXPECT_NE(out.find("\\pard\\plain\\ql {\\f1 g}{\\b\\i\\f1 G}{\\f2 c}{\\f3 k}{\\strike\\super\\fs21\\cf1 r}"
                     "{\\field{\\*\\fldinst{HYPERLINK \"https://x.example/%22q%22\"}}{\\fldrslt{{\\ul\\cf2 l}}}}"
                     "{\\sub\\fs3276\\chcbpat3 m}{\\ul\\fs2 t}\\par\n"
                     "\\pard\\plain\\s9\\ql\\sa0\\f3\\fs20 x\\par\n"),
            std::string::npos)
      << out;
  // A table without widths spreads over the whole 9360 twips, and its single cell therefore ends
  // there.
  EXPECT_NE(out.find("\\clcbpat1\\cellx9360\n\\pard\\plain\\intbl\\ql in\\cell\n\\row\n"), std::string::npos) << out;
}

TEST(RtfWriter, ParagraphKindsAlignmentAndMarks) {
  std::vector<model::FBlock> blocks;
  // Every paragraph gets the same text "t", so the lines of the expectation differ only by what
  // the arguments bring.
  const auto add = [&](model::ParaKind kind, uint8_t level, std::optional<brivel::doc::Align> align, bool brk) {
    Para p = text_para("t");
    p.kind = kind;
    p.level = level;
    p.align = align;
    p.page_break = brk;
    blocks.emplace_back(std::move(p));
  };
  using K = model::ParaKind;
  using A = brivel::doc::Align;
  // Heading levels count from 1 and \outlinelevel from 0, so level 2 is \s2 with \outlinelevel1.
  // The next two calls go out of range: level 0 is written as 1 and level 9 as 6.
  add(K::Heading, 2, A::Center, false);
  add(K::Heading, 0, A::Right, true);
  add(K::Heading, 9, A::Justify, false);
  // Distribute is written as \qj, the same word as Justify, so the two cannot be told apart in the
  // output.
  add(K::Title, 0, A::Distribute, false);
  add(K::Quote, 0, A::Left, false);
  // A rule is written as an ordinary paragraph with a bottom border and keeps its text; having no
  // alignment, it gets \ql.
  add(K::Rule, 0, std::nullopt, false);
  Para marked;
  // The brace must be escaped in both the start and the end mark, since a bare one would open a
  // group. A bookmark without an end is written as a start and an end side by side, and the
  // equation beside it as its source text.
  marked.inlines.push_back(Inline{Inline::Bookmark{"a{b"}});
  marked.inlines.push_back(Inline{Inline::Equation{"x^2", false}});
  blocks.emplace_back(std::move(marked));
  const std::string body = body_of(write(model::Flow{blocks, {}}));
  EXPECT_EQ(body,
            "\\pard\\plain\\s2\\outlinelevel1\\qc\\sb240\\sa80\\keepn\\b\\fs32 t\\par\n"
            "\\pard\\plain\\s1\\outlinelevel0\\qr\\pagebb\\sb240\\sa80\\keepn\\b\\fs40 t\\par\n"
            "\\pard\\plain\\s6\\outlinelevel5\\qj\\sb240\\sa80\\keepn\\b\\fs22 t\\par\n"
            "\\pard\\plain\\s7\\qj\\sa80\\fs56 t\\par\n"
            "\\pard\\plain\\s8\\ql\\li720\\ri720\\i t\\par\n"
            "\\pard\\plain\\ql\\brdrb\\brdrs\\brdrw15\\brsp20 t\\par\n"
            "\\pard\\plain\\ql {\\*\\bkmkstart a\\{b}{\\*\\bkmkend a\\{b}x^2\\par\n}\n");
}

// Gives only the kind and the level and names no list, so the writer has to work out from the run
// of items where one list ends and the next begins. Use named_item where the list is known.
model::FBlock item(bool ordered, uint8_t level, std::string text) {
  Para p = text_para(std::move(text));
  p.list = model::ListInfo{ordered, level};
  return p;
}

TEST(RtfWriter, ListRunsAndDefinitions) {
  // A bulleted list, a numbered one at level 0 after it, a numbered level
  // inside the bulleted list, and an item past level 8.
  const std::string out = write(model::Flow{
      {item(false, 0, "b1"), item(true, 1, "n1"), item(false, 0, "b2"), item(true, 0, "n2"), item(true, 12, "deep"),
       text_para("plain"), item(true, 1, "first"), item(true, 0, "second"), text_para("gap"), item(true, 1, "x"),
       item(false, 0, "y")},
      {}});
  // A list ends where an item's kind at a level the list has fixed
  // differs (n2 after the bulleted b2), and at a paragraph; a level no item
  // fixed yet takes the next item's kind (y in the list x opened).
  const std::string rest = after_styles(out);
  // The list tables must follow the style sheet directly, before the information group; the next
  // checks look at pieces of the same stretch.
  ASSERT_TRUE(rest.starts_with("{\\*\\listtable\n{\\list\\listtemplateid1\\listhybrid")) << rest;
  // The first byte of \leveltext is its length and \levelnumbers holds the places of the numbers.
  // A bullet is one character with no number, hence \'01 and an empty \levelnumbers; "a." is two
  // characters, the placeholder \'01 for level 1 and a dot, with the number in place 1. Level 1 is
  // lettered because n1 fixed it as numbered, while level 2, which no item uses, stays a bullet.
  EXPECT_NE(rest.find("{\\listlevel\\levelnfc23\\levelnfcn23\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1"
                      "\\levelspace0\\levelindent0{\\leveltext\\'01\\u8226?;}{\\levelnumbers;}\\fi-360\\li720\\lin720}"
                      "{\\listlevel\\levelnfc4\\levelnfcn4\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1"
                      "\\levelspace0\\levelindent0{\\leveltext\\'02\\'01.;}{\\levelnumbers\\'01;}\\fi-360\\li1440"
                      "\\lin1440}{\\listlevel\\levelnfc23\\levelnfcn23"),
            std::string::npos)
      << rest;
  // The item at level 12 is held to level 8, the last of the nine. The indent is 720 twips per
  // level, so level 8 stands at 9 * 720 = 6480.
  EXPECT_NE(rest.find("\\'08.;}{\\levelnumbers\\'01;}\\fi-360\\li6480\\lin6480}{\\listname ;}\\listid2}"),
            std::string::npos)
      << rest;
  // Four lists come out of the eleven blocks: b1, n1, b2; then n2, deep; then first, second; then
  // x, y. Each has one override without changes, and the paragraphs refer to the override by \ls.
  EXPECT_NE(rest.find("}\n{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
                      "{\\listoverride\\listid2\\listoverridecount0\\ls2}{\\listoverride\\listid3"
                      "\\listoverridecount0\\ls3}{\\listoverride\\listid4\\listoverridecount0\\ls4}}\n{\\info}"),
            std::string::npos)
      << rest;
  const std::string body = body_of(out);
  // \listtext repeats the label as plain text for readers that know no lists, so it must agree
  // with the list table: n1 shows "a." because level 1 is lettered.
  EXPECT_NE(body.find("\\pard\\plain\\ql\\ls1\\ilvl0\\fi-360\\li720\\lin720 {\\listtext\\pard\\plain \\u8226?\\tab}b1\\par\n"
                      "\\pard\\plain\\ql\\ls1\\ilvl1\\fi-360\\li1440\\lin1440 {\\listtext\\pard\\plain a.\\tab}n1\\par\n"
                      "\\pard\\plain\\ql\\ls1\\ilvl0\\fi-360\\li720\\lin720 {\\listtext\\pard\\plain \\u8226?\\tab}b2\\par\n"
                      "\\pard\\plain\\ql\\ls2\\ilvl0\\fi-360\\li720\\lin720 {\\listtext\\pard\\plain 1.\\tab}n2\\par\n"
                      "\\pard\\plain\\ql\\ls2\\ilvl8\\fi-360\\li6480\\lin6480 {\\listtext\\pard\\plain "),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("\\ls3\\ilvl1\\fi-360\\li1440\\lin1440 {\\listtext\\pard\\plain a.\\tab}first\\par\n"
                      "\\pard\\plain\\ql\\ls3\\ilvl0"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("\\ls4\\ilvl1\\fi-360\\li1440\\lin1440 {\\listtext\\pard\\plain a.\\tab}x\\par\n"
                      "\\pard\\plain\\ql\\ls4\\ilvl0\\fi-360\\li720\\lin720 {\\listtext\\pard\\plain \\u8226?\\tab}y"),
            std::string::npos)
      << body;
  // A level-0 item after a first item at level 1 fixes level 0 of the same
  // list, numbered or bulleted.
  for (const bool ordered : {true, false}) {
    // The whole output is written anew for each kind, so the list must be number 1; \ls2 here
    // would mean that the second item had opened a list of its own.
    const std::string two = body_of(write(model::Flow{{item(true, 1, "first"), item(ordered, 0, "next")}, {}}));
    EXPECT_NE(two.find("\\ls1\\ilvl0"), std::string::npos) << two;
  }
  // The numbered level-1 item inside the bulleted list is numbered in the
  // definition of list 1, and list 4's level 0 is bulleted; the numbers and
  // formats read back.
  const model::Flow back = read(out);
  // Stops the test on a wrong count, because the lookups below index the blocks and dereference
  // para() without a check.
  ASSERT_EQ(back.blocks.size(), 11u);
  const auto list = [&](size_t k) { return back.blocks[k].para()->list; };
  // Each item reads back in the list it was written in.
  EXPECT_EQ(list(0), (model::ListInfo{false, 0, std::nullopt, std::nullopt, 1}));
  // The fields are ordered, level, number, format and list. A bulleted item such as the one before
  // has neither number nor format.
  EXPECT_EQ(list(1), (model::ListInfo{true, 1, 1u, brivel::doc::NumFormat::LowerLetter, 1}));
  EXPECT_EQ(list(3), (model::ListInfo{true, 0, 1u, brivel::doc::NumFormat::Decimal, 2}));
  EXPECT_EQ(list(4), (model::ListInfo{true, 8, 1u, brivel::doc::NumFormat::LowerRoman, 2}));
  EXPECT_FALSE(list(5));
  // "second" follows an item below it: a reader counts its level as
  // numbered already.
  EXPECT_EQ(list(7), (model::ListInfo{true, 0, 2u, brivel::doc::NumFormat::Decimal, 3}));
  EXPECT_EQ(list(10), (model::ListInfo{false, 0, std::nullopt, std::nullopt, 4}));
  // The placeholders in a level text count from 1, so %2 stands for the number of level 1, which
  // is the level of n1.
  EXPECT_EQ(back.level_text(*list(1)), "%2.");
  EXPECT_EQ(back.blocks[0].para()->text(), "b1");
}

model::Cell cell_of(std::vector<model::FBlock> blocks) {
  model::Cell cell;
  cell.blocks = std::move(blocks);
  return cell;
}

TEST(RtfWriter, Tables) {
  model::FTable table;
  // Points become running right edges in twips: 72 is 1440, 36 more make 2160, and 0.5 more makes
  // 2170. The last column is thin so that rounding or a lost column shows in the numbers.
  table.widths = {72, 36, 0.5f};
  model::Cell head = cell_of({text_para("H")});
  head.header = true;
  model::Cell wide = head;
  // Covers the second and third columns, so the header row has only two edges, 1440 and 2170, with
  // 2160 left out.
  wide.colspan = 2;
  model::Cell tall = cell_of({text_para("T"), item(true, 0, "i")});
  // Reaches past the rows that can continue it: only the next one has a covered cell. The writer
  // marks the start with \clvmgf and the covered cell with \clvmrg and writes no count.
  tall.rowspan = 3;
  model::Cell covered;
  covered.covered = true;
  model::FTable inner;
  inner.rows.push_back({cell_of({text_para("n1")}), cell_of({text_para("n2")})});
  model::Cell nested = cell_of({inner});
  // The rows differ in length on purpose: three columns as two cells, three cells, two cells, and
  // none. The empty row must still give a \trowd and \row pair.
  table.rows = {{head, wide}, {tall, cell_of({}), nested}, {covered, cell_of({text_para("z")})}, {}};
  const std::string body = body_of(write(model::Flow{{table, text_para("after")}, {}}));
  const std::string borders =
      "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
  // For the outer table the row's definition comes before its cells; for the nested one it follows
  // them, inside \nesttableprops. After a nested table the outer cell needs a paragraph of its own
  // to carry \cell, which is the empty one before \row. The nested table has no widths, so its two
  // columns are halves of 9360. Header cells come out bold.
  EXPECT_EQ(body,
            "\\trowd\\trgaph108\\trleft0\\trhdr" + borders + "\\cellx1440" + borders + "\\cellx2170\n" +
                "\\pard\\plain\\intbl\\ql {\\b H}\\cell\n\\pard\\plain\\intbl\\ql {\\b H}\\cell\n\\row\n"
                "\\trowd\\trgaph108\\trleft0\\clvmgf" + borders + "\\cellx1440" + borders + "\\cellx2160" + borders +
                "\\cellx2170\n"
                "\\pard\\plain\\intbl\\ql T\\par\n"
                "\\pard\\plain\\intbl\\ql\\ls1\\ilvl0\\fi-360\\li720\\lin720 {\\listtext\\pard\\plain 1.\\tab}i\\cell\n"
                "\\pard\\plain\\intbl \\cell\n"
                "\\pard\\plain\\intbl\\itap2\\ql n1\\nestcell\n\\pard\\plain\\intbl\\itap2\\ql n2\\nestcell\n"
                "\\pard\\plain\\intbl\\itap2{\\*\\nesttableprops\\trowd\\trgaph108\\trleft0" + borders +
                "\\cellx4680" + borders + "\\cellx9360\\nestrow}{\\nonesttables\\par}\n"
                "\\pard\\plain\\intbl \\cell\n\\row\n"
                "\\trowd\\trgaph108\\trleft0\\clvmrg" + borders + "\\cellx1440" + borders + "\\cellx2160\n" +
                "\\pard\\plain\\intbl \\cell\n\\pard\\plain\\intbl\\ql z\\cell\n\\row\n"
                "\\trowd\\trgaph108\\trleft0\n\\row\n"
                "\\pard\\plain\\ql after\\par\n}\n");

  // Widths that do not fit the grid give equal columns; a table without
  // rows writes nothing.
  model::FTable plain;
  // Two widths, one of them zero, for three columns: they are dropped as a whole, and each column
  // gets 9360 / 3 = 3120 twips.
  plain.widths = {72, 0};
  plain.rows = {{cell_of({text_para("a")}), cell_of({text_para("b")}), cell_of({text_para("c")})}};
  const std::string equal = body_of(write(model::Flow{{plain, model::FTable{}, text_para("x")}, {}}));
  EXPECT_NE(equal.find("\\cellx3120" + borders + "\\cellx6240" + borders + "\\cellx9360\n"), std::string::npos)
      << equal;
  // The paragraph must follow \row directly, which proves that the table without rows left no
  // trace between them.
  EXPECT_TRUE(equal.ends_with("\\row\n\\pard\\plain\\ql x\\par\n}\n")) << equal;

  // Tables nest eight deep; the ones below the eighth give their
  // paragraphs to its cell.
  model::FTable deep;
  deep.rows = {{cell_of({text_para("bottom")})}};
  // Nine wrappings around the innermost table make ten tables, two more than the writer nests.
  for (int k = 0; k < 9; ++k) {
    model::FTable outer;
    outer.rows = {{cell_of({deep})}};
    deep = std::move(outer);
  }
  const std::string kept = body_of(write(model::Flow{{deep}, {}}));
  // The text of the tenth table ends up in the cell of the eighth, so it is written at \itap8 and
  // no deeper level appears.
  EXPECT_NE(kept.find("\\pard\\plain\\intbl\\itap8\\ql bottom\\nestcell\n"), std::string::npos) << kept;
  EXPECT_EQ(kept.find("\\itap9"), std::string::npos) << kept;
  EXPECT_NE(kept.find("\\pard\\plain\\intbl \\cell\n\\row\n"), std::string::npos) << kept;
  // The reader reads the tables back nested as they were written, the
  // cell that ends after a nested table with one empty paragraph more.
  EXPECT_EQ(texts(read(write(model::Flow{{table, text_para("after")}, {}})).blocks),
            "[H;H/T+i;;[n1;n2]+/;z]|after");
  // Eight opening brackets for the ten tables written. Each of the seven cells around another
  // table ends in "+", the empty paragraph that carries its end mark.
  EXPECT_EQ(texts(read(write(model::Flow{{deep}, {}})).blocks), "[[[[[[[[bottom]+]+]+]+]+]+]+]");

  // A nested table keeps its header row, shading, spans and covered cells.
  model::FTable grid;
  model::Cell top = cell_of({text_para("h")});
  top.header = true;
  model::Cell span = cell_of({text_para("s")});
  span.rowspan = 2;
  span.shading = brivel::doc::Rgb{0x20, 0x40, 0x60};
  model::Cell under;
  under.covered = true;
  grid.rows = {{top, top}, {span, cell_of({text_para("x")})}, {under, cell_of({text_para("y")})}};
  model::FTable holder;
  holder.rows = {{cell_of({text_para("before"), grid})}};
  const model::Flow back = read(write(model::Flow{{holder}, {}}));
  // Must stop the test on a mismatch: the next line reaches for the second block of the cell,
  // which is the nested table only when the shape is right. "before" is block 0, and the trailing
  // "+" is the empty paragraph after the table.
  ASSERT_EQ(texts(back), "[before+[h;h/s;x/;y]+]");
  const model::FTable& inner_back = *back.blocks[0].table()->rows[0][0].blocks[1].table();
  EXPECT_TRUE(inner_back.rows[0][0].header && inner_back.rows[0][1].header);
  EXPECT_FALSE(inner_back.rows[1][0].header);
  EXPECT_EQ(inner_back.rows[1][0].rowspan, 2u);
  EXPECT_EQ(inner_back.rows[1][0].shading, span.shading);
  EXPECT_TRUE(inner_back.rows[2][0].covered);
}

TEST(RtfWriter, PicturesByTheirOwnBytes) {
  using brivel::test::Pixels;
  const std::vector<uint8_t> png = brivel::test::png_bytes(Pixels::filled(3, 2, 0x112233FF), false);
  const std::vector<uint8_t> gif = brivel::test::gif_bytes(Pixels::filled(5, 4, 0xFF0000FF));
  const std::vector<uint8_t> jpeg = brivel::test::jpeg_bytes(Pixels::filled(8, 8, 0x00FF00FF));
  // The size is in points and has nothing to do with the pixels: 10.03 * 20 = 200.6 becomes
  // \picwgoal201 and 20 becomes \pichgoal400, while \picw and \pich come from the bytes.
  const auto image = [](std::vector<uint8_t> bytes, std::string ext) {
    model::Img img;
    img.ext = std::move(ext);
    img.data = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    img.width = 10.03f;
    img.height = 20;
    Para p;
    p.inlines.push_back(Inline{Inline::Image{img}});
    return model::FBlock(std::move(p));
  };
  // Thirteen bytes are the GIF signature and the screen descriptor, so the file is recognisable
  // but holds no image to decode.
  std::vector<uint8_t> broken_gif(gif.begin(), gif.begin() + 13);
  const std::vector<uint8_t> emf = {1, 0, 0, 0, 0x6C, 0, 0, 0};
  std::vector<uint8_t> big(5000, 0xAB);
  // Several names contradict the bytes: a GIF called jpeg and a PNG called bmp. The writer has to
  // go by the content.
  const std::string out = write(model::Flow{
      {image(png, "png"), image(gif, "gif"), image(gif, "jpeg"), image(jpeg, "jpg"), image(broken_gif, "gif"),
       image(emf, "emf"), image(png, "bmp")},
      {}});
  const std::string body = body_of(out);
  std::string png_hex;
  for (size_t k = 0; k < png.size(); ++k) {
    constexpr std::string_view HEX = "0123456789abcdef";
    png_hex += HEX[png[k] >> 4];
    png_hex += HEX[png[k] & 15];
    // Breaks after every 64th byte and after the last one. The single condition keeps a length
    // that is a multiple of 64 from getting two line ends.
    if (k % 64 == 63 || k + 1 == png.size()) png_hex += '\n';
  }
  // Makes sure the data fills more than one line; with a smaller picture the wrapping would go
  // untested.
  ASSERT_GT(png.size(), 64u);
  EXPECT_TRUE(body.starts_with("\\pard\\plain\\ql {\\pict\\pngblip\\picw3\\pich2\\picwgoal201\\pichgoal400\n" +
                               png_hex + "}\\par\n"))
      << body;
  // GIF bytes, whatever their name says, are written again as PNG.
  const model::Flow back = read(out);
  ASSERT_EQ(back.blocks.size(), 7u);
  std::vector<std::string> kinds;
  for (const auto& block : back.blocks) {
    const auto& inlines = block.para()->inlines;
    // A dash stands for a paragraph that came back without a picture. The ones that cannot be
    // written lose only the picture, so the count of blocks stays seven and the positions still
    // match the input.
    kinds.push_back(inlines.empty() ? "-" : inlines[0].as<Inline::Image>()->img.ext);
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"png", "png", "png", "jpeg", "-", "-", "png"}));
  const auto& regif = back.blocks[1].para()->inlines[0].as<Inline::Image>()->img;
  // The pixel size survives the change from GIF to PNG; only the format is new.
  EXPECT_EQ(model::image_px(*regif.data), (std::pair<uint32_t, uint32_t>{5, 4}));
  EXPECT_NE(body.find("{\\pict\\jpegblip\\picw8\\pich8\\picwgoal201\\pichgoal400\n"), std::string::npos);
  // Hexadecimal lines hold 64 bytes.
  for (size_t at = body.find("\\pngblip"); at != std::string::npos; at = body.find("\\pngblip", at + 1)) {
    const size_t start = body.find('\n', at) + 1;
    const size_t end = body.find('}', start);
    size_t line = 0;
    for (size_t k = start; k < end; ++k) {
      if (body[k] == '\n') {
        EXPECT_LE(line, 128u);
        line = 0;
      } else {
        ++line;
      }
    }
  }
}

TEST(RtfWriter, ReencodingStaysWithinTheLimits) {
  using brivel::test::Pixels;
  // A BMP wider than 16,384 pixels is not decoded: it is left out, and said.
  const std::vector<uint8_t> wide = brivel::test::bmp_bytes(Pixels::filled(16'385, 1, 0x808080FF), 24);
  // Exactly at the limit, so together with the picture one pixel wider it pins the comparison:
  // 16,384 is kept and 16,385 is not.
  const std::vector<uint8_t> fits = brivel::test::bmp_bytes(Pixels::filled(16'384, 1, 0x808080FF), 24);
  for (const auto& [bytes, kept] : {std::pair{wide, false}, std::pair{fits, true}}) {
    model::Img img;
    img.ext = "bmp";
    img.data = std::make_shared<const std::vector<uint8_t>>(bytes);
    img.width = 100;
    img.height = 1;
    Para p;
    p.inlines.push_back(Inline{Inline::Image{img}});
    const std::string body = body_of(write(model::Flow{{p}, {}}));
    EXPECT_EQ(body.find("\\pngblip\\picw16384\\pich1\\picwgoal2000\\pichgoal20\n") != std::string::npos, kept)
        << body.substr(0, 200);
    if (!kept) {
      // Only the picture goes; its paragraph stays, written as an empty one.
      EXPECT_EQ(body, "\\pard\\plain\\ql \\par\n}\n");
    }
  }
  namespace doc = brivel::doc;
  // left_out looks at a document, not a flow, so the same wide picture is placed in one here. The
  // message must count what the export above dropped, in the singular for one picture.
  doc::Document document = doc::Document::from_text("x");
  doc::Paragraph& para = *document.body[0].make_mut().para();
  doc::obj::Image image;
  image.media = document.add_media(wide, "bmp");
  image.w = 100;
  image.h = 1;
  (void)para.insert_object(para.text.size(), doc::InlineObject(std::move(image)), doc::CharPropsRef());
  EXPECT_EQ(rtf::left_out(document), (std::vector<std::string>{"1 picture that can't be written as PNG or JPEG"}));
}

TEST(RtfWriter, PageSetupRoundsAndSaturates) {
  brivel::doc::SectionProps page;
  // Halves round away from zero: 612.025 * 20 is about 12240.5 and gives 12241, and -0.025 * 20 =
  // -0.5 gives -1, while 0.024 * 20 = 0.48 gives 0. NaN becomes 0, and values too large for a
  // 64-bit integer stop at its ends instead of overflowing in the conversion.
  page.page_w = 612.025f;
  page.page_h = std::numeric_limits<float>::quiet_NaN();
  page.margin_left = -0.025f;
  page.margin_right = 1e30f;
  page.margin_top = -1e30f;
  page.margin_bottom = 0.024f;
  const std::string out = rtf::export_flow(model::Flow{}, "Aptos", page);
  EXPECT_NE(out.find("\\paperw12241\\paperh0\\margl-1\\margr9223372036854775807\\margt-9223372036854775808"
                     "\\margb0\\viewkind4\n"),
            std::string::npos)
      << out;
}

TEST(RtfWriter, InformationGroup) {
  struct Case {
    std::string created;
    std::string group;
  };
  // The parts are read from fixed places and the separators are not checked, so slashes pass. A
  // date part that is no number, as "3-" in "2024-3-5", drops the whole group, but a bad or cut
  // hour or minute only becomes 0: "T1" gives hour 0, and "xx:30" keeps its 30. A plus sign counts
  // as part of a number, so "+024" is the year 24. Seconds are not written.
  const std::vector<Case> cases = {
      {"2024-03-05T07:08:09Z", "{\\creatim\\yr2024\\mo3\\dy5\\hr7\\min8}"},
      {"2024-03-05", "{\\creatim\\yr2024\\mo3\\dy5\\hr0\\min0}"},
      {"2024-03-05T1", "{\\creatim\\yr2024\\mo3\\dy5\\hr0\\min0}"},
      {"2024/03/05 xx:30", "{\\creatim\\yr2024\\mo3\\dy5\\hr0\\min30}"},
      {"+024-+3-05T07:08", "{\\creatim\\yr24\\mo3\\dy5\\hr7\\min8}"},
      {"2024-3-5T07:08", ""},
      {"2024-03", ""},
      {"\u00e9024-03-05", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    model::Meta meta;
    meta.created = c.created;
    // The closing brace right after the group shows that nothing else is in it; for a date that
    // cannot be read, the information group must be empty.
    EXPECT_NE(write(model::Flow{{}, meta}).find("{\\info" + c.group + "}\n"), std::string::npos) << c.created;
  }
  // The fields are title, author, subject, keywords, description and creation time. The empty
  // subject must leave no group behind, and the texts are escaped like any others.
  model::Meta meta{"T{", "A\u00e9", "", "k", "d", ""};
  EXPECT_NE(write(model::Flow{{}, meta}).find("{\\info{\\title T\\{}{\\author A\\u233?}{\\keywords k}{\\doccomm d}}\n"),
            std::string::npos);
}

TEST(RtfWriter, WhatReadsBack) {
  Fmt bold;
  bold.bold = true;
  Fmt link;
  // The quotes are written as %22 and must come back as quotes, so the link is compared with the
  // address as given here.
  link.link = "https://example.com/?a=\"b\"";
  Para heading = text_para("Head \u00e9\U0001F600");
  heading.kind = model::ParaKind::Heading;
  heading.level = 3;
  Para p = text_para("plain ");
  p.push_text("bold", bold);
  p.push_text(" link", link);
  p.inlines.push_back(Inline{Inline::Bookmark{"here"}});
  model::FTable table;
  table.rows = {{cell_of({text_para("a")}), cell_of({text_para("b")})}};
  // The time ends in :00 because the RTF group holds no seconds; any other value could not read
  // back equal.
  model::Meta meta{"Title", "Author", "Subject", "Keys", "About", "2024-02-29T10:11:00Z"};
  const model::Flow flow{{heading, p, table, text_para("end")}, meta};
  const std::string out = write(flow);
  // The cast matters where char is signed: a byte of 0x80 or more would be negative and pass the
  // comparison. The accent and the emoji in the heading give the check something to catch.
  EXPECT_TRUE(std::ranges::all_of(out, [](char c) { return static_cast<uint8_t>(c) < 0x80; }));
  const model::Flow back = read(out);
  EXPECT_EQ(back.meta, meta);
  EXPECT_EQ(texts(back), "Head \u00e9\U0001F600|plain bold link|[a;b]|end");
  EXPECT_EQ(back.blocks[0].para()->kind, model::ParaKind::Heading);
  EXPECT_EQ(back.blocks[0].para()->level, 3);
  const auto all = runs(*back.blocks[1].para());
  // The bookmark is an inline but no text run, so only plain, bold and link count; the lookups
  // below depend on it.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_TRUE(all[1].fmt.bold);
  EXPECT_EQ(all[2].fmt.link, link.link);
  EXPECT_EQ(back.blocks[1].para()->inlines.back().as<Inline::Bookmark>()->name, "here");
}

TEST(RtfWriter, SaysWhatItLeavesOut) {
  namespace doc = brivel::doc;
  doc::Document document = doc::Document::from_text("x");
  // Checked before the pictures are added, to show that a plain document reports nothing.
  EXPECT_TRUE(rtf::left_out(document).empty());
  doc::Paragraph& para = *document.body[0].make_mut().para();
  const std::vector<uint8_t> emf = {1, 0, 0, 0, 0x6C, 0, 0, 0};
  // Two pictures must give one line with the count and the plural, not one line for each.
  for (int k = 0; k < 2; ++k) {
    doc::obj::Image image;
    image.media = document.add_media(emf, "emf");
    image.w = 10;
    image.h = 10;
    (void)para.insert_object(para.text.size(), doc::InlineObject(std::move(image)), doc::CharPropsRef());
  }
  EXPECT_EQ(rtf::left_out(document), (std::vector<std::string>{"2 pictures that can't be written as PNG or JPEG"}));

  // Drop caps: the text is written, the dropped initials are said.
  doc::Document dropped = doc::Document::from_text("Drop\nanother\nthird");
  // The paragraph between is left without a drop cap, so the expected 2 counts the paragraphs
  // concerned and not all three.
  for (const uint32_t k : {0u, 2u}) {
    doc::ParaProps props = dropped.body[k]->para()->props;
    props.drop_cap = 3;
    dropped.body[k].make_mut().para()->props = props;
  }
  EXPECT_EQ(rtf::left_out(dropped), (std::vector<std::string>{"the drop caps of 2 paragraphs"}));
}

// ---------------------------------------------------------------- lists as the source has them

model::Para named_item(uint32_t list, bool ordered, uint8_t level, std::string text, std::string label = {}) {
  // The list number counts from 1, so 1 means the first entry of Flow::lists. The label is what
  // the source shows, and the writer puts it into \listtext. The item's own number stays unset
  // unless a test fills it in.
  Para p = text_para(std::move(text));
  p.list = model::ListInfo{ordered, level};
  p.list->list = list;
  p.list_label = std::move(label);
  return p;
}

// Fills up to nine levels, the number an RTF list has, so that a case needs to state only the
// levels it is about.
model::ListDef list_def(std::vector<model::ListLevelDef> levels) {
  model::ListDef def;
  def.levels = std::move(levels);
  def.levels.resize(9);
  return def;
}

// Each level's \\leveltext holds the label as the source makes it (each
// number a character naming its level, \\levelnumbers the places of the
// numbers), with its number type, start and legal numbering.
TEST(RtfWriter, LevelTextAsTheSourceHasIt) {
  using F = brivel::doc::NumFormat;
  const struct {
    std::vector<model::ListLevelDef> levels;
    uint8_t level;
    std::string expected;
  } cases[] = {
      {{{F::Decimal, "%1)"}}, 0,
       "{\\listlevel\\levelnfc0\\levelnfcn0\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1\\levelspace0"
       "\\levelindent0{\\leveltext\\'02\\'00);}{\\levelnumbers\\'01;}\\fi-360\\li720\\lin720}"},
      {{{F::Decimal, "Chapter %1."}}, 0, "{\\leveltext\\'0aChapter \\'00.;}{\\levelnumbers\\'09;}"},
      {{{F::Decimal, "Chapter %1."}, {F::Decimal, "%1.%2"}}, 1,
       "{\\leveltext\\'03\\'00.\\'01;}{\\levelnumbers\\'01\\'03;}\\fi-360\\li1440"},
      {{{F::UpperRoman, "Article %1.", 7}}, 0,
       "\\levelnfc1\\levelnfcn1\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat7\\levelspace0\\levelindent0"
       "{\\leveltext\\'0aArticle \\'00.;}"},
      {{{F::DecimalZero, "(%1)"}}, 0, "\\levelnfc22\\levelnfcn22"},
      {{{F::Ordinal, "%1", 4}}, 0, "\\levelnfc5\\levelnfcn5\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat4"},
      {{{F::Decimal, "%1."}, {F::Decimal, "%1.%2.", 1, true}}, 1, "\\levelstartat1\\levellegal1\\levelspace0"},
      {{{F::None, "-"}}, 0, "\\levelnfc255\\levelnfcn255\\leveljc0"},
      {{{F::None, "-"}}, 0, "{\\leveltext\\'01-;}{\\levelnumbers;}"},
      {{{F::None, ""}}, 0, "{\\leveltext\\'00;}{\\levelnumbers;}"},
      {{{F::Bullet, "\u2013"}}, 0, "\\levelnfc23\\levelnfcn23"},
      {{{F::Bullet, "\u2013"}}, 0, "{\\leveltext\\'01\\u8211?;}{\\levelnumbers;}"},
      {{{F::Bullet, "\uF0B7"}}, 0, "{\\leveltext\\'01\\u8226?;}{\\levelnumbers;}"},
      {{{F::Decimal, "{%1;}\u00e9"}}, 0, "{\\leveltext\\'05\\'7b\\'00\\'3b\\'7d\\u233?;}{\\levelnumbers\\'02;}"},
  };
  for (const auto& c : cases) {
    std::vector<model::FBlock> blocks;
    // Adds an item on each level down to the one under test. Each item's number equals the level's
    // start, so the numbering agrees with the definition.
    for (uint8_t k = 0; k <= c.level; ++k) {
      blocks.emplace_back(named_item(1, true, k, "item"));
      blocks.back().para()->list->number = c.levels[k].start;
    }
    model::Flow flow{blocks, {}};
    flow.lists = {list_def(c.levels)};
    const std::string out = write(flow);
    // Finds the first level group, or for a level above 0 the next one after it. It reaches no
    // further than level 1, so a case for a deeper level needs another search.
    const size_t level = out.find("{\\listlevel", out.find("{\\listlevel") + (c.level > 0 ? 1 : 0));
    ASSERT_NE(level, std::string::npos) << out;
    // Cuts from the start of the level to the first brace after \lin, its last word. The search
    // must start at \lin, since the inner groups close with braces earlier.
    const std::string group = out.substr(level, out.find('}', out.find("\\lin", level)) - level + 1);
    EXPECT_NE(group.find(c.expected), std::string::npos) << c.levels.back().text << "\n" << group;
  }
  // A 300-character text is cut to the 255 characters RTF can count.
  model::Flow long_text{{named_item(1, true, 0, "x")}, {}};
  // The length is a single byte, so 255, \'ff, is the most it can state. The number at the end
  // falls away with the cut, which is why \levelnumbers must be empty.
  long_text.lists = {list_def({{F::Decimal, std::string(300, 'a') + "%1"}})};
  EXPECT_NE(write(long_text).find("{\\leveltext\\'ff" + std::string(255, 'a') + ";}{\\levelnumbers;}"),
            std::string::npos);
}

// Items of two lists interleaved, one nested in the other, keep their own
// lists (and so their own counters) across each other and across plain
// paragraphs; each item's label is the one the source shows, a level
// numbered "none" its text without a number.
TEST(RtfWriter, ItemsStayInTheirOwnList) {
  using F = brivel::doc::NumFormat;
  // The last item gives no label and its level is numbered "none", so the writer has to make one
  // from "(%3)"; with no number to put in, "()" is left.
  model::Flow flow{{named_item(1, true, 0, "a", "1."), named_item(1, true, 0, "b", "2."),
                    named_item(2, true, 1, "c", "1)"), named_item(2, true, 1, "d", "2)"),
                    named_item(1, true, 0, "e", "3."), named_item(1, true, 1, "f", "a."), named_item(2, true, 1, "g", "3)"),
                    text_para("between"), named_item(1, true, 0, "i", "4."), named_item(1, false, 2, "none")},
                   {}};
  flow.lists = {list_def({{F::Decimal, "%1."}, {F::LowerLetter, "%2."}, {F::None, "(%3)"}}),
                list_def({{F::Decimal, "%1)"}, {F::Decimal, "%2)"}})};
  const std::string body = body_of(write(flow));
  std::vector<std::string> items;
  for (size_t at = body.find("\\ls"); at != std::string::npos; at = body.find("\\ls", at + 1)) {
    // The 12 is the length of "\pard\plain " with its space; the label runs from there to \tab.
    // Each entry thus reads as the override number, a space and the label.
    const size_t label = body.find("\\pard\\plain ", at) + 12;
    items.push_back(body.substr(at + 3, body.find('\\', at + 3) - at - 3) + " " +
                    body.substr(label, body.find("\\tab}", label) - label));
  }
  EXPECT_EQ(items, (std::vector<std::string>{"1 1.", "1 2.", "2 1)", "2 2)", "1 3.", "1 a.", "2 3)", "1 4.", "1 ()"}))
      << body;
  const model::Flow back = read(write(flow));
  // No number was set on these items, so the 3 and the 4 are the reader's own count, which goes
  // right only if each list counts past the items of the other.
  EXPECT_EQ(back.blocks[6].para()->list->number, 3u);
  EXPECT_EQ(back.blocks[8].para()->list->number, 4u);
  // An item whose number its list's count would not give takes an
  // override of the same list that restarts its level there; the list's
  // later items go on with it, and the level above counts on.
  model::Flow restarted{{named_item(1, true, 0, "one", "1."), named_item(1, true, 1, "one one", "1.1."),
                         named_item(1, true, 1, "one seven", "1.7."), named_item(1, true, 1, "one eight", "1.8."),
                         named_item(1, true, 0, "two", "2.")},
                        {}};
  // The jump from 1 to 7 is what the count would not give. The 8 then follows by itself, and the 2
  // must come from the outer level's count, undisturbed by the restart.
  const uint32_t numbers[] = {1, 1, 7, 8, 2};
  for (size_t k = 0; k < std::size(numbers); ++k) restarted.blocks[k].para()->list->number = numbers[k];
  restarted.lists = {list_def({{F::Decimal, "%1."}, {F::Decimal, "%1.%2."}})};
  const std::string out = write(restarted);
  // A restart must not become a second list, or the items would no longer belong together.
  EXPECT_EQ(out.find("\\listid2"), std::string::npos) << out;
  // The override states two levels because entries go by position: the empty first one leaves
  // level 0 alone, and the second restarts level 1 at 7.
  EXPECT_NE(out.find("{\\listoverride\\listid1\\listoverridecount0\\ls1}"
                     "{\\listoverride\\listid1\\listoverridecount2{\\lfolevel}"
                     "{\\lfolevel\\listoverridestartat\\levelstartat7}\\ls2}}"),
            std::string::npos)
      << out;
  const std::string restarted_body = body_of(out);
  EXPECT_NE(restarted_body.find("\\ls2\\ilvl1\\fi-360\\li1440\\lin1440 {\\listtext\\pard\\plain 1.7.\\tab}one seven"),
            std::string::npos)
      << restarted_body;
  EXPECT_NE(restarted_body.find("\\ls2\\ilvl0\\fi-360\\li720\\lin720 {\\listtext\\pard\\plain 2.\\tab}two"),
            std::string::npos)
      << restarted_body;
  const model::Flow again = read(out);
  ASSERT_EQ(again.blocks.size(), std::size(numbers));
  for (size_t k = 0; k < std::size(numbers); ++k) {
    EXPECT_EQ(again.blocks[k].para()->list->number, numbers[k]) << k;
    // Both overrides must lead back to the same list; the reader's list number is therefore 1 for
    // all five items.
    EXPECT_EQ(again.blocks[k].para()->list->list, 1u) << k;
  }
}

// The document's own paragraph styles go into the style sheet by name; a
// bookmark around text is a range.
TEST(RtfWriter, NamedStylesAndBookmarkRanges) {
  Para caption = text_para("Figure 1");
  caption.style = "Caption";
  Para own = text_para("own");
  // The semicolon ends a name in the style sheet, so it must be written as \'3b there.
  own.style = "Mine; too";
  Para again = text_para("again");
  again.style = "Caption";
  Para marked;
  marked.inlines.push_back(Inline{Inline::Bookmark{"range"}});
  marked.push_text("text", {});
  marked.inlines.push_back(Inline{Inline::BookmarkEnd{"range"}});
  marked.inlines.push_back(Inline{Inline::Bookmark{"point"}});
  const std::string out = write(model::Flow{{caption, own, again, marked}, {}});
  // The document's styles are numbered from 10 in the order of first use, and "Caption", used
  // twice, gets one entry.
  EXPECT_NE(out.find("{\\s9\\sbasedon0\\snext9\\sa0\\fs20 Code;}{\\s10\\sbasedon0\\snext10 Caption;}"
                     "{\\s11\\sbasedon0\\snext11 Mine\\'3b too;}}\n"),
            std::string::npos)
      << out;
  const std::string body = body_of(out);
  EXPECT_NE(body.find("\\pard\\plain\\s10\\ql Figure 1\\par\n\\pard\\plain\\s11\\ql own\\par\n"
                      "\\pard\\plain\\s10\\ql again\\par\n"),
            std::string::npos)
      << body;
  // A range has its text between the marks, while a point is a start with its end directly after
  // it; that nearness is what lets the reader tell them apart.
  EXPECT_NE(body.find("{\\*\\bkmkstart range}text{\\*\\bkmkend range}{\\*\\bkmkstart point}{\\*\\bkmkend point}"),
            std::string::npos)
      << body;
  // The range reads back as a range, the point as a point.
  const model::Flow marks = read(out);
  ASSERT_EQ(marks.blocks.size(), 4u);
  const std::vector<Inline>& inlines = marks.blocks[3].para()->inlines;
  ASSERT_EQ(inlines.size(), 4u);
  EXPECT_EQ(inlines[0].as<Inline::Bookmark>()->name, "range");
  EXPECT_EQ(inlines[2].as<Inline::BookmarkEnd>()->name, "range");
  EXPECT_EQ(inlines[3].as<Inline::Bookmark>()->name, "point");
  // Read back, a paragraph names its style again; Normal and the kinds'
  // styles name none.
  Para normal = text_para("plain");
  const model::Flow back = read(write(model::Flow{{caption, normal, again}, {}}));
  ASSERT_EQ(back.blocks.size(), 3u);
  EXPECT_EQ(back.blocks[0].para()->style, "Caption");
  EXPECT_EQ(back.blocks[1].para()->style, "");
  EXPECT_EQ(back.blocks[2].para()->style, "Caption");
  // Checks the other direction with a hand-written sheet: \s3 there is a heading, which becomes
  // the paragraph's kind and must not also appear as a style name.
  EXPECT_EQ(read("{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s3 heading 3;}}\\pard\\s3 h\\par\\pard\\s0 n\\par}").blocks[0]
                .para()
                ->style,
            "");

  // With what the styles give: the entry holds it, and so does every
  // paragraph of the style after \s (its own alignment first); a run does
  // not repeat what the style gives.
  model::Flow styled{{caption, own, again}, {}};
  Fmt caption_fmt;
  caption_fmt.italic = true;
  caption_fmt.size = 9;
  caption_fmt.color = Rgb{0x0E, 0x28, 0x41};
  Fmt own_fmt;
  own_fmt.bold = true;
  own_fmt.font = "Georgia";
  // Caption gives no alignment and the other style centres. The paragraph "own" is set to the
  // right further down, so its \qr must win over the \qc in the style's entry.
  styled.styles = {{"Caption", caption_fmt, std::nullopt}, {"Mine; too", own_fmt, brivel::doc::Align::Center}};
  Fmt bold_italic;
  bold_italic.bold = true;
  bold_italic.italic = true;
  // The style already gives italic, so this run is written with \b alone. The two spaces in the
  // expected "{\b  more}" are the one that ends the control word and the one that belongs to the
  // text.
  styled.blocks[2].para()->push_text(" more", bold_italic);
  styled.blocks[1].para()->align = brivel::doc::Align::Right;
  const std::string with_fmt = write(styled);
  EXPECT_NE(with_fmt.find("{\\s10\\sbasedon0\\snext10\\i\\fs18\\cf1 Caption;}"
                          "{\\s11\\sbasedon0\\snext11\\qc\\b\\f1 Mine\\'3b too;}}\n"),
            std::string::npos)
      << with_fmt;
  // Georgia and the colour appear in no run, only in the styles, so the tables must be filled from
  // the styles as well. 0x0E, 0x28 and 0x41 are 14, 40 and 65.
  EXPECT_NE(with_fmt.find("{\\fonttbl{\\f0\\fswiss\\fcharset0 Aptos;}{\\f1\\fswiss\\fcharset0 Georgia;}}\n"
                          "{\\colortbl;\\red14\\green40\\blue65;}"),
            std::string::npos)
      << with_fmt;
  EXPECT_NE(body_of(with_fmt).find("\\pard\\plain\\s10\\ql\\i\\fs18\\cf1 Figure 1\\par\n"
                                   "\\pard\\plain\\s11\\qr\\b\\f1 own\\par\n"
                                   "\\pard\\plain\\s10\\ql\\i\\fs18\\cf1 again{\\b  more}\\par\n"),
            std::string::npos)
      << body_of(with_fmt);
}

// What a document's own styles give reaches our reader: each run shows the
// format the style and the run give together, under the style's name, with
// the paragraph's or the style's alignment.
TEST(RtfWriter, NamedStylesCarryTheirFormats) {
  const std::vector<named_style_cases::Case> cases = named_style_cases::cases();
  // Goes through export_doc because the styles belong to a document; the cases both build it and
  // check it, so the two calls must be given the same list.
  const std::string out = rtf::export_doc(named_style_cases::document(cases));
  named_style_cases::expect_read_back(read(out), cases, true);
}

}  // namespace writer_test
