// The HTML writer: the page frame, escaping, inline markup, lists, quotes,
// code, tables and pictures.
#include "formats/html/html_writer.h"

#include "doc/document/document.h"
#include "docx/docx.h"
#include "formats/model/encoding.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace html = brivel::formats::html;
namespace model = brivel::formats::model;

namespace html_writer_test {

using model::Cell;
using model::FBlock;
using model::Fmt;
using model::FTable;
using model::Inline;
using model::ListInfo;
using model::Para;
using model::ParaKind;

// Pins the HTML writer's output as exact strings, so a change of white space, attribute order or
// tag order fails here. Small helpers build model paragraphs, list items and cells, and the tests
// hand them to the writer at rising scope: escaped text, inlines, one paragraph, then blocks and
// tables through body_of. The page frame is tested through export_flow and export_doc, and the
// last test starts from a Word file. HEAD_END is the part of the frame that does not vary with the
// metadata, so the expectations spell out what precedes it.
constexpr std::string_view HEAD_END =
    "<style>\n"
    "body{font-family:Aptos,Calibri,'Segoe UI',Arial,sans-serif;font-size:12pt;line-height:1.15;max-width:48em;"
    "margin:2em auto;padding:0 1em}\n"
    "table{border-collapse:collapse;margin:0.5em 0}\n"
    "blockquote{margin:0.5em 2em;font-style:italic;color:#404040}\n"
    "pre{background:#f5f5f5;padding:0.5em;font-family:'Courier New',monospace;font-size:10pt}\n"
    "</style>\n"
    "</head>\n"
    "<body>\n";

Para text_para(std::string text, Fmt fmt = {}) {
  Para p;
  p.push_text(text, fmt);
  return p;
}

// Sets the list info but leaves the paragraph kind at its default. Levels count from 0, so level 1
// is an item nested once.
Para item(std::string text, bool ordered, uint8_t level) {
  Para p = text_para(std::move(text));
  p.list = ListInfo{ordered, level};
  return p;
}

std::string body_of(std::vector<FBlock> blocks) {
  std::string out;
  html::blocks_html(blocks, out, 0);
  return out;
}

TEST(HtmlWriter, PageFrame) {
  model::Flow empty;
  // An empty title still gives a title element, while the other metadata elements are left out
  // when their fields are empty.
  EXPECT_EQ(html::export_flow(empty, "en"),
            std::string("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                        "<meta name=\"generator\" content=\"Brivel\">\n<title></title>\n") +
                std::string(HEAD_END) + "</body>\n</html>\n");

  // The fields carry characters that matter in markup. The apostrophe in the author stays as it
  // is, since the attributes are written in double quotes.
  model::Flow flow;
  flow.meta.title = "A & B";
  flow.meta.author = "O'Brien";
  flow.meta.subject = "s";
  flow.meta.keywords = "k<>";
  flow.meta.description = "d\"q";
  // The creation date is set but has no element in the expected page.
  flow.meta.created = "2024";
  // The language goes into an attribute too, so its quote must come out escaped. The meta elements
  // follow a fixed order: author, description, keywords, subject.
  EXPECT_EQ(html::export_flow(flow, "de-\"DE"),
            std::string("<!DOCTYPE html>\n<html lang=\"de-&quot;DE\">\n<head>\n<meta charset=\"utf-8\">\n"
                        "<meta name=\"generator\" content=\"Brivel\">\n<title>A &amp; B</title>\n"
                        "<meta name=\"author\" content=\"O'Brien\">\n"
                        "<meta name=\"description\" content=\"d&quot;q\">\n"
                        "<meta name=\"keywords\" content=\"k&lt;&gt;\">\n"
                        "<meta name=\"subject\" content=\"s\">\n") +
                std::string(HEAD_END) + "</body>\n</html>\n");

  // The language of the document's default character properties, else "en".
  brivel::doc::Document document;
  document.styles.make_mut().default_chr.lang = std::nullopt;
  EXPECT_NE(html::export_doc(document).find("<html lang=\"en\">"), std::string::npos);
  document.styles.make_mut().default_chr.lang = "fr-FR";
  EXPECT_NE(html::export_doc(document).find("<html lang=\"fr-FR\">"), std::string::npos);
}

TEST(HtmlWriter, Escaping) {
  // The form feed and the 0x0E character are dropped, not replaced. The letter after \x0E must not
  // be a hex digit, or the compiler would read it as part of the escape; "h" ends it.
  EXPECT_EQ(html::esc("a&b<c>d\"e'f\fg\x0Eh\u00e9"), "a&amp;b&lt;c&gt;d&quot;e'fgh\u00e9");
  EXPECT_EQ(html::esc(""), "");
}

TEST(HtmlWriter, InlineText) {
  Fmt link;
  link.link = "https://x.org/?a=1&b=2";
  link.bold = link.italic = true;
  Fmt unsafe;
  // A link with this scheme gets no anchor, but the text and its other formatting must survive.
  unsafe.link = "javascript:alert(1)";
  unsafe.bold = true;
  Fmt both;
  both.superscript = both.subscript = true;
  Fmt styled;
  styled.color = brivel::doc::Rgb{0xFF, 0, 0};
  styled.size = 10.5f;
  styled.font = "Times New Roman";
  Fmt every;
  every.underline = every.strike = every.code = true;
  every.highlight = brivel::doc::Rgb{0x12, 0xAB, 0x0F};
  every.size = 12;
  // The apostrophe is dropped from the font name, because the name is written in single quotes
  // inside the style attribute and would end there.
  every.font = "It's";
  Fmt quarter;
  // Together with 10.5 and 12 this fixes how sizes print: up to two decimals as needed, and no
  // trailing zeros.
  quarter.size = 11.25f;
  struct Case {
    const char* name;
    std::vector<Inline> inlines;
    std::string expected;
  };
  auto text = [](std::string t, Fmt f = {}) { return Inline{Inline::Text{std::move(t), std::move(f)}}; };
  // Browsers collapse runs of spaces and drop one at the start of a line, so the second space of a
  // run and a space after a break become no-break spaces. A space opening a later text run stays
  // plain when the run before ends in a letter. The tag cases fix the nesting order, with the link
  // outermost and the span innermost.
  const std::vector<Case> cases = {
      {"spaces", {text("a  b")}, "a &nbsp;b"},
      {"a leading space stays plain", {text(" x"), text(" y")}, " x y"},
      {"break then space", {text("a\n b")}, "a<br>&nbsp;b"},
      {"tab", {text("a\tb")}, "a<span style=\"white-space:pre\">\t</span>b"},
      {"breaks vanish", {text("a\f\x0E<b>")}, "a&lt;b&gt;"},
      {"link outermost", {text("t", link)},
       "<a href=\"https://x.org/?a=1&amp;b=2\"><strong><em>t</em></strong></a>"},
      {"unsafe link is plain text", {text("t", unsafe)}, "<strong>t</strong>"},
      {"superscript wins", {text("2", both)}, "<sup>2</sup>"},
      {"span style", {text("r", styled)},
       "<span style=\"color:#FF0000;font-size:10.5pt;font-family:'Times New Roman'\">r</span>"},
      {"every tag", {text("e", every)},
       "<u><s><code><span style=\"background-color:#12AB0F;font-size:12pt;font-family:'Its'\">e</span></code></s></u>"},
      {"two decimals", {text("q", quarter)}, "<span style=\"font-size:11.25pt\">q</span>"},
      {"neighbours repeat their tags", {text("a", both), text("b", both)}, "<sup>a</sup><sup>b</sup>"},
      {"bookmark and alternative text", {Inline{Inline::Bookmark{"b\"1"}}, Inline{Inline::AltText{"chart <1>"}}},
       "<a id=\"b&quot;1\"></a><img alt=\"chart &lt;1&gt;\">"},
      {"equation as text", {text("x = "), Inline{Inline::Equation{"a<b", true}}}, "x = a&lt;b"},
  };
  for (const Case& c : cases) EXPECT_EQ(html::inlines_html(c.inlines), c.expected) << c.name;
}

TEST(HtmlWriter, Pictures) {
  struct Case {
    std::string ext;
    std::string type;
  };
  // The extension is matched by case: "PNG" falls to the generic type just as the unlisted "tiff"
  // does.
  const std::vector<Case> cases = {{"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},
                                   {"gif", "image/gif"}, {"bmp", "image/bmp"},  {"webp", "image/webp"},
                                   {"PNG", "application/octet-stream"},          {"tiff", "application/octet-stream"}};
  // Four bytes make base64 pad: 1, 2, 3 give "AQID", and the 0xFF left over gives "/w==".
  const std::vector<uint8_t> bytes = {1, 2, 3, 0xFF};
  for (const Case& c : cases) {
    // The size is in points and the attributes are in pixels, 96 to 72 points: 72 gives 96 and 36
    // gives 48.
    model::Img img{c.ext, "a\"lt", std::make_shared<const std::vector<uint8_t>>(bytes), 72, 36};
    EXPECT_EQ(html::inlines_html({Inline{Inline::Image{img}}}),
              "<img src=\"data:" + c.type + ";base64,AQID/w==\" alt=\"a&quot;lt\" width=\"96\" height=\"48\">")
        << c.ext;
  }
  // Pixels round halves away from zero.
  model::Img half{"png", "", std::make_shared<const std::vector<uint8_t>>(bytes), 1.125f, 0.375f};
  // 1.125 points are 1.5 pixels and give 2; 0.375 points are 0.5 pixels and give 1, where rounding
  // halves to even would give 0. An empty alternative text still writes its attribute.
  EXPECT_EQ(html::inlines_html({Inline{Inline::Image{half}}}),
            "<img src=\"data:image/png;base64,AQID/w==\" alt=\"\" width=\"2\" height=\"1\">");
}

TEST(HtmlWriter, Paragraphs) {
  Para empty;
  Para heading0 = text_para("h");
  heading0.kind = ParaKind::Heading;
  // With the heading above, this checks both ends of the range: HTML has h1 to h6, so level 7 is
  // held at h6.
  Para heading7 = heading0;
  heading7.level = 7;
  Para title = text_para("t");
  title.kind = ParaKind::Title;
  title.align = brivel::doc::Align::Right;
  // A rule writes neither its text nor its page break.
  Para rule = text_para("ignored");
  rule.kind = ParaKind::Rule;
  rule.page_break = true;
  Para centered = text_para("c");
  centered.align = brivel::doc::Align::Center;
  centered.page_break = true;
  Para distributed = text_para("d");
  distributed.align = brivel::doc::Align::Distribute;
  // Left alignment given outright writes no style, the same as no alignment.
  Para left = text_para("l");
  left.align = brivel::doc::Align::Left;
  struct Case {
    const char* name;
    Para para;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"empty", empty, "<p>&nbsp;</p>"},
      {"heading 0", heading0, "<h1>h</h1>"},
      {"heading 7", heading7, "<h6>h</h6>"},
      {"title", title, "<h1 style=\"text-align:right\">t</h1>"},
      {"rule", rule, "<hr>"},
      {"centered with a page break", centered,
       "<p style=\"text-align:center;break-before:page;page-break-before:always\">c</p>"},
      {"distributed", distributed, "<p style=\"text-align:justify\">d</p>"},
      {"left", left, "<p>l</p>"},
  };
  for (const Case& c : cases) EXPECT_EQ(html::para_html(c.para), c.expected) << c.name;
  // The attribute text brings its own leading space, so it can follow the tag name directly, and
  // nothing is added when there is no style.
  EXPECT_EQ(html::para_attrs(false, std::nullopt), "");
  EXPECT_EQ(html::para_attrs(true, std::nullopt), " style=\"break-before:page;page-break-before:always\"");
}

TEST(HtmlWriter, BlocksQuotesCodeAndLists) {
  Para q1 = text_para("q1");
  q1.kind = ParaKind::Quote;
  Para q2 = text_para("q2");
  q2.kind = ParaKind::Quote;
  q2.align = brivel::doc::Align::Center;
  Para c1 = text_para("a<b");
  c1.kind = ParaKind::Code;
  Fmt bold;
  bold.bold = true;
  // The bold is expected to vanish: code lines are joined as plain escaped text with a newline
  // between them.
  Para c2 = text_para("c", bold);
  c2.kind = ParaKind::Code;
  // Being in a list outranks the code kind, so this must come out as a list item and not as a pre
  // element.
  Para listed_code = item("lc", true, 0);
  listed_code.kind = ParaKind::Code;
  Para paged = item("p", false, 0);
  paged.page_break = true;
  struct Case {
    const char* name;
    std::vector<FBlock> blocks;
    std::string expected;
  };
  // A skipped level opens an empty item to hold the deeper list, since a list may not sit directly
  // in another. A change from bullets to numbers at one level closes one list and opens the next
  // with no newline between. Level 20 is held at 8, which gives nine nested lists.
  const std::vector<Case> cases = {
      {"two quotes, one element", {q1, q2, text_para("n")},
       "<blockquote>\n<p>q1</p>\n<p style=\"text-align:center\">q2</p>\n</blockquote>\n<p>n</p>\n"},
      {"code lines in one element", {c1, c2}, "<pre><code>a&lt;b\nc</code></pre>\n"},
      {"nested bullets", {item("a", false, 0), item("b", false, 1), item("c", false, 0)},
       "<ul><li>a<ul><li>b</li></ul></li>\n<li>c</li></ul>\n"},
      {"a skipped level", {item("x", false, 1)}, "<ul><li><ul><li>x</li></ul></li></ul>\n"},
      {"ordered after bullets", {item("a", false, 0), item("b", true, 0)}, "<ul><li>a</li></ul><ol><li>b</li></ol>\n"},
      {"kinds play no part in lists", {listed_code, paged},
       "<ol><li>lc</li></ol><ul><li style=\"break-before:page;page-break-before:always\">p</li></ul>\n"},
      {"two levels closed at once", {item("a", true, 0), item("b", true, 1), item("c", true, 2), item("d", true, 0)},
       "<ol><li>a<ol><li>b<ol><li>c</li></ol></li></ol></li>\n<li>d</li></ol>\n"},
      {"levels above 8", {item("deep", false, 20)},
       "<ul><li><ul><li><ul><li><ul><li><ul><li><ul><li><ul><li><ul><li><ul><li>deep</li></ul></li></ul></li></ul>"
       "</li></ul></li></ul></li></ul></li></ul></li></ul></li></ul>\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(body_of(c.blocks), c.expected) << c.name;
}

Cell cell_of(std::vector<FBlock> blocks) {
  Cell c;
  c.blocks = std::move(blocks);
  return c;
}

TEST(HtmlWriter, Tables) {
  Cell head = cell_of({text_para("H")});
  head.header = true;
  head.colspan = 2;
  Cell tall = cell_of({text_para("T")});
  tall.rowspan = 3;
  tall.shading = brivel::doc::Rgb{0xAB, 0xCD, 0xEF};
  // A covered cell writes nothing, as the rowspan above already fills its place; its row starts
  // with the next cell.
  Cell covered;
  covered.covered = true;
  Para right = text_para("R");
  right.align = brivel::doc::Align::Right;
  // A lone paragraph is written without a p element, so its alignment moves to the cell's style.
  Cell aligned = cell_of({right});
  Cell two = cell_of({text_para("a"), text_para("b")});
  Para paged = text_para("P");
  // A page break keeps the p element even for a lone paragraph, as the break is stated on it.
  paged.page_break = true;
  Cell paged_cell = cell_of({paged});
  FTable t;
  // The empty row and the cell without blocks must still write their elements, or the columns and
  // rows would shift.
  t.rows = {{head}, {tall, aligned}, {covered, two}, {}, {paged_cell, Cell{}}};
  const std::string cell_style = "border:1px solid #999;padding:4px 6px;vertical-align:top";
  EXPECT_EQ(body_of({t}),
            "<table style=\"border-collapse:collapse\">\n"
            "<tr><th colspan=\"2\" style=\"" + cell_style + "\">H</th></tr>\n"
            "<tr><td rowspan=\"3\" style=\"" + cell_style + ";background-color:#ABCDEF\">T</td>"
            "<td style=\"" + cell_style + ";text-align:right\">R</td></tr>\n"
            "<tr><td style=\"" + cell_style + "\">\n<p>a</p>\n<p>b</p>\n</td></tr>\n"
            "<tr></tr>\n"
            "<tr><td style=\"" + cell_style + "\">\n<p style=\"break-before:page;page-break-before:always\">P</p>\n</td>"
            "<td style=\"" + cell_style + "\">\n</td></tr>\n"
            "</table>\n");

  // Without borders the border declaration goes, but padding and vertical alignment stay.
  FTable borderless;
  borderless.borderless = true;
  borderless.rows = {{head}};
  EXPECT_EQ(body_of({borderless}),
            "<table style=\"border-collapse:collapse\">\n"
            "<tr><th colspan=\"2\" style=\"padding:4px 6px;vertical-align:top\">H</th></tr>\n</table>\n");
  EXPECT_EQ(body_of({FTable{}}), "<table style=\"border-collapse:collapse\">\n</table>\n");

  // A table inside eight enclosing tables writes nothing at all.
  FBlock inner = text_para("deep");
  // Each round wraps the previous result, so the text "deep" ends up in the ninth, innermost
  // table. That one is left out with its content, which leaves eight table elements to count.
  for (int k = 0; k < 9; ++k) {
    FTable nest;
    nest.rows = {{cell_of({inner, text_para("x")})}};
    inner = FBlock(nest);
  }
  const std::string page = body_of({inner});
  size_t tables = 0;
  for (size_t at = page.find("<table"); at != std::string::npos; at = page.find("<table", at + 1)) ++tables;
  EXPECT_EQ(tables, 8u);
  EXPECT_EQ(page.find("deep"), std::string::npos);
}

TEST(HtmlWriter, BodyTextOutlineIsAParagraph) {
  std::ifstream file(std::string(BRIVEL_TEST_DATA) + "/outline_body.docx", std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto read = brivel::docx::read_with_password(bytes, std::nullopt);
  ASSERT_TRUE(read) << read.error().to_string();
  const std::string page = html::export_doc(*read);
  EXPECT_NE(page.find("\n<p>Body text</p>\n"), std::string::npos) << page;
  EXPECT_NE(page.find("\n<h2>Outline two</h2>\n"), std::string::npos) << page;
  // Heading levels past the range are held at h6, so body text taken for a very deep heading would
  // show up as one.
  EXPECT_EQ(page.find("<h6>"), std::string::npos);
}

}  // namespace html_writer_test
