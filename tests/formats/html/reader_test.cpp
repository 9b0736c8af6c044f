// The reader: pages into flows (paragraphs, lists, tables, pictures,
// bookmarks, white space, the head) and into documents.
#include "formats/html/html_reader.h"

#include "describe.h"

#include "doc/document/document.h"
#include "doc/document/plain_text.h"
#include "formats/model/encoding.h"
#include "support/picture_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace html = brivel::formats::html;
namespace model = brivel::formats::model;

namespace reader_test {

using html_test::describe;

// The page goes in as HTML and want is the whole flow in the notation of describe. A block opens
// with its kind, as in "p: a\np: b" for two paragraphs, while a line without a prefix, as in "p:
// a\nb", goes on with the paragraph above it.
struct Case {
  std::string page;
  std::string want;
};

void check(const std::vector<Case>& cases) {
  // EXPECT_EQ lets the remaining cases run after a mismatch, and the streamed page tells which row
  // failed, since all of them share this one line.
  for (const Case& c : cases) EXPECT_EQ(describe(html::parse(c.page)), c.want) << c.page;
}

// A "<" with no tag name after it stays text, and a comment that is never closed swallows the rest
// of the page. The "/>" matters on a script: "<script/>x" keeps its x, which would otherwise be
// taken as script text.
TEST(HtmlReader, TokensAndText) {
  check({
      {"", ""},
      {"a<b>c", "p: a<b|c>"},
      {"a < b", "p: a < b"},
      {"x<", "p: x<"},
      {"</>", "p: </>"},
      {"<!---->x", "p: x"},
      {"<!-->x-->y", "p: y"},
      {"a<!-- never closed <p>b", "p: a"},
      {"<script>if (a<b) {}</SCRIPT>text", "p: text"},
      {"<style>p{color:red}</style>x", "p: x"},
      {"<script/>x", "p: x"},
      {"<script>x</scripts>y", "p: y"},  // "</scripts" ends a script
      {"a<scripts>b</scripts>c", "p: abc"},
      {"<a href=x/>y", "p: <link=x/|y>"},
      {"<p>a&amp;b &lt;c&gt; AT&T</p>", "p: a&b <c> AT&T"},
      {"<p>x&nbsp;&nbsp;y</p>", "p: x\u00A0\u00A0y"},
  });
}

// Runs of white space shrink to one space even across element borders, so in "<p>a<b> b</b></p>"
// the space stays inside the bold run, while one at the start of a paragraph goes. A no-break
// space is not collapsed, and alone it keeps a paragraph that a plain space would not.
TEST(HtmlReader, WhiteSpace) {
  // The literal "\x0B" "b" is split because a hex escape takes every hex digit that follows, and
  // the letter b would become part of the number.
  check({
      {"<p>  a \n b  </p>", "p: a b"},
      {"<b>a</b> <i>b</i>", "p: <b|a> <i|b>"},
      {"<p>a<b> b</b></p>", "p: a<b| b>"},
      {"<p> <b> a</b></p>", "p: <b|a>"},
      {"<p>a\tb\fc\rd</p>", "p: a b c d"},
      {"<p>a\u00A0 \x0B" "b</p>", "p: a\u00A0 \x0B" "b"},
      {"<p> </p>", ""},
      {"<p>&nbsp;</p>", "p: "},
      {"<p>&nbsp;x</p>", "p: \u00A0x"},
      {"<p><a name=m></a> b</p>", "p: [#m] b"},
      // White-space preserving styles keep text as it is, line feeds too.
      {"<div style=white-space:pre>a\n  b</div>", "p: a\n  b"},
      {"<div style=white-space:pre>  a  </div>", "p:   a  "},
      {"<div style='white-space:pre'>\na\n</div>", "p: a"},
      {"<div style=white-space:pre-wrap><b>a  b</b></div>", "p: <b|a  b>"},
      // Line breaks.
      {"a<br>b", "p: a\nb"},
      {"<p>a<br></p>", "p: a"},
      {"<p><br></p>", ""},
      {"<p>a<br> b</p>", "p: a\nb"},
  });
}

// Each line of preformatted text becomes a code paragraph of its own. Only one line feed before
// the end tag is dropped, so "a\n\n" still gives an empty second line. Both leading line feeds go
// in "\n\nx", whereas a leading <br> does leave an empty line.
TEST(HtmlReader, Preformatted) {
  check({
      {"<pre>\nx\n\ny\n</pre>", "code: x\ncode: \ncode: y"},
      {"<pre>a\r\nb</pre>", "code: a\ncode: b"},
      {"<pre><b>x</b>\ny</pre>", "code: <b|x>\ncode: y"},
      {"<pre>x<br>y</pre>", "code: x\ncode: y"},
      {"<pre><br>y</pre>", "code: \ncode: y"},
      {"<pre></pre>", ""},
      {"<pre>  a  b  </pre>", "code:   a  b  "},
      {"<pre><code>f()</code></pre>", "code: f()"},
      {"<pre>a\n\n</pre>", "code: a\ncode: "},
      {"<xmp>a</xmp>", "code: a"},
      {"<pre>\n\nx</pre>", "code: x"},
  });
}

TEST(HtmlReader, ParagraphsAndHeadings) {
  // The innermost block decides the kind: a heading in a quote is a heading, a quote in a heading
  // is a quote. Alignment and page breaks pass from a div to each paragraph in it, but a span's
  // align is ignored. An id wins over a name even when empty, so id='' with name=y leaves no
  // bookmark.
  check({
      {"<p>a<p>b", "p: a\np: b"},
      {"<p>a<div>b</div>c", "p: a\np: b\np: c"},
      {"<p>a<span>b</p>c", "p: ab\np: c"},
      {"<h1>a<h2>b", "h1: a\nh2: b"},
      {"<h1><b>a<h2>b", "h1: <b|a>\nh2: <b|b>"},
      {"<h3>x</h3>", "h3: x"},
      {"<blockquote><p>q</p></blockquote>", "quote: q"},
      {"<blockquote><h2>t</h2></blockquote>", "h2: t"},
      {"<h1><blockquote>q</blockquote></h1>", "quote: q"},
      {"<hr>", "rule: "},
      {"<p>a<hr>b", "p: a\nrule: \np: b"},
      {"<p align=CENTER>x", "p =c: x"},
      {"<center><p>x", "p =c: x"},
      {"<div align=right><p>x</p></div>", "p =r: x"},
      {"<p style=text-align:end>x", "p =r: x"},
      {"<div align=right><span align=left>x</span></div>", "p =r: x"},
      {"<div style='page-break-before:always'><p>a</p><p>b</p></div>", "p ^: a\np ^: b"},
      {"<div style='page-break-before:always'></div><p>x", "p: x"},
      {"<h7>x</h7>", "p: x"},
      {"<dl><dt>t<dd>d</dl>", "p: t\np: d"},
      {"<a name=top></a>", "p: [#top]"},
      {"<a id=x name=y>z</a>", "p: [#x]z"},
      {"<a id='' name=y>z</a>", "p: z"},
      {"<head><a name=h></a></head>x", "p: [#h]x"},
      {"<p><a href='javascript:alert(1)'>t</a></p>", "p: t"},
      {"<p><a href=https://example.org>t</a></p>", "p: <link=https://example.org|t>"},
  });
}

TEST(HtmlReader, Lists) {
  // The number after ul or ol is the level, counted from 0. Later paragraphs of an item join its
  // first one after a line break, so they get no second bullet, and an li outside a list is an
  // ordinary paragraph.
  check({
      {"<ul><li>a<li>b</ul>", "p ul0: a\np ul0: b"},
      {"<ol><li>a<ul><li>b</ul></ol>", "p ol0: a\np ul1: b"},
      {"<li>x", "p: x"},
      {"<ul><li>a<p>b</p></ul>", "p ul0: a\nb"},
      {"<ul><li><p>a</p><p>b</p><li>c</ul>", "p ul0: a\nb\np ul0: c"},
      // An empty item is an item (a browser numbers it); one holding only a
      // list is not.
      {"<ul><li></li></ul>", "p ul0: "},
      {"<ol><li><ol><li>a</ol></ol>", "p ol1: a"},
      {"<ul><li>&nbsp;</li></ul>", "p ul0: "},
      {"<ol><li>a<ol><li>b<ol><li>c</ol></ol></ol>", "p ol0: a\np ol1: b\np ol2: c"},
      {"<ul><li>a<table><tr><td>b</table></ul>", "p ul0: a\ntable-{[p: b]}"},
  });
  // Nine nested lists: the levels stop at 8.
  std::string deep;
  // The digit gives every item text and so a block of its own. Ten lists are opened, so block k
  // belongs at level k, and only the last one, at 9, is held back to 8.
  for (int k = 0; k < 10; ++k) deep += "<ul><li>" + std::to_string(k);
  const model::Flow flow = html::parse(deep);
  // This has to be an ASSERT, because the next line indexes block 9.
  ASSERT_EQ(flow.blocks.size(), 10u);
  EXPECT_EQ(flow.blocks[9].para()->list->level, 8);
}

// Braces hold a row and brackets a cell, "(2x1)" is columns by rows, and "table-" is a table
// without borders. A border on the table or on one cell is enough to drop the dash, and a border
// style outweighs border=0.
TEST(HtmlReader, Tables) {
  // Spans are held in range: colspan 99 becomes 63, rowspan 5000 becomes 1000, and 0 or "2x"
  // counts as 1. A cell reached by a rowspan stays in the next row as an empty "(covered)" one,
  // which keeps the columns aligned. An end tag inside a cell does not close an element opened
  // outside the table, so "x</b>y" and the z after the table stay bold.
  check({
      {"<table><tr><td>1<td>2<tr><td>3</table>", "table-{[p: 1][p: 2]}{[p: 3]}"},
      {"<table><td>1<td>2</table>", "table-{[p: 1]}{[p: 2]}"},
      {"<table></table>", ""},
      {"<table><tr></tr></table>", ""},
      {"<table>\n <tr>\n  <td>x</td>\n </tr>\n</table>", "table-{[p: x]}"},
      {"<table>x<tr><td>y</table>", "p: x\ntable-{[p: y]}"},
      {"<table><tr><td colspan=0 rowspan=5000>a</table>", "table-{(1x1000)[p: a]}"},
      {"<table><tr><td colspan=+2>a</table>", "table-{(2x1)[p: a]}"},
      {"<table><tr><td colspan=2x>a</table>", "table-{[p: a]}"},
      {"<table><tr><td colspan=99>a</table>", "table-{(63x1)[p: a]}"},
      {"<table><tr><td rowspan=2>a<td>b<tr><td>c</table>", "table-{(1x2)[p: a][p: b]}{(covered)[][p: c]}"},
      {"<table border><tr><td>x</table>", "table{[p: x]}"},
      {"<table border=0><tr><td>x</table>", "table-{[p: x]}"},
      {"<table border=0 style='border:1px solid'><tr><td>x</table>", "table{[p: x]}"},
      {"<table><tr><td style='border:1px solid'>x</table>", "table{[p: x]}"},
      {"<table><tr><td bgcolor=#ff0000 style=background:blue>x</table>", "table-{(sh=FF0000)[p: x]}"},
      {"<table><tr><td style=background:blue><b>x</b></table>", "table-{(sh=0000FF)[p: <b|x>]}"},
      {"<mark><table><tr><td>x</table></mark>", "table-{(sh=FFFF00)[p: x]}"},
      {"<table><tr><th>h<td>d</table>", "table-{(th)[p: h][p: d]}"},
      {"<table><tr><td><p>a<p>b</table>", "table-{[p: a / p: b]}"},
      {"<table><tr><td></td></table>", "table-{[]}"},
      {"<table><thead><tr><td>h</thead><tbody><tr><td>b</tbody></table>", "table-{[p: h]}{[p: b]}"},
      {"<tr><td>x", "p: x"},
      {"</td>x", "p: x"},
      {"<b>a<table><tr><td>x</b>y</td></table>z</b>w", "p: <b|a>\ntable-{[p: <b|xy>]}\np: <b|z>w"},
      {"<table><tr><td>a<table><tr><td>b</table>c</table>", "table-{[p: a / table-{[p: b]} / p: c]}"},
      {"<table><tr><td>a</tr><td>b</table>", "table-{[p: a]}{[p: b]}"},
      {"<p>a<table><tr><td>b</table>", "p: a\ntable-{[p: b]}"},
      {"<table><caption>cap</caption><tr><td>x</table>", "p: cap\ntable-{[p: x]}"},
  });
}

TEST(HtmlReader, NestingLimits) {
  // The 257th open element is ignored; its text stays.
  std::string page;
  // The 256 spans use up the whole limit, so the <b> is refused. With 255, below, it is the 256th
  // and still counts.
  for (int k = 0; k < 256; ++k) page += "<span>";
  page += "<b>x";
  EXPECT_EQ(describe(html::parse(page)), "p: x");
  page.clear();
  for (int k = 0; k < 255; ++k) page += "<span>";
  page += "<b>x";
  EXPECT_EQ(describe(html::parse(page)), "p: <b|x>");

  // A ninth nested table is read as blocks inside the eighth's cell.
  page.clear();
  for (int k = 0; k < 9; ++k) page += "<table><tr><td>" + std::to_string(k);
  const model::Flow flow = html::parse(page);
  const model::FTable* table = flow.blocks.at(0).table();
  ASSERT_NE(table, nullptr) << describe(flow);
  // Each outer cell holds its digit as block 0 and the next table as block 1. Seven steps from the
  // outermost table therefore end at the eighth, whose digit is 7.
  for (int k = 0; k < 7; ++k) table = table->rows.at(0).at(0).blocks.at(1).table();
  ASSERT_NE(table, nullptr) << describe(flow);
  EXPECT_EQ(html_test::describe_table(*table), "table-{[p: 7 / p: 8]}");

  // The ninth table's own end tags close its blocks, not the eighth's cell.
  page.clear();
  for (int k = 0; k < 8; ++k) page += "<table><tr><td>" + std::to_string(k);
  // The ignored table's end tags must be matched with its own start tags. Otherwise they would
  // close the eighth table, and neither the 9 nor the new cell with 10 would land in it.
  page += "<table><tr><td>8</td></tr></table>9<td>10";
  const model::Flow closed = html::parse(page);
  table = closed.blocks.at(0).table();
  for (int k = 0; k < 7; ++k) table = table->rows.at(0).at(0).blocks.at(1).table();
  ASSERT_NE(table, nullptr) << describe(closed);
  EXPECT_EQ(html_test::describe_table(*table), "table-{[p: 7 / p: 8 / p: 9][p: 10]}");
}

TEST(HtmlReader, Head) {
  // Meta names match in any letter case, other names such as generator are passed over, and loose
  // text in the head does not reach the flow.
  const model::Flow flow = html::parse(
      "<html><head><title> A  B\n</title><meta name=AUTHOR content=Ann><meta name=generator content=x>"
      "<meta name=keywords content='k, l'>text in head</head><body>x");
  EXPECT_EQ(describe(flow), "p: x");
  EXPECT_EQ(flow.meta.title, "A B");
  EXPECT_EQ(flow.meta.author, "Ann");
  EXPECT_EQ(flow.meta.keywords, "k, l");
  EXPECT_EQ(flow.meta.description, "");

  // A title outside the head is body text and an empty title.
  const model::Flow outside = html::parse("<title>T</title><p>x");
  EXPECT_EQ(describe(outside), "p: T\np: x");
  EXPECT_EQ(outside.meta.title, "");
  // A title never closed keeps its text as it is.
  EXPECT_EQ(html::parse("<head><title> a  b").meta.title, " a  b");
  // Unicode white space separates the title's words too.
  EXPECT_EQ(html::parse("<head><title>a&nbsp;b</title>").meta.title, "a b");
  // A body tag closes the head.
  EXPECT_EQ(describe(html::parse("<head><p>x")), "p: x");
  // The textarea loses its text but ends the head, so the x after it is body text. A script leaves
  // the head open, and the x after it is lost with the rest of the head's text.
  EXPECT_EQ(describe(html::parse("<head><textarea>t</textarea>x")), "p: x");
  EXPECT_EQ(describe(html::parse("<head><script>s</script>x")), "");
}

// Builds a real PNG of the given pixel size, so that the expected sizes can be worked out from w
// and h.
std::string data_png(uint32_t w, uint32_t h) {
  const auto png = brivel::test::png_bytes(brivel::test::Pixels::filled(w, h, 0xFF0000FF));
  return "data:image/png;base64," + model::base64_encode(png);
}

TEST(HtmlReader, Pictures) {
  const std::string png = data_png(40, 20);
  // Sizes are in points at 0.75 per pixel, so 40x20 pixels give 30x15. A missing side follows the
  // picture's shape: width 100px means a height of 50px, or 37.5 points, shown as 38. Style
  // lengths outweigh attributes, with 2em as 24 points, and a style value with "!important" is not
  // used. A picture that fails gives its trimmed alt text, or nothing without one.
  check({
      {"<img alt=Logo src=missing.png>", "p: Logo"},
      {"<img src=missing.png>", ""},
      {"<img alt=Logo>", "p: Logo"},
      {"<img alt=' Logo ' src=data:,notapicture>", "p: Logo"},
      {"<img src='" + png + "'>", "p: [img 30x15 ]"},
      {"<img src=' " + png + "' alt=a width=100px>", "p: [img 75x38 a]"},
      {"<img src='" + png + "' width=' 80 px ' height=8>", "p: [img 60x6 ]"},
      {"<img src='" + png + "' width=80 style='width:12pt;height:2em'>", "p: [img 12x24 ]"},
      {"<img src='" + png + "' style='width:12pt !important'>", "p: [img 30x15 ]"},
      {"<p>a<img src='" + png + "'> b", "p: a[img 30x15 ] b"},
      {"<p><img src='" + png + "'> b", "p: [img 30x15 ] b"},
  });

  // Other sources are asked of the loader, trimmed, once a picture.
  std::vector<std::string> asked;
  const auto bytes = std::make_shared<const std::vector<uint8_t>>(
      brivel::test::png_bytes(brivel::test::Pixels::filled(8, 8, 0x00FF00FF)));
  html::ReadReport report;
  const model::Flow flow = html::parse_with(
      "<img src=' pic.png '><img src=nothing.png alt=gone><img alt=none>",
      [&](std::string_view source) -> std::optional<model::Bytes> {
        // The view is copied into a string, so the list keeps its own text once the call is over.
        asked.emplace_back(source);
        if (source == "pic.png") return bytes;
        return std::nullopt;
      },
      {}, &report);
  EXPECT_EQ(describe(flow), "p: [img 6x6 ]gonenone");
  EXPECT_EQ(asked, (std::vector<std::string>{"pic.png", "nothing.png"}));
  // Only the source that was asked for and refused is counted; the img without a src was never
  // tried.
  EXPECT_EQ(report.pictures_not_loaded, 1u);
}

TEST(HtmlReader, PictureLimits) {
  const std::string png = data_png(4, 4);
  // The limits are compared with the decoded bytes, so this is the size of the PNG itself and not
  // of its longer base64 text.
  const size_t size = brivel::test::png_bytes(brivel::test::Pixels::filled(4, 4, 0xFF0000FF)).size();
  const std::string page = "<img alt=a src='" + png + "'><img alt=b src='" + png + "'>";
  // This local type hides the Case of the namespace within this test.
  struct Case {
    html::ReadLimits limits;
    std::string want;
    size_t refused;
  };
  // The third limit bounds one picture and the fourth all of them together. If a picture had 100
  // bytes, the second case would allow 108 for one and 150 in total: the first fits, and the
  // second would bring the sum to 200 and gives way to its alt text.
  const std::vector<Case> cases = {
      {{}, "p: [img 3x3 a][img 3x3 b]", 0},
      // Each picture alone within the bound, both together over it.
      {{html::MAX_TOKENS, 1'000'000, size + 8, size + size / 2}, "p: [img 3x3 a]b", 1},
      // Refused on the payload length before decoding.
      {{html::MAX_TOKENS, 1'000'000, size - 8, 1 << 20}, "p: ab", 2},
  };
  for (const Case& c : cases) {
    // A fresh report for each case keeps the refusals of one from adding to the next.
    html::ReadReport report;
    EXPECT_EQ(describe(html::parse_with(page, html::ImageLoader(), c.limits, &report)), c.want);
    EXPECT_EQ(report.pictures_not_loaded, c.refused);
  }
}

TEST(HtmlReader, ParagraphBudget) {
  html::ReadLimits limits;
  // The bound is inclusive: five paragraphs open and a sixth fails the whole read with an error,
  // unlike the token limit, which keeps what was read so far.
  limits.max_blocks = 5;
  std::string page;
  for (int k = 0; k < 5; ++k) page += "<p>x";
  EXPECT_TRUE(html::read_text(page, html::ImageLoader(), limits).has_value());
  auto over = html::read_text(page + "<p>y", html::ImageLoader(), limits);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), "documents of more than 5 paragraphs are not opened");
  // Cells count too.
  auto cells = html::read_text("<table><tr><td><td><td><td><td><td></table>", html::ImageLoader(), limits);
  // The row has six cells, one over the limit, and they count although they are empty.
  EXPECT_FALSE(cells.has_value());
}

TEST(HtmlReader, TokenLimit) {
  html::ReadLimits limits;
  // Start tags, texts and comments each take one token. "<p>a<p>" is exactly three and not
  // truncated, while in "<p>a<p>b" the b is the fourth, so it is dropped and the report says so.
  limits.max_tokens = 3;
  struct Case {
    std::string page;
    std::string want;
    bool truncated;
  };
  const std::vector<Case> cases = {
      {"<p>a<p>", "p: a", false},
      {"<p>a<!-- c --><p>b", "p: a", true},  // a comment counts
      {"<p>a<p>b", "p: a", true},
  };
  for (const Case& c : cases) {
    html::ReadReport report;
    EXPECT_EQ(describe(html::parse_with(c.page, html::ImageLoader(), limits, &report)), c.want) << c.page;
    EXPECT_EQ(report.truncated, c.truncated) << c.page;
  }
  html::ReadReport both;
  both.truncated = true;
  both.pictures_not_loaded = 2;
  // Each kind of loss gives one note, pictures first, and a report with nothing set gives none.
  EXPECT_EQ(html::report_notes(both),
            (std::vector<std::string>{"2 pictures not loaded (the alternative text stands in)",
                                      "the page is read only up to its first 50000000 tags and texts; the rest is "
                                      "left out"}));
  EXPECT_TRUE(html::report_notes({}).empty());
}

TEST(HtmlReader, Documents) {
  brivel::doc::Document d = html::import(
      "<h1>Title</h1><p>a <b>bold</b> <a href=https://example.org>link</a></p><ul><li>one<li>two</ul>"
      "<table border><tr><td>1<td>2</table>");
  std::string text;
  brivel::doc::text_of(d.body, text, 0);
  EXPECT_EQ(text, "Title\na bold link\none\ntwo\n1\t2\n\n");
  const auto& para = *d.body[1]->para();
  bool bold = false;
  bool linked = false;
  // Runs store only their length, so a running offset finds each one's text. In "a bold link" the
  // bold run starts at 2 and the link at 7.
  size_t at = 0;
  for (const auto& run : para.runs) {
    const std::string_view piece = std::string_view(para.text).substr(at, run.len);
    // The piece has to equal the word exactly, so the flag stays false, and the test fails, also
    // when the run is split or takes in a neighbouring space.
    if (piece == "bold") bold = run.props->bold.value_or(false);
    if (piece == "link") linked = run.props->link.has_value() && *run.props->link == "https://example.org";
    at += run.len;
  }
  EXPECT_TRUE(bold);
  EXPECT_TRUE(linked);
  // Empty text still gives a document with a paragraph.
  EXPECT_EQ(html::import("").body.size(), 1u);
}

}  // namespace reader_test
