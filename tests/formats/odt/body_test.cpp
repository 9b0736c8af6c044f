// The body: paragraphs and their kinds, white space, lists, tables, frames
// and the elements passed over.
#include "formats/odt/odt.h"

#include "odt_maker.h"
#include "support/picture_bytes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace odt = brivel::formats::odt;
namespace model = brivel::formats::model;
using namespace odt::testing;

namespace {

std::string describe(const std::vector<model::FBlock>& blocks);

// Writes a paragraph in the short notation of the expected strings: the kind, then [n0] or [b0]
// for an ordered or bulleted list and its level, ^ for a page break, = and the alignment, a colon
// and the content. Bookmarks stand in braces and pictures in angle brackets as extension and
// alternative text. Other inlines and all text formats leave no trace, so formats need checks of
// their own, as in BaseFormats.
std::string describe_para(const model::Para& p) {
  std::string out;
  switch (p.kind) {
    case model::ParaKind::Normal:
      out = "p";
      break;
    case model::ParaKind::Heading:
      out = "h" + std::to_string(p.level);
      break;
    case model::ParaKind::Title:
      out = "title";
      break;
    case model::ParaKind::Quote:
      out = "quote";
      break;
    case model::ParaKind::Code:
      out = "code";
      break;
    case model::ParaKind::Rule:
      out = "rule";
      break;
  }
  if (p.list) out += std::string("[") + (p.list->ordered ? "n" : "b") + std::to_string(p.list->level) + "]";
  if (p.page_break) out += "^";
  // The alignment is printed as the number of its enumerator. The expected strings rely on it: 1
  // for center, 2 for end, 3 for justify, so reordering the enum breaks them.
  if (p.align) out += "=" + std::to_string(static_cast<int>(*p.align));
  out += ":";
  for (const model::Inline& in : p.inlines) {
    if (const auto* text = in.as<model::Inline::Text>()) {
      out += text->text;
    } else if (const auto* bookmark = in.as<model::Inline::Bookmark>()) {
      out += "{" + bookmark->name + "}";
    } else if (const auto* image = in.as<model::Inline::Image>()) {
      out += "<" + image->img.ext + " " + image->img.alt + ">";
    }
  }
  return out;
}

// Joins blocks with "|", rows with "/" and puts each cell in brackets: first its flags, then a
// space and its own blocks, written by a call of this same function, so nested tables show in
// full. A cell spanning two columns with one paragraph reads "[c2 p:a]".
std::string describe(const std::vector<model::FBlock>& blocks) {
  std::string out;
  for (const model::FBlock& block : blocks) {
    if (!out.empty()) out += "|";
    if (const model::Para* p = block.para()) {
      out += describe_para(*p);
      continue;
    }
    out += "table(";
    // A block that is not a paragraph is taken to be a table here.
    const model::FTable& t = *block.table();
    for (size_t r = 0; r < t.rows.size(); ++r) {
      if (r > 0) out += "/";
      for (const model::Cell& cell : t.rows[r]) {
        out += "[";
        if (cell.covered) out += "cov";
        if (cell.colspan > 1) out += "c" + std::to_string(cell.colspan);
        if (cell.rowspan > 1) out += "r" + std::to_string(cell.rowspan);
        if (cell.header) out += "H";
        if (cell.shading) out += "bg";
        // A cell without blocks stays "[]", which keeps it apart from a cell with an empty
        // paragraph, "[ p:]".
        if (!cell.blocks.empty()) out += " " + describe(cell.blocks);
        out += "]";
      }
    }
    out += ")";
  }
  return out;
}

// Builds a package around a body and parses it. Automatic styles go into content.xml, named ones
// into styles.xml, and that entry is added only when there are named styles. A parse error fails
// the test but does not stop it: the caller gets an empty flow, and its own comparison then fails
// too. The error is asked for only on failure, since gtest evaluates streamed text only then.
model::Flow read(std::string_view body, std::string_view automatic = "", std::string_view named = "",
                 Parts more = {}, odt::ReadReport* report = nullptr) {
  if (!named.empty()) more.emplace_back("styles.xml", styles_xml(named));
  const auto flow = odt::parse(package(content_xml(body, automatic), std::move(more)), report);
  EXPECT_TRUE(flow) << flow.error();
  return flow ? *flow : model::Flow{};
}

// The text goes in unescaped, so callers can nest spans, notes or frames inside it; a literal "<"
// or "&" would have to be escaped by the caller.
std::string p(std::string_view text, std::string_view style = "") {
  return "<text:p" + (style.empty() ? std::string() : " text:style-name=\"" + std::string(style) + "\"") + ">" +
         std::string(text) + "</text:p>";
}

// Named styles as an office suite writes them, with automatic ones beside.
const std::string NAMED =
    R"(<style:style style:name="Standard" style:family="paragraph"><style:text-properties fo:font-size="14pt"/></style:style>)"
    R"(<style:style style:name="Body" style:family="paragraph" style:parent-style-name="Standard"><style:text-properties fo:font-style="italic"/></style:style>)"
    R"(<style:style style:name="Heading" style:family="paragraph" style:parent-style-name="Standard"/>)"
    R"(<style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph" style:parent-style-name="Heading"><style:text-properties fo:font-size="20pt"/></style:style>)"
    R"(<style:style style:name="Heading_20_2" style:display-name="Heading 2" style:family="paragraph" style:parent-style-name="Heading"/>)"
    R"(<style:style style:name="Outline" style:family="paragraph" style:default-outline-level="3"/>)"
    R"(<style:style style:name="Deep" style:family="paragraph" style:default-outline-level="11"/>)"
    R"(<style:style style:name="Shown" style:display-name="Quote" style:family="paragraph"/>)"
    R"(<style:style style:name="Title" style:family="paragraph"/>)"
    R"(<style:style style:name="Quotations" style:family="paragraph"/>)"
    R"(<style:style style:name="Source_20_Text" style:family="paragraph"/>)"
    R"(<style:style style:name="Preformatted_20_Text" style:family="paragraph"><style:text-properties fo:font-family="Courier New"/></style:style>)"
    R"(<style:style style:name="Centered" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/></style:style>)"
    R"(<style:style style:name="NamedBreak" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>)"
    R"(<style:style style:name="Line" style:family="paragraph"><style:paragraph-properties fo:border-bottom="0.5pt solid #000"/></style:style>)"
    R"(<style:style style:name="Strong" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>)"
    R"(<text:list-style style:name="Mixed"><text:list-level-style-number text:level="1" style:num-format="1"/><text:list-level-style-bullet text:level="2"/></text:list-style>)"
    R"(<text:list-style style:name="Numbers"><text:list-level-style-number text:level="1" style:num-format="1"/><text:list-level-style-number text:level="2" style:num-format="a"/></text:list-style>)"
    R"(<text:list-style style:name="Starts"><text:list-level-style-number text:level="1" style:num-format="A" text:start-value="3"/></text:list-style>)";

// These styles build on the named ones: P1 on Heading_20_1, P3 on NamedBreak, P4 on Centered. They
// only show what they are meant to show when a test passes NAMED as well. P2 sets its page break
// itself, while P3 merely inherits one, and the page break case depends on that difference.
const std::string AUTOMATIC =
    R"(<style:style style:name="P1" style:family="paragraph" style:parent-style-name="Heading_20_1"><style:text-properties fo:font-weight="bold"/></style:style>)"
    R"(<style:style style:name="P2" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:break-before="page" fo:text-align="end"/></style:style>)"
    R"(<style:style style:name="P3" style:family="paragraph" style:parent-style-name="NamedBreak"/>)"
    R"(<style:style style:name="P4" style:family="paragraph" style:parent-style-name="Centered"><style:paragraph-properties fo:text-align="justify"/></style:style>)"
    R"(<style:style style:name="Cell1" style:family="table-cell"><style:table-cell-properties fo:background-color="#ffcc00"/></style:style>)";

TEST(OdtBody, TextAndWhiteSpace) {
  // In the case of the counts, a missing count, a 0 and an "x" each give one space, and "+2" is
  // read as two, hence "a b c d  e". In the case of a paragraph's ends, the literal space before
  // the first text:s goes, its two spaces stay, the space after x stays, the last text:s adds one,
  // and the literal space behind it is dropped.
  const struct {
    const char* what;
    std::string body;
    std::string expected;
  } cases[] = {
      {"runs of white space over two events", p("  one   <text:span>  two  </text:span>  "), "p:one two"},
      {"a space after text:s is dropped", p("a<text:s text:c=\"3\"/> b"), "p:a   b"},
      {"text:s spaces at a paragraph's ends stay, literal ones go", p(" <text:s text:c=\"2\"/>x <text:s/> "),
       "p:  x  "},
      {"text:s counts", p("a<text:s/>b<text:s text:c=\"0\"/>c<text:s text:c=\"x\"/>d<text:s text:c=\"+2\"/>e"),
       "p:a b c d  e"},
      {"a tab and a line break keep the space after them out", p("a <text:tab/> b<text:line-break/> c"),
       "p:a \tb\nc"},
      {"line feeds and carriage returns are spaces", p("a\r\n\tb"), "p:a b"},
      {"tabs and line breaks at a paragraph's ends stay", p("<text:tab/><text:tab/>") + p("<text:tab/>lead") +
                                                                 p("trail<text:tab/>") + p("<text:line-break/>x"),
       "p:\t\t|p:\tlead|p:trail\t|p:\nx"},
      {"text outside paragraphs is dropped", "loose text" + p("kept"), "p:kept"},
      {"an empty body is one empty paragraph", "", "p:"},
      {"a bookmark starts a paragraph", "<text:bookmark text:name=\"b1\"/>" + p("x<text:bookmark-start text:name=\"b2\"/>"),
       "p:{b1}|p:x{b2}"},
      {"unknown elements are transparent", p("a <text:date>1 May</text:date> <text:page-number>3</text:page-number>"),
       "p:a 1 May 3"},
      {"notes, comments, text boxes and declarations leave nothing",
       "<text:sequence-decls><text:sequence-decl text:name=\"x\">seq</text:sequence-decl></text:sequence-decls>" +
           p("a<text:note><text:note-citation>1</text:note-citation><text:note-body>" + p("foot") +
             "</text:note-body></text:note> b<office:annotation>" + p("said") +
             "</office:annotation><draw:frame><draw:text-box>" + p("boxed") + "</draw:text-box></draw:frame>"),
       "p:a b"},
      {"an index's entries are read, its templates not",
       "<text:table-of-content><text:table-of-content-source><text:index-title-template>Contents"
       "</text:index-title-template></text:table-of-content-source><text:index-body>" +
           p("Entry\t1") + "</text:index-body></text:table-of-content>",
       "p:Entry 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(read(c.body).blocks), c.expected) << c.what;

  // The count in the markup is far above the limit for a single element, so exactly 1000 spaces
  // come out.
  const model::Flow wide = read(p("a<text:s text:c=\"99999999\"/>b"));
  EXPECT_EQ(describe(wide.blocks), "p:a" + std::string(1000, ' ') + "b");
}

TEST(OdtBody, KindsFromStyles) {
  // The two sources of a level treat a value out of range differently. On text:h it is clamped, so
  // 9 gives h6 and 0 gives h1; a default outline level of 11 in a style makes no heading at all,
  // and Deep stays "p". For alignment the nearest style wins: P4 says justify and hides the center
  // of its parent. A bottom border makes a rule only when the paragraph has no text.
  const struct {
    const char* what;
    std::string body;
    std::string expected;
  } cases[] = {
      {"text:h without a level", "<text:h>a</text:h>", "h1:a"},
      {"outline levels 9 and 0", "<text:h text:outline-level=\"9\">a</text:h><text:h text:outline-level=\"0\">b</text:h>",
       "h6:a|h1:b"},
      {"a heading element wins over a title style", "<text:h text:style-name=\"Title\" text:outline-level=\"2\">a</text:h>",
       "h2:a"},
      {"by style name", p("a", "Heading_20_2") + p("b", "Title") + p("c", "Quotations") + p("d", "Source_20_Text"),
       "h2:a|title:b|quote:c|code:d"},
      {"by display name", p("a", "Shown"), "quote:a"},
      {"by default outline level, capped at 6", p("a", "Outline") + p("b", "Deep"), "h3:a|p:b"},
      {"by a parent style", p("a", "P1"), "h1:a"},
      {"code keeps its spaces and tabs at both ends",
       p("<text:s text:c=\"2\"/>x<text:tab/>y<text:s/>", "Preformatted_20_Text"), "code:  x\ty "},
      {"an unknown style is a plain paragraph", p("  a  ", "Nowhere"), "p:a"},
      {"an empty paragraph with a bottom border is a rule", p("", "Line") + p("text", "Line"), "rule:|p:text"},
      {"a page break only from automatic styles", p("a", "P2") + p("b", "NamedBreak") + p("c", "P3"),
       "p^=2:a|p:b|p:c"},
      {"alignment from the first style that has one", p("a", "P4") + p("b", "Centered"), "p=3:a|p=1:b"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(read(c.body, AUTOMATIC, NAMED).blocks), c.expected) << c.what;
}

TEST(OdtBody, BaseFormats) {
  // The order of these five paragraphs matters, as the checks below address them by index: a
  // heading by way of P1, Standard, Body, a paragraph with a styled span, a styled link and plain
  // text, and a code paragraph.
  const model::Flow flow =
      read(p("bold", "P1") + p("plain", "Standard") + p("body", "Body") +
               p("<text:span text:style-name=\"Strong\">s</text:span><text:a xlink:href=\"https://x.org/\" "
                 "text:style-name=\"Strong\">l</text:a>t") +
               p("<text:span text:style-name=\"Strong\">c</text:span>", "Preformatted_20_Text"),
           AUTOMATIC, NAMED);
  ASSERT_EQ(flow.blocks.size(), 5u);
  // Returns a copy of one text run. The block index is covered by the size check above, and at()
  // throws if the paragraph has fewer inlines than expected.
  auto run = [&](size_t block, size_t index) { return *flow.blocks[block].para()->inlines.at(index).as<model::Inline::Text>(); };
  // A heading's text keeps the bold of its own automatic style, never the
  // heading style's size.
  EXPECT_TRUE(run(0, 0).fmt.bold);
  // Two sizes could have leaked in here, 20pt from Heading_20_1 and 14pt from Standard above it;
  // neither may appear on the run.
  EXPECT_EQ(run(0, 0).fmt.size, std::nullopt);
  EXPECT_EQ(run(1, 0).fmt, model::Fmt{}) << "the named Standard style is never direct formatting";
  // Body's own italic reaches the run, but the 14pt it inherits from Standard does not, as the
  // next check shows.
  EXPECT_TRUE(run(2, 0).fmt.italic);
  EXPECT_EQ(run(2, 0).fmt.size, std::nullopt);
  EXPECT_TRUE(run(3, 0).fmt.bold);
  EXPECT_EQ(run(3, 1).fmt.link, "https://x.org/");
  EXPECT_TRUE(run(3, 1).fmt.bold);
  // The text after the link is plain again: neither the bold nor the link lasts beyond the element
  // that set it.
  EXPECT_EQ(run(3, 2).fmt, model::Fmt{});
  EXPECT_TRUE(run(4, 0).fmt.bold);
  EXPECT_FALSE(run(4, 0).fmt.code) << "a code paragraph's runs lose their code flag and font";
}

TEST(OdtBody, Lists) {
  auto item = [](std::string_view content) { return "<text:list-item>" + std::string(content) + "</text:list-item>"; };
  auto list = [](std::string_view content, std::string_view style = "") {
    return "<text:list" + (style.empty() ? std::string() : " text:style-name=\"" + std::string(style) + "\"") + ">" +
           std::string(content) + "</text:list>";
  };
  // The loop wraps from the inside out: the first round adds l9 around "deep", the last adds l0 as
  // the outermost item. In the expected string l8 and l9 therefore both stand at level 8 but
  // remain two items, and "deep" joins l9 because it is a second paragraph of the same item.
  std::string ten = p("deep");
  for (int i = 0; i < 10; ++i) ten = list(item(p("l" + std::to_string(9 - i)) + ten));
  // An inner list without a style name uses the next level of the outer list's style. Mixed has a
  // number at level 1 and a bullet at level 2, so its inner item is [b1], while with Numbers it is
  // [n1]. In the case with the table, the paragraph in the cell carries no list mark, and the one
  // after the table is again in the list at level 0.
  const struct {
    const char* what;
    std::string body;
    std::string expected;
  } cases[] = {
      {"an item's paragraphs join", list(item(p("one") + p("two")) + item(p("three"))), "p[b0]:one\ntwo|p[b0]:three"},
      {"nested lists", list(item(p("a") + list(item(p("b") + list(item(p("c"))))))), "p[b0]:a|p[b1]:b|p[b2]:c"},
      {"numbered outside, bulleted inside", list(item(p("a") + list(item(p("b")))), "Mixed"), "p[n0]:a|p[b1]:b"},
      {"a nested list takes the nearest style", list(item(p("a") + list(item(p("b")))), "Numbers"), "p[n0]:a|p[n1]:b"},
      {"an unknown list style is bulleted", list(item(p("a")), "Nowhere"), "p[b0]:a"},
      {"a list header counts as an item", list("<text:list-header>" + p("h") + "</text:list-header>"), "p[b0]:h"},
      {"paragraphs outside items are plain", list(p("loose") + item(p("x"))), "p:loose|p[b0]:x"},
      {"a heading in an item", list(item("<text:h text:outline-level=\"2\">t</text:h>")), "h2[b0]:t"},
      {"ten nested lists stop at level 8", ten,
       "p[b0]:l0|p[b1]:l1|p[b2]:l2|p[b3]:l3|p[b4]:l4|p[b5]:l5|p[b6]:l6|p[b7]:l7|p[b8]:l8|p[b8]:l9\ndeep"},
      {"a table in an item sets the list aside",
       list(item(p("a") + "<table:table><table:table-row><table:table-cell>" + p("in") +
                 "</table:table-cell></table:table-row></table:table>" + p("b"))),
       "p[b0]:a|table([ p:in])|p[b0]:b"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(read(c.body, AUTOMATIC, NAMED).blocks), c.expected) << c.what;
}

// The numbers the lists state: each level counts from its style's start,
// an item's start value sets its number, a nested list restarts under a
// new item, and a list continues the one before only when it says so.
TEST(OdtBody, ListNumbers) {
  // The start value is written only when given, so the same helper also makes items that simply
  // count on.
  auto item = [](std::string_view content, std::string_view start = "") {
    return "<text:list-item" + (start.empty() ? std::string() : " text:start-value=\"" + std::string(start) + "\"") +
           ">" + std::string(content) + "</text:list-item>";
  };
  auto list = [](std::string_view content, std::string_view style, std::string_view more = "") {
    return "<text:list text:style-name=\"" + std::string(style) + "\"" + std::string(more) + ">" + std::string(content) +
           "</text:list>";
  };
  // Gives each ordered item as its text, its number and the first two letters of its number
  // format's OOXML name: "1" gives "de", "a" gives "lo" and "A" gives "up". Bulleted items and
  // plain paragraphs are skipped, and an item without a number would show 0.
  const auto numbers = [](const std::vector<model::FBlock>& blocks) {
    std::string out;
    for (const model::FBlock& block : blocks) {
      const model::Para* para = block.para();
      if (!para || !para->list || !para->list->ordered) continue;
      if (!out.empty()) out += " ";
      out += para->text() + std::to_string(para->list->number.value_or(0));
      if (para->list->format) out += std::string(brivel::doc::ooxml(*para->list->format)).substr(0, 2);
    }
    return out;
  };
  // A start value moves the count for the items after it as well: 7 on b makes c 8. In the nested
  // case the outer count goes on to d2 across the inner list, while e starts again at 1 because it
  // stands under a new item. Without the continue attribute, d starts at 1 although its list has
  // the same style as those before.
  const struct {
    const char* what;
    std::string body;
    std::string expected;
  } cases[] = {
      {"counting from 1", list(item(p("a")) + item(p("b")), "Numbers"), "a1de b2de"},
      {"an item's start value", list(item(p("a")) + item(p("b"), "7") + item(p("c")), "Numbers"), "a1de b7de c8de"},
      {"a nested list restarts under a new item",
       list(item(p("a") + list(item(p("b")) + item(p("c")), "Numbers")) + item(p("d") + list(item(p("e")), "Numbers")),
            "Numbers"),
       "a1de b1lo c2lo d2de e1lo"},
      {"a list continues only when it says so",
       list(item(p("a")) + item(p("b")), "Numbers") + p("x") +
           list(item(p("c")), "Numbers", " text:continue-numbering=\"true\"") + p("y") + list(item(p("d")), "Numbers"),
       "a1de b2de c3de d1de"},
      {"a style's start and letters", list(item(p("a")) + item(p("b")), "Starts"), "a3up b4up"},
  };
  for (const auto& c : cases) EXPECT_EQ(numbers(read(c.body, AUTOMATIC, NAMED).blocks), c.expected) << c.what;
}

// Which flow list an item is in: the lists one chain of ODF lists counts
// through (continued by id or numbering) are one list, another list of the
// same style another one; a nested list of a style of its own is a list
// of its own.
TEST(OdtBody, ListIdentity) {
  auto item = [](std::string_view content) { return "<text:list-item>" + std::string(content) + "</text:list-item>"; };
  auto list = [](std::string_view content, std::string_view style, std::string_view more = "") {
    return "<text:list text:style-name=\"" + std::string(style) + "\"" + std::string(more) + ">" + std::string(content) +
           "</text:list>";
  };
  // Shows each item as its text, the number of its flow list, a colon and its own number, so
  // "c1:3" is item c, third in list 1. Paragraphs outside lists are left out.
  const auto lists = [](const model::Flow& flow) {
    std::string out;
    for (const model::FBlock& block : flow.blocks) {
      const model::Para* para = block.para();
      if (!para || !para->list) continue;
      if (!out.empty()) out += " ";
      out += para->text() + std::to_string(para->list->list) + ":" + std::to_string(para->list->number.value_or(0));
    }
    return out;
  };
  // In the last case b is at level 2, for which Starts defines nothing, so it counts from 1 and
  // not from 3. The second list names N, which has another style; its nested item c goes on after
  // b and gets the number 2, yet it belongs to a new flow list, 3. In the first case the list
  // between the two parts takes the number 2 and does not disturb the count of list 1.
  const struct {
    const char* what;
    std::string body;
    std::string expected;
  } cases[] = {
      {"continued by id across another list",
       list(item(p("a")) + item(p("b")), "Numbers", " xml:id=\"A\"") + list(item(p("x")), "Starts") +
           list(item(p("c")), "Numbers", " text:continue-list=\"A\""),
       "a1:1 b1:2 x2:3 c1:3"},
      {"continued numbering", list(item(p("a")), "Numbers") + p("y") +
                                  list(item(p("b")), "Numbers", " text:continue-numbering=\"true\""),
       "a1:1 b1:2"},
      {"another list of the same style", list(item(p("a")), "Numbers") + p("y") + list(item(p("b")), "Numbers"),
       "a1:1 b2:1"},
      {"a nested list of its own style", list(item(p("a") + list(item(p("b")), "Starts")), "Numbers"),
       "a1:1 b2:1"},
      {"continuing a list of another style goes on from the last list of its own, a nested one too",
       list(item(p("a") + list(item(p("b")), "Starts")), "Numbers", " xml:id=\"N\"") +
           list(item(list(item(p("c")), "Starts")), "Starts", " text:continue-list=\"N\""),
       "a1:1 b2:1 c3:2"},
  };
  for (const auto& c : cases) EXPECT_EQ(lists(read(c.body, AUTOMATIC, NAMED)), c.expected) << c.what;
}

TEST(OdtBody, Tables) {
  auto cell = [](std::string_view text, std::string_view attrs = "") {
    return "<table:table-cell" + std::string(attrs) + ">" + p(text) + "</table:table-cell>";
  };
  auto row = [](std::string_view cells) { return "<table:table-row>" + std::string(cells) + "</table:table-row>"; };
  auto table = [](std::string_view rows) { return "<table:table>" + std::string(rows) + "</table:table>"; };
  // Nine tables, each in the only cell of the next, with "core" innermost. Eight of them are
  // expected back, and the cell of the eighth is empty because the ninth goes together with its
  // text.
  std::string nine = p("core");
  for (int i = 0; i < 9; ++i) nine = table(row("<table:table-cell>" + nine + "</table:table-cell>"));
  // One row of 5000 covered cells with no spanning cell before them, so none of them is swallowed
  // by a column span.
  std::string storm = "<table:table-row>";
  for (int i = 0; i < 5000; ++i) storm += "<table:covered-table-cell/>";
  storm += "</table:table-row>";
  // A covered cell is treated by what covers it. Beside a cell that spans columns it disappears,
  // as the span already states the width; below a cell that spans rows it stays as [cov], so that
  // c keeps its place in the second column. Spans of 100 columns and 5000 rows come out as 63 and
  // 1000.
  const struct {
    const char* what;
    std::string body;
    std::string expected;
  } cases[] = {
      {"a column span swallows the covered cell after it",
       table(row(cell("a", " table:number-columns-spanned=\"2\"") + "<table:covered-table-cell/>" + cell("b"))),
       "table([c2 p:a][ p:b])"},
      {"a row span leaves a placeholder below",
       table(row(cell("a", " table:number-rows-spanned=\"2\"") + cell("b")) + row("<table:covered-table-cell/>" + cell("c"))),
       "table([r2 p:a][ p:b]/[cov][ p:c])"},
      {"spans are capped", table(row(cell("a", " table:number-columns-spanned=\"100\" table:number-rows-spanned=\"5000\""))),
       "table([c63r1000 p:a])"},
      {"header rows", table("<table:table-header-rows>" + row(cell("h")) + "</table:table-header-rows>" + row(cell("d"))),
       "table([H p:h]/[ p:d])"},
      {"a cell's background", table(row(cell("a", " table:style-name=\"Cell1\"") + "<table:table-cell/>")),
       "table([bg p:a][])"},
      {"a table without rows leaves nothing", table("<table:table-column/>") + p("after"), "p:after"},
      {"empty rows are dropped", table(row("") + row(cell("x"))), "table([ p:x])"},
      {"a ninth nested table is left out with its content", nine,
       "table([ table([ table([ table([ table([ table([ table([ table([])])])])])])])])"},
      {"a storm of covered cells stops at 63", table(storm), "table(" + [] {
         // The expected text is built in place: 63 covered cells, the same limit that holds for a
         // column span.
         std::string cells;
         for (int i = 0; i < 63; ++i) cells += "[cov]";
         return cells;
       }() + ")"},
      {"a covered cell's own content is not read",
       p("before") + table(row(cell("a", " table:number-columns-spanned=\"2\"") +
                              "<table:covered-table-cell>" + p("merged away") + "</table:covered-table-cell>")),
       "p:before|table([c2 p:a])"},
      {"a cell outside any table loses its content", "<table:table-cell>" + p("stray") + "</table:table-cell>" + p("x"),
       "p:x"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(read(c.body, AUTOMATIC, NAMED).blocks), c.expected) << c.what;

  // An unfinished table still lands at the end, without its open row.
  const auto flow = odt::parse(package("<office:document-content><office:body><office:text>" + p("x") +
                                   "<table:table>" + row(cell("kept")) + "<table:table-row>" + cell("open")));
  // Markup that ends inside open elements still parses. The package is made from raw text here,
  // because the closing tags have to be left off.
  ASSERT_TRUE(flow);
  EXPECT_EQ(describe(flow->blocks), "p:x|table([ p:kept])");
}

TEST(OdtBody, Frames) {
  // A real PNG is needed, since entries that are no picture are refused. The string is made from
  // iterators, so zero bytes in the data do not cut it short.
  const auto png = brivel::test::png_bytes(brivel::test::Pixels::filled(40, 20, 0x00FF00FF));
  const std::string picture(png.begin(), png.end());
  // The second entry has a picture's name but not its content, which shows that the bytes decide
  // and not the extension.
  const Parts pictures = {{"Pictures/a.png", picture}, {"bad.png", "not a picture"}};
  auto frame = [](std::string_view attrs, std::string_view content) {
    return "<draw:frame" + std::string(attrs) + ">" + std::string(content) + "</draw:frame>";
  };
  // The last field is the number of pictures the report counts as lost. A frame whose first image
  // cannot be used but whose second can has lost nothing. The title and the description are
  // trimmed and joined with a space, giving "A b". A leading "./" in the reference is ignored, but
  // %61 is not turned into "a", so no entry matches. The "p:" for a missing entry is what an empty
  // body gives, not a paragraph opened by the frame.
  const struct {
    const char* what;
    std::string body;
    std::string expected;
    uint64_t lost;
  } cases[] = {
      {"a picture with its title and description",
       p("x " + frame("", "<draw:image xlink:href=\"./Pictures/a.png\"/><svg:title> A </svg:title><svg:desc>b </svg:desc>")),
       "p:x <png A b>", 0},
      {"outside a paragraph it starts one", frame("", "<draw:image xlink:href=\"Pictures/a.png\"/>"), "p:<png >", 0},
      {"a later image of the frame tries again",
       p(frame("", "<draw:image xlink:href=\"https://example.org/x.png\"/><draw:image xlink:href=\"Pictures/a.png\"/>")),
       "p:<png >", 0},
      {"a missing entry leaves nothing, no empty paragraph", frame("", "<draw:image xlink:href=\"Pictures/none.png\"/>"),
       "p:", 1},
      {"bytes that are no picture leave nothing", p("y" + frame("", "<draw:image xlink:href=\"bad.png\"/>")), "p:y", 1},
      {"an escaped name is not decoded", p(frame("", "<draw:image xlink:href=\"Pictures/%61.png\"/>")), "p:", 1},
  };
  for (const auto& c : cases) {
    // A fresh report for every case, so that the count compared below belongs to this case alone.
    odt::ReadReport report;
    EXPECT_EQ(describe(read(c.body, "", "", pictures, &report).blocks), c.expected) << c.what;
    EXPECT_EQ(report.pictures, c.lost) << c.what;
  }

  const model::Flow flow =
      read(p(frame(" svg:width=\"5cm\" svg:height=\"3cm\"", "<draw:image xlink:href=\"./Pictures/a.png\"/>")), "", "",
           pictures);
  const auto* image = flow.blocks.at(0).para()->inlines.at(0).as<model::Inline::Image>();
  ASSERT_NE(image, nullptr);
  // Sizes are in points: 5 cm is 5 * 72 / 2.54, about 141.7, and 3 cm about 85.0. The frame's size
  // is used, not the picture's 40 by 20 pixels, whose proportions differ.
  EXPECT_FLOAT_EQ(image->img.width, 5 * 72.0f / 2.54f);
  EXPECT_FLOAT_EQ(image->img.height, 3 * 72.0f / 2.54f);
  EXPECT_EQ(image->img.data->size(), png.size());
}

TEST(OdtBody, HostileNesting) {
  // Elements past 512 levels are not handled: a paragraph there opens
  // nothing, and its text has no paragraph to go to.
  std::string deep;
  for (int i = 0; i < 600; ++i) deep += "<text:section>";
  deep += p("lost");
  // All the sections are closed again, so the paragraph that follows is back at an ordinary depth
  // and must be read.
  for (int i = 0; i < 600; ++i) deep += "</text:section>";
  odt::ReadReport report;
  EXPECT_EQ(describe(read(deep + p("after"), "", "", {}, &report).blocks), "p:after");
  // The many sections past the limit and the paragraph inside them count as one event, not one for
  // each element.
  EXPECT_EQ(report.over_limits, 1u);

  // Spans that deep only lose their formats; the text stays.
  std::string spans = "<text:p>";
  for (int i = 0; i < 600; ++i) spans += "<text:span text:style-name=\"Strong\">";
  spans += "kept";
  for (int i = 0; i < 600; ++i) spans += "</text:span>";
  spans += "</text:p>";
  // The description shows no formats, so this checks only that the text survives as a single
  // paragraph.
  EXPECT_EQ(describe(read(spans, "", NAMED).blocks), "p:kept");

  // Sixty-five nested lists: the last is skipped with its content.
  std::string lists = p("x");
  for (int i = 0; i < 65; ++i) lists = "<text:list><text:list-item>" + lists + "</text:list-item></text:list>";
  const model::Flow flow = read(lists, "", "", {}, &report);
  EXPECT_EQ(flow.blocks.size(), 0u + 1) << describe(flow.blocks);
}

TEST(OdtBody, RunsOfSpacesHaveADocumentTotal) {
  // "text:s" names up to a thousand spaces in 23 bytes of markup: past the
  // document's total each run gives one space and is counted, so a small
  // package cannot fill gigabytes.
  const uint64_t full = odt::MAX_EXPANDED_SPACES / 1000;
  std::string runs;
  for (uint64_t i = 0; i < full + 5; ++i) runs += "<text:s text:c=\"1000\"/>";
  odt::ReadReport report;
  const model::Flow flow = read(p("a" + runs + "<text:s/>b"), "", "", {}, &report);
  ASSERT_EQ(flow.blocks.size(), 1u);
  const auto* para = std::get_if<model::Para>(&flow.blocks[0].value);
  ASSERT_NE(para, nullptr);
  // The text may be spread over several inlines, so their lengths are added up.
  size_t length = 0;
  for (const auto& in : para->inlines)
    if (const auto* t = std::get_if<model::Inline::Text>(&in.value)) length += t->text.size();
  // The runs that fit, the five past the total and the single space, which
  // costs no more than a character would.
  EXPECT_EQ(length, 2 + full * 1000 + 5 + 1);
  // The single space after the runs is not counted as cut, although it also comes after the runs
  // that no longer fit.
  EXPECT_EQ(report.spaces_cut, 5u);
  // The whole list is compared, so the shortened runs must be the only thing reported.
  EXPECT_EQ(report.lines(), std::vector<std::string>{
                                "5 runs of spaces shortened to one space (more than 16777216 spaces in all)"});
}

// The content returned is ignored; only the counters matter here. The body holds one note, one
// comment, an empty forms element and two changed regions.
TEST(OdtBody, ReportsWhatItPassesOver) {
  odt::ReadReport report;
  (void)read(p("a<text:note><text:note-body>" + p("n") + "</text:note-body></text:note>") +
                 "<office:forms/><text:tracked-changes><text:changed-region/><text:changed-region/>"
                 "</text:tracked-changes>" +
                 p("<office:annotation>" + p("c") + "</office:annotation>"),
             "", "", {}, &report);
  EXPECT_EQ(report.notes, 1u);
  EXPECT_EQ(report.comments, 1u);
  EXPECT_EQ(report.forms, 0u) << "an empty forms element holds nothing";
  // What is counted is the changed regions, not the tracked-changes element around them.
  EXPECT_EQ(report.tracked_changes, 2u);
}

}  // namespace
