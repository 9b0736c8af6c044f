// The writer: its text helpers, the body's elements and automatic styles,
// and the package with its fixed parts.
#include "formats/odt/odt.h"
#include "formats/odt/writer.h"

#include "doc/document/document.h"
#include "doc/style/list_labels.h"
#include "doc/style/numbering.h"
#include "doc/text/paragraph.h"
#include "doc/style/style_sheet.h"
#include "docx/zip/zip_reader.h"
#include "formats/model/to_doc.h"
#include "formats/named_style_cases.h"
#include "support/picture_bytes.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace odt = brivel::formats::odt;
namespace model = brivel::formats::model;
namespace zip = brivel::docx::zip;

namespace {

model::Para para(std::string text, model::Fmt fmt = {}) {
  model::Para p;
  p.push_text(text, fmt);
  return p;
}

// level counts from 0, as in the model. Only the kind and the level are set; a list read back from
// a file carries more, such as its number format.
model::Para item(std::string text, bool ordered, uint8_t level) {
  model::Para p = para(std::move(text));
  p.list = model::ListInfo{ordered, level};
  return p;
}

// Each call starts with a fresh writer, so generated names count from 1. Pass out_writer to
// inspect the styles, tables and pictures collected on the way; it is filled by a move after the
// blocks are written, when the collections are complete.
std::string body_of(const std::vector<model::FBlock>& blocks, odt::Writer* out_writer = nullptr) {
  odt::Writer writer;
  std::string out;
  writer.blocks(blocks, out, 0);
  if (out_writer) *out_writer = std::move(writer);
  return out;
}

std::string inlines_of(const model::Para& p) {
  odt::Writer writer;
  std::string out;
  writer.inlines(p.inlines, out);
  return out;
}

// method is the compression method of the zip entry. It is kept beside the data because the
// mimetype must be stored while the other parts are deflated.
struct Entry {
  std::string data;
  uint16_t method;
};

// The package's entries in their order, with their bytes and method.
std::vector<std::pair<std::string, Entry>> entries(const std::vector<uint8_t>& bytes) {
  auto reader = zip::ZipReader::open(bytes);
  // EXPECT is used because gtest's ASSERT macros return without a value and so do not compile in a
  // function that returns one. The early return below takes over that role for a package that does
  // not open.
  EXPECT_TRUE(reader);
  std::vector<std::pair<std::string, Entry>> out;
  if (!reader) return out;
  for (size_t i = 0; i < reader->entries().size(); ++i) {
    const auto located = reader->locate(i);
    EXPECT_TRUE(located);
    const auto data = zip::ZipReader::read(*located, 1 << 26, located->size);
    EXPECT_TRUE(data);
    out.emplace_back(reader->entries()[i].name, Entry{std::string(data->begin(), data->end()), located->method});
  }
  return out;
}

// Exports the document anew on each call, so a change to the document shows up in the next call.
// The map sorts the parts by name; use entries where their order in the package matters.
std::map<std::string, std::string> parts_of(const brivel::doc::Document& document) {
  const auto bytes = odt::export_doc(document);
  EXPECT_TRUE(bytes);
  std::map<std::string, std::string> out;
  if (!bytes) return out;
  for (auto& [name, entry] : entries(*bytes)) out[name] = entry.data;
  return out;
}

TEST(OdtWriter, EscapesAndLengths) {
  // Tab and line feed are kept, while carriage return, other controls and DEL are dropped. The
  // two-byte cases share their first byte: C2 85 is a control and goes, C2 A0 is a no-break space
  // and stays. The NUL is appended as a string of length one, because inside the literal it would
  // end the text.
  const struct {
    std::string text;
    std::string expected;
  } escapes[] = {
      {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
      {"tab\tline\nkept", "tab\tline\nkept"},
      {"cr\r vt\v ff\f nul" + std::string(1, '\0') + " del\x7F", "cr vt ff nul del"},
      {"c1\xC2\x85 nbsp\xC2\xA0 \xE2\x82\xAC", "c1 nbsp\xC2\xA0 \xE2\x82\xAC"},
  };
  for (const auto& c : escapes) EXPECT_EQ(odt::x(c.text), c.expected) << c.text;
  // Lengths are rounded to two decimals and lose their trailing zeros: 468 / 7 = 66.857 becomes
  // 66.86pt, and 10.004 becomes 10pt. Negative values keep their sign.
  const struct {
    float points;
    const char* expected;
  } lengths[] = {{36, "36pt"}, {0.75f, "0.75pt"}, {12.5f, "12.5pt"}, {10.004f, "10pt"},
                 {0, "0pt"},   {468.0f / 7, "66.86pt"}, {-18, "-18pt"}, {1584, "1584pt"}};
  for (const auto& c : lengths) EXPECT_EQ(odt::pt(c.points), c.expected) << c.points;
}

TEST(OdtWriter, SpacesAndRuns) {
  model::Fmt bold;
  bold.bold = true;
  // The second text is appended as an inline of its own, so the paragraph has two runs although
  // both have the default format. The cases need that border to show that the state about spaces
  // is carried from one run into the next.
  auto two = [](std::string a, std::string b) {
    model::Para p = para(std::move(a));
    p.inlines.push_back(model::Inline{model::Inline::Text{std::move(b), {}}});
    return p;
  };
  // ODF readers collapse repeated white space, so a space that would vanish has to be written as a
  // text:s element with a count. After a character that is not a space, the first space stays
  // literal and the rest are counted: "a  b" gives one literal and c="1". At the start of a
  // paragraph and after a line break even the first is counted; after a tab it stays literal.
  const struct {
    const char* what;
    model::Para para;
    std::string expected;
  } cases[] = {
      {"two spaces inside", para("a  b"), R"(a <text:s text:c="1"/>b)"},
      {"two spaces at the start", para("  a"), R"(<text:s text:c="2"/>a)"},
      {"a space ending one run and starting the next", two("a ", " b"), R"(a <text:s text:c="1"/>b)"},
      {"a tab, then a space", para("\t b"), "<text:tab/> b"},
      {"a line break, then a space", para("a\n b"), R"(a<text:line-break/><text:s text:c="1"/>b)"},
      {"controls are dropped", para("a\r\v\f\x0E" "b\x01"), "ab"},
      {"escaped text", para("<&>"), "&lt;&amp;&gt;"},
      {"trailing spaces set the flag for the next run", two("a  ", "b"), R"(a <text:s text:c="1"/>b)"},
  };
  for (const auto& c : cases) EXPECT_EQ(inlines_of(c.para), c.expected) << c.what;
}

// Style names are given in the order of first use. The bold run is T1 and the bold italic one T2;
// the later bold run finds T1 again, and the linked run takes no name, since its format holds
// nothing but the link.
TEST(OdtWriter, TextStylesAndLinks) {
  model::Fmt bold;
  bold.bold = true;
  model::Fmt bold_italic = bold;
  bold_italic.italic = true;
  model::Fmt link;
  link.link = "https://x.org/?a=1&b=2";
  model::Fmt all;
  // Superscript and subscript are both set although a run can show just one position; superscript
  // is expected to win. Code together with a named font keeps that font and adds the modern family
  // and the fixed pitch.
  all.underline = all.strike = all.superscript = all.subscript = all.code = true;
  all.color = brivel::doc::Rgb{0xAB, 0xCD, 0xEF};
  all.highlight = brivel::doc::Rgb{1, 2, 3};
  all.size = 10.5f;
  all.font = "Kept";
  model::Fmt font;
  // The family name is written between apostrophes, so an apostrophe inside it is removed and the
  // name becomes OBrien. The ampersand is kept and escaped for XML.
  font.font = "O'Brien & Sons";
  model::Para p = para("a", bold);
  p.inlines.push_back(model::Inline{model::Inline::Text{"b", bold_italic}});
  p.inlines.push_back(model::Inline{model::Inline::Text{"c", bold}});
  p.inlines.push_back(model::Inline{model::Inline::Text{"d", link}});
  p.inlines.push_back(model::Inline{model::Inline::Text{"e", all}});
  p.inlines.push_back(model::Inline{model::Inline::Text{"f", font}});
  // The writer has not been told of any ranged bookmark, so this one is written as a point. The
  // quote in its name has to be escaped, because the name becomes an attribute.
  p.inlines.push_back(model::Inline{model::Inline::Bookmark{"mark\"1"}});
  odt::Writer writer;
  std::string out;
  writer.inlines(p.inlines, out);
  EXPECT_EQ(out,
            R"(<text:span text:style-name="T1">a</text:span><text:span text:style-name="T2">b</text:span>)"
            R"(<text:span text:style-name="T1">c</text:span><text:a xlink:type="simple" )"
            R"(xlink:href="https://x.org/?a=1&amp;b=2">d</text:a><text:span text:style-name="T3">e</text:span>)"
            R"(<text:span text:style-name="T4">f</text:span><text:bookmark text:name="mark&quot;1"/>)");
  // Five runs have formatting, but two of them share T1, so four styles are collected. The index
  // is the number in the name less one: T3 stands at 2.
  ASSERT_EQ(writer.text_styles.size(), 4u);
  EXPECT_EQ(writer.text_styles[2].props,
            R"( style:text-underline-style="solid" style:text-underline-width="auto" style:text-underline-color="font-color")"
            R"( style:text-line-through-style="solid" style:text-position="super 58%" fo:color="#abcdef")"
            R"( fo:background-color="#010203" fo:font-size="10.5pt" fo:font-family="'Kept'")"
            R"( style:font-family-generic="modern" style:font-pitch="fixed")");
  EXPECT_EQ(writer.text_styles[3].props, R"( fo:font-family="'OBrien &amp; Sons'")");
}

TEST(OdtWriter, Paragraphs) {
  auto kind = [](model::ParaKind k, uint8_t level = 0) {
    model::Para p = para("t");
    p.kind = k;
    p.level = level;
    return p;
  };
  model::Para centered = para("c");
  centered.align = brivel::doc::Align::Center;
  // Combines three things in one heading: a level, a page break and the Distribute alignment,
  // which is written as "justify". A heading with its own properties needs an automatic style, and
  // the outline level still has to be written beside it.
  model::Para broken = kind(model::ParaKind::Heading, 2);
  broken.page_break = true;
  broken.align = brivel::doc::Align::Distribute;
  // The two centered paragraphs are there to share one automatic style. The heading levels 7 and 0
  // lie outside the six heading styles and are expected as 6 and 1. The default model::Para{}
  // shows that an empty paragraph is written and not skipped.
  const std::vector<model::FBlock> blocks = {kind(model::ParaKind::Normal), centered, centered,
                                             kind(model::ParaKind::Heading, 7), kind(model::ParaKind::Heading, 0),
                                             kind(model::ParaKind::Title), kind(model::ParaKind::Quote),
                                             kind(model::ParaKind::Code), model::Para{}, broken};
  model::Para rule;
  rule.kind = model::ParaKind::Rule;
  std::vector<model::FBlock> with_rule = blocks;
  with_rule.emplace_back(rule);
  odt::Writer writer;
  // A paragraph without properties of its own names a fixed style directly; P names appear just
  // where alignment, a page break or a rule adds something. In the style names _20_ stands for a
  // space, as in Heading_20_6. The rule has no element of its own and becomes an empty paragraph
  // whose style carries the line.
  EXPECT_EQ(body_of(with_rule, &writer),
            "<text:p text:style-name=\"Standard\">t</text:p>\n"
            "<text:p text:style-name=\"P1\">c</text:p>\n"
            "<text:p text:style-name=\"P1\">c</text:p>\n"
            "<text:h text:style-name=\"Heading_20_6\" text:outline-level=\"6\">t</text:h>\n"
            "<text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">t</text:h>\n"
            "<text:p text:style-name=\"Title\">t</text:p>\n"
            "<text:p text:style-name=\"Quotations\">t</text:p>\n"
            "<text:p text:style-name=\"Preformatted_20_Text\">t</text:p>\n"
            "<text:p text:style-name=\"Standard\"></text:p>\n"
            "<text:h text:style-name=\"P2\" text:outline-level=\"2\">t</text:h>\n"
            "<text:p text:style-name=\"P3\"></text:p>\n");
  // The parent keeps what the fixed style gives: P2 adds justification and the break on top of
  // Heading_20_2, so the paragraph still looks like a heading.
  ASSERT_EQ(writer.para_styles.size(), 3u);
  EXPECT_EQ(writer.para_styles[0].parent, "Standard");
  EXPECT_EQ(writer.para_styles[0].props, R"( fo:text-align="center")");
  EXPECT_EQ(writer.para_styles[1].parent, "Heading_20_2");
  EXPECT_EQ(writer.para_styles[1].props, R"( fo:text-align="justify" fo:break-before="page")");
  EXPECT_EQ(writer.para_styles[2].props, R"( fo:border-bottom="0.75pt solid #a0a0a0" fo:padding-bottom="1pt")");
}

// A run of list items becomes one text:list element with one list style. The run ends at a
// paragraph that is no list item, or when the kind changes at level 0; a different kind on a
// deeper level stays in the run and is recorded on that level.
TEST(OdtWriter, ListRuns) {
  const struct {
    const char* what;
    std::vector<model::FBlock> blocks;
    std::string expected;
    // One array per list style expected, true for a numbered level. In the mixed list only index 1
    // is false: the bulleted item fixed level 1, and the levels no item used follow the first
    // item, which is numbered.
    std::vector<std::array<bool, 9>> styles;
  } cases[] = {
      {"numbered, then bulleted at level 0: two runs",
       {item("a", true, 0), item("b", true, 0), item("c", false, 0)},
       "<text:list text:style-name=\"L1\"><text:list-item><text:p text:style-name=\"Standard\">a</text:p>"
       "</text:list-item><text:list-item><text:p text:style-name=\"Standard\">b</text:p></text:list-item></text:list>\n"
       "<text:list text:style-name=\"L2\"><text:list-item><text:p text:style-name=\"Standard\">c</text:p>"
       "</text:list-item></text:list>\n",
       {{true, true, true, true, true, true, true, true, true},
        {false, false, false, false, false, false, false, false, false}}},
      {"a bulleted level 1 inside a numbered list stays in the run",
       {item("a", true, 0), item("b", false, 1), item("c", true, 0)},
       "<text:list text:style-name=\"L1\"><text:list-item><text:p text:style-name=\"Standard\">a</text:p>"
       "<text:list><text:list-item><text:p text:style-name=\"Standard\">b</text:p></text:list-item></text:list>"
       "</text:list-item><text:list-item><text:p text:style-name=\"Standard\">c</text:p></text:list-item>"
       "</text:list>\n",
       {{true, false, true, true, true, true, true, true, true}}},
      {"a jump from level 0 to level 2",
       {item("a", false, 0), item("c", false, 2)},
       "<text:list text:style-name=\"L1\"><text:list-item><text:p text:style-name=\"Standard\">a</text:p>"
       "<text:list><text:list-item><text:list><text:list-item><text:p text:style-name=\"Standard\">c</text:p>"
       "</text:list-item></text:list></text:list-item></text:list></text:list-item></text:list>\n",
       {{false, false, false, false, false, false, false, false, false}}},
      {"a start at level 1 opens an item holding only the nested list", {item("b", true, 1)},
       "<text:list text:style-name=\"L1\"><text:list-item><text:list><text:list-item>"
       "<text:p text:style-name=\"Standard\">b</text:p></text:list-item></text:list></text:list-item></text:list>\n",
       {{true, true, true, true, true, true, true, true, true}}},
      {"a plain paragraph ends the run", {item("a", false, 0), para("p"), item("b", false, 0)},
       "<text:list text:style-name=\"L1\"><text:list-item><text:p text:style-name=\"Standard\">a</text:p>"
       "</text:list-item></text:list>\n<text:p text:style-name=\"Standard\">p</text:p>\n"
       "<text:list text:style-name=\"L2\"><text:list-item><text:p text:style-name=\"Standard\">b</text:p>"
       "</text:list-item></text:list>\n",
       {{}, {}}},
  };
  for (const auto& c : cases) {
    odt::Writer writer;
    EXPECT_EQ(body_of(c.blocks, &writer), c.expected) << c.what;
    // Each level numbered or bulleted: as an item fixed it, else as the
    // list's first item.
    std::vector<std::array<bool, 9>> kinds;
    // A level has a kind of its own only once an item has set it. For the others the kind of the
    // list has to be read instead, or an unused level of a numbered list would wrongly compare as
    // bulleted.
    for (const odt::Writer::ListStyle& style : writer.list_styles) {
      std::array<bool, 9> levels{};
      for (size_t k = 0; k < 9; ++k) levels[k] = style.levels[k].set ? style.levels[k].ordered : style.ordered;
      kinds.push_back(levels);
    }
    EXPECT_EQ(kinds, c.styles) << c.what;
  }
  // Levels past 8 count as 8: nine lists deep at most.
  odt::Writer writer;
  // Level 200 is far beyond what can be written and is taken as 8. As levels count from 0, that is
  // nine nested lists, the eight inner ones opened for the second item.
  const std::string deep = body_of({item("a", false, 0), item("z", false, 200)}, &writer);
  size_t opened = 0;
  // The search text is also the beginning of text:list-item. Comparing 11 characters, with the
  // closing bracket or a space as the last, counts the tags of lists alone.
  for (size_t at = deep.find("<text:list"); at != std::string::npos; at = deep.find("<text:list", at + 1)) {
    opened += deep.compare(at, 11, "<text:list>") == 0 || deep.compare(at, 11, "<text:list ") == 0;
  }
  EXPECT_EQ(opened, 9u) << deep;
}

// An empty text leaves the cell without blocks instead of giving it an empty paragraph, so the
// writer has to supply the paragraph itself.
model::Cell cell(std::string text, uint32_t colspan = 1) {
  model::Cell c;
  if (!text.empty()) c.blocks.emplace_back(para(std::move(text)));
  c.colspan = colspan;
  return c;
}

TEST(OdtWriter, Tables) {
  model::FTable filler;
  // The second row has one cell fewer than the first. The writer is expected to fill it up to two
  // columns with a cell that has no style and holds a bare text:p.
  filler.rows = {{cell("a"), cell("b")}, {cell("c")}};
  odt::Writer writer;
  EXPECT_EQ(body_of({filler}, &writer),
            "<table:table table:name=\"Table1\" table:style-name=\"Table1\"><table:table-column "
            "table:style-name=\"Table1.C1\"/><table:table-column table:style-name=\"Table1.C2\"/><table:table-row>"
            "<table:table-cell table:style-name=\"Cell1\" office:value-type=\"string\"><text:p "
            "text:style-name=\"Standard\">a</text:p>\n</table:table-cell><table:table-cell table:style-name=\"Cell1\" "
            "office:value-type=\"string\"><text:p text:style-name=\"Standard\">b</text:p>\n</table:table-cell>"
            "</table:table-row><table:table-row><table:table-cell table:style-name=\"Cell1\" "
            "office:value-type=\"string\"><text:p text:style-name=\"Standard\">c</text:p>\n</table:table-cell>"
            "<table:table-cell office:value-type=\"string\"><text:p/></table:table-cell></table:table-row>"
            "</table:table>\n");
  // No widths were given, so the 468 points are shared equally: 468 / 2 = 234 for each of the two
  // columns.
  EXPECT_EQ(writer.tables, (std::vector<std::vector<float>>{{234, 234}}));

  // Spans of 3 and of 100 (counted as 63), header rows, covered cells,
  // shading shared by equal colours, a row span, an empty cell, widths.
  model::FTable spans;
  model::Cell head = cell("h", 3);
  head.header = true;
  model::Cell shaded = cell("s");
  shaded.shading = brivel::doc::Rgb{0xFF, 0, 0};
  shaded.rowspan = 2;
  model::Cell covered;
  covered.covered = true;
  model::Cell empty;
  // The last row fixes the column count: one covered cell and a span of 100, cut to 63, make 64
  // columns. The three widths do not match that number and are set aside. The first row covers
  // three columns and is filled up with empty cells.
  spans.rows = {{head}, {shaded, empty, shaded}, {covered, cell("x", 100)}};
  spans.widths = {1, 2, 3};
  odt::Writer spans_writer;
  const std::string out = body_of({spans}, &spans_writer);
  EXPECT_NE(out.find("</table:table-row></table:table-header-rows><table:table-row>"), std::string::npos);
  // A span of three is followed by two covered cells, so that the cells after it keep their
  // column. Then come the filler cells for the rest of the row, which have no style name.
  EXPECT_NE(out.find("<table:table-header-rows><table:table-row><table:table-cell table:style-name=\"Cell1\" "
                     "office:value-type=\"string\" table:number-columns-spanned=\"3\"><text:p "
                     "text:style-name=\"Standard\">h</text:p>\n</table:table-cell><table:covered-table-cell/>"
                     "<table:covered-table-cell/><table:table-cell office:value-type=\"string\"><text:p/>"
                     "</table:table-cell>"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("<table:table-cell table:style-name=\"Cell2\" office:value-type=\"string\" "
                     "table:number-rows-spanned=\"2\">"),
            std::string::npos);
  // This cell stood in the model, so it gets the plain cell style and a paragraph in Standard.
  // That tells it apart from a filler cell, which gets neither.
  EXPECT_NE(out.find("<table:table-cell table:style-name=\"Cell1\" office:value-type=\"string\"><text:p "
                     "text:style-name=\"Standard\"/></table:table-cell>"),
            std::string::npos)
      << "an empty cell holds an empty paragraph";
  // The first position of this row lies under the cell with a row span of 2 above it. The model
  // already marks it as covered, and it is written as a covered cell without content.
  EXPECT_NE(out.find("<table:table-row><table:covered-table-cell/><table:table-cell table:style-name=\"Cell1\" "
                     "office:value-type=\"string\" table:number-columns-spanned=\"63\">"),
            std::string::npos);
  // The index gives the name: no shading comes first as Cell1, red second as Cell2. Both red cells
  // of the second row use the same entry.
  EXPECT_EQ(spans_writer.cell_styles,
            (std::vector<std::optional<brivel::doc::Rgb>>{std::nullopt, brivel::doc::Rgb{0xFF, 0, 0}}));
  ASSERT_EQ(spans_writer.tables.size(), 1u);
  EXPECT_EQ(spans_writer.tables[0].size(), 64u) << "widths that do not fit give 468 / C each";
  EXPECT_FLOAT_EQ(spans_writer.tables[0][0], 468.0f / 64);

  // A table eight tables deep is left out; seven deep is written.
  auto nest = [](int levels) {
    model::FTable t;
    t.rows = {{cell("core")}};
    for (int i = 1; i < levels; ++i) {
      model::Cell outer;
      outer.blocks.emplace_back(t);
      model::FTable next;
      next.rows = {{outer}};
      t = next;
    }
    return t;
  };
  // With eight levels the innermost table has seven around it and is written. With nine it has
  // eight around it and is left out together with its text, while the eight outer ones remain, so
  // both writers count eight tables.
  odt::Writer eight;
  EXPECT_NE(body_of({nest(8)}, &eight).find("core"), std::string::npos);
  EXPECT_EQ(eight.tables.size(), 8u);
  odt::Writer nine;
  EXPECT_EQ(body_of({nest(9)}, &nine).find("core"), std::string::npos);
  EXPECT_EQ(nine.tables.size(), 8u);
}

TEST(OdtWriter, Pictures) {
  const auto png = brivel::test::png_bytes(brivel::test::Pixels::filled(4, 4, 0xFF));
  const model::Bytes data = std::make_shared<const std::vector<uint8_t>>(png);
  // Every image shares the same PNG bytes whatever extension it is given. The expected media types
  // therefore show that the type follows from the extension and not from the data.
  auto image = [&](std::string ext, std::string alt) {
    model::Img img;
    img.ext = std::move(ext);
    img.alt = std::move(alt);
    img.data = data;
    img.width = 36;
    img.height = 12.25f;
    return model::Inline{model::Inline::Image{std::move(img)}};
  };
  model::Para p;
  // Five pictures with identical data make sure that no two are merged into one entry. The last
  // extension holds an ampersand to check the escaping in the link.
  p.inlines = {image("png", "a <b>"), image("png", ""), image("jpeg", ""), image("tiff", ""), image("a&b", "")};
  odt::Writer writer;
  std::string out;
  writer.inlines(p.inlines, out);
  // The 13 added is the length of the closing tag, so the whole first frame is compared and the
  // later ones are left out. The alternative text of this image must appear escaped in svg:desc.
  EXPECT_EQ(out.substr(0, out.find("</draw:frame>") + 13),
            "<draw:frame draw:name=\"Image1\" text:anchor-type=\"as-char\" svg:width=\"36pt\" svg:height=\"12.25pt\" "
            "draw:z-index=\"0\"><draw:image xlink:href=\"Pictures/image1.png\" xlink:type=\"simple\" "
            "xlink:show=\"embed\" xlink:actuate=\"onLoad\"/><svg:desc>a &lt;b&gt;</svg:desc></draw:frame>");
  ASSERT_EQ(writer.pictures.size(), 5u) << "every picture is stored, repeats too";
  // The number in the path counts pictures in the order of writing. "jpeg" is shortened to the
  // file extension jpg, while an extension without a known type keeps its spelling and is declared
  // as a plain octet stream. The stored path keeps its ampersand unescaped.
  const std::pair<std::string, std::string> expected[] = {{"Pictures/image1.png", "image/png"},
                                                          {"Pictures/image2.png", "image/png"},
                                                          {"Pictures/image3.jpg", "image/jpeg"},
                                                          {"Pictures/image4.tiff", "application/octet-stream"},
                                                          {"Pictures/image5.a&b", "application/octet-stream"}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(writer.pictures[i].path, expected[i].first);
    EXPECT_EQ(writer.pictures[i].media_type, expected[i].second);
  }
  EXPECT_NE(out.find("xlink:href=\"Pictures/image5.a&amp;b\""), std::string::npos) << "the path is escaped";
}

brivel::doc::Document document_of(model::Flow flow) { return model::to_doc(flow); }

TEST(OdtWriter, Package) {
  model::Flow flow;
  flow.blocks.emplace_back(para("hello"));
  flow.meta.title = "T & U";
  flow.meta.author = "Ann";
  // The keywords are separated by semicolons and commas with uneven spacing. Expected are three
  // entries, a, b and c: the spaces around them are trimmed and the empty pieces between and after
  // the commas are dropped.
  flow.meta.keywords = "a; b,,c ,";
  // The trailing Z is not carried into the creation date, which is expected as
  // 2024-05-01T10:00:00.
  flow.meta.created = "2024-05-01T10:00:00Z";
  brivel::doc::Document document = document_of(flow);
  const auto bytes = odt::export_doc(document);
  ASSERT_TRUE(bytes);
  const auto list = entries(*bytes);
  // The order of the parts is checked as well as their number. ODF wants the mimetype first and
  // uncompressed, so that the format can be told from the first bytes without unpacking anything.
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].first, "mimetype");
  EXPECT_EQ(list[0].second.data, "application/vnd.oasis.opendocument.text");
  EXPECT_EQ(list[0].second.method, zip::METHOD_STORED);
  EXPECT_EQ(list[1].first, "META-INF/manifest.xml");
  EXPECT_EQ(list[2].first, "content.xml");
  EXPECT_EQ(list[3].first, "styles.xml");
  EXPECT_EQ(list[4].first, "meta.xml");
  for (size_t i = 1; i < 5; ++i) EXPECT_EQ(list[i].second.method, zip::METHOD_DEFLATED) << list[i].first;
  // The archive starts with the mimetype's local header, stored: what
  // file-type sniffers look at.
  EXPECT_EQ(std::string(bytes->begin() + 30, bytes->begin() + 38), "mimetype");

  // The same declarations stand on the root of the content, the styles and the meta part. This
  // document has no list, and its content part is expected without the loext namespace that
  // numbered levels need.
  const std::string ns =
      R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" )"
      R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
      R"(xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" )"
      R"(xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:dc="http://purl.org/dc/elements/1.1/" )"
      R"(xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" )"
      R"(office:version="1.3")";
  // The whole part is compared, line breaks included, so a change in any fixed text of the writer
  // shows here. Without formatting or lists the automatic styles are present but empty.
  EXPECT_EQ(list[2].second.data,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content " + ns +
                "><office:automatic-styles></office:automatic-styles><office:body><office:text>\n"
                "<text:p text:style-name=\"Standard\">hello</text:p>\n</office:text></office:body>"
                "</office:document-content>\n");
  // The one author of the model is written twice, as the initial creator and as the creator. The
  // ampersand in the title must arrive escaped.
  EXPECT_EQ(list[4].second.data,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-meta " + ns +
                "><office:meta><meta:generator>Brivel</meta:generator><dc:title>T &amp; U</dc:title>"
                "<meta:initial-creator>Ann</meta:initial-creator><dc:creator>Ann</dc:creator>"
                "<meta:keyword>a</meta:keyword><meta:keyword>b</meta:keyword><meta:keyword>c</meta:keyword>"
                "<meta:creation-date>2024-05-01T10:00:00</meta:creation-date></office:meta></office:document-meta>\n");
  // The root entry "/" carries the media type of the document, the same text as the mimetype part.
  // Neither that part nor the manifest itself is listed.
  EXPECT_EQ(list[1].second.data,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
            "manifest:version=\"1.3\">\n"
            "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\" "
            "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>\n"
            "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
            "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>\n"
            "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>\n"
            "</manifest:manifest>\n");

  // The section is changed after the conversion, so these values come from the document and not
  // from the model's defaults. The bottom margin of 36.5 checks that a fraction survives into the
  // page layout.
  document.last_section.page_w = 595;
  document.last_section.page_h = 842;
  document.last_section.margin_top = 36;
  document.last_section.margin_bottom = 36.5f;
  document.last_section.margin_left = 72;
  document.last_section.margin_right = 72;
  // Without a font in the default character format the writer is still expected to name one,
  // Aptos.
  document.styles.make_mut().default_chr.font = std::nullopt;
  // The defaults are the document's own; styles the body does not use are
  // not written.
  EXPECT_EQ(parts_of(document)["styles.xml"],
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles " + ns +
                "><office:styles><style:default-style style:family=\"paragraph\"><style:paragraph-properties "
                "fo:margin-top=\"0pt\" fo:margin-bottom=\"8pt\" fo:line-height=\"115%\"/><style:text-properties "
                "style:use-window-font-color=\"true\" fo:font-size=\"12pt\" fo:font-family=\"'Aptos'\"/></style:default-style><style:style "
                "style:name=\"Standard\" style:family=\"paragraph\" style:class=\"text\"/></office:styles>"
                "<office:automatic-styles><style:page-layout style:name=\"pm1\"><style:page-layout-properties "
                "fo:page-width=\"595pt\" fo:page-height=\"842pt\" fo:margin-top=\"36pt\" fo:margin-bottom=\"36.5pt\" "
                "fo:margin-left=\"72pt\" fo:margin-right=\"72pt\" style:print-orientation=\"portrait\"/>"
                "</style:page-layout></office:automatic-styles><office:master-styles><style:master-page "
                "style:name=\"Standard\" style:page-layout-name=\"pm1\"/></office:master-styles></office:document-styles>\n");

  // Landscape requires the width to be greater than the height. A square page is therefore
  // portrait, and so is one with a NaN width, because a comparison with NaN is false.
  const struct {
    float w;
    float h;
    const char* orientation;
  } pages[] = {{842, 595, "landscape"}, {600, 600, "portrait"}, {std::nanf(""), 600, "portrait"}};
  for (const auto& page : pages) {
    document.last_section.page_w = page.w;
    document.last_section.page_h = page.h;
    EXPECT_NE(parts_of(document)["styles.xml"].find(std::string("style:print-orientation=\"") + page.orientation),
              std::string::npos)
        << page.w << " x " << page.h;
  }
  document.styles.make_mut().default_chr.font = std::string("A&B 'x'");
  // This font has both kinds of trouble in one name: the apostrophes are dropped, since they would
  // end the quoted family early, and the ampersand is escaped.
  EXPECT_NE(parts_of(document)["styles.xml"].find("fo:font-family=\"'A&amp;B x'\""), std::string::npos);
}

TEST(OdtWriter, EveryExportCountsFromOne) {
  model::Flow flow;
  model::Para centered = para("c");
  centered.align = brivel::doc::Align::Center;
  model::Fmt bold;
  bold.bold = true;
  // The blocks are chosen so that every kind of generated name occurs: a paragraph style, a text
  // style, a list style and, with the table added below, a table and a cell style.
  flow.blocks = {centered, para("b", bold), item("i", true, 0)};
  model::FTable table;
  table.rows = {{cell("x")}};
  flow.blocks.emplace_back(table);
  const brivel::doc::Document document = document_of(flow);
  const std::string first = parts_of(document)["content.xml"];
  // A second export of the same unchanged document must give the same text. If any counter
  // outlived an export, names such as T1 or P1 would move on to 2 here.
  EXPECT_EQ(parts_of(document)["content.xml"], first);
  for (const char* name : {"style:name=\"T1\"", "style:name=\"P1\"", "style:name=\"L1\"", "style:name=\"Table1\"",
                           "style:name=\"Cell1\""}) {
    EXPECT_NE(first.find(name), std::string::npos) << name;
  }
}

TEST(OdtWriter, ReadsBackWhatItWrites) {
  model::Flow flow;
  model::Fmt bold;
  bold.bold = true;
  model::Para heading = para("Head");
  heading.kind = model::ParaKind::Heading;
  heading.level = 2;
  // Spaces stand at the start, doubled in the middle, and before the end of the paragraph, with a
  // tab and a line break between them. Read as plain XML text, several of these would be lost.
  model::Para spaced = para("  two  spaces\tand\na break ", bold);
  flow.blocks = {heading, spaced, item("one", true, 0), item("two", false, 1)};
  model::FTable table;
  model::Cell wide = cell("w", 2);
  wide.header = true;
  table.rows = {{wide}, {cell("a"), cell("b")}};
  flow.blocks.emplace_back(table);
  flow.meta.title = "Title";
  const auto bytes = odt::export_doc(document_of(flow));
  ASSERT_TRUE(bytes);
  const auto back = odt::parse(*bytes);
  ASSERT_TRUE(back) << back.error();
  // The document ends with a paragraph after the table.
  ASSERT_EQ(back->blocks.size(), 6u);
  EXPECT_TRUE(back->blocks[5].para() && back->blocks[5].para()->is_empty());
  EXPECT_EQ(back->blocks[0].para()->kind, model::ParaKind::Heading);
  EXPECT_EQ(back->blocks[0].para()->level, 2);
  // Spaces survive, those at the ends too: they are written as ODF spaces.
  EXPECT_EQ(back->blocks[1].para()->text(), "  two  spaces\tand\na break ");
  // The item was made with just a kind and a level; the start of 1 and the decimal format come
  // from the list style that was written. The bulleted item below has neither. Both end with the
  // same last value, as they belong to one list.
  EXPECT_EQ(back->blocks[2].para()->list, (model::ListInfo{true, 0, 1u, brivel::doc::NumFormat::Decimal, 1}));
  EXPECT_EQ(back->blocks[3].para()->list, (model::ListInfo{false, 1, std::nullopt, std::nullopt, 1}));
  const model::FTable* read = back->blocks[4].table();
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->rows.size(), 2u);
  // The header cell spans two columns and was followed by a covered cell in the file. On reading
  // the span stands for both, so the row has one cell.
  ASSERT_EQ(read->rows[0].size(), 1u);
  EXPECT_EQ(read->rows[0][0].colspan, 2u);
  EXPECT_TRUE(read->rows[0][0].header);
  EXPECT_EQ(back->meta.title, "Title");
}

// A drop cap is a drop-cap element in the paragraph's automatic style,
// read back with its lines; each count its own style.
TEST(OdtWriter, DropCapsGoAndComeBack) {
  model::Flow flow;
  struct Case {
    uint8_t lines;
    std::optional<brivel::doc::Align> align;
  };
  // The counts cover a plain one, one combined with an alignment, a two-digit one and zero, which
  // means no drop cap. The combined case matters because alignment is an attribute and the drop
  // cap a child element of the same paragraph properties.
  const Case cases[] = {{3, std::nullopt}, {2, brivel::doc::Align::Center}, {10, std::nullopt}, {0, std::nullopt}};
  for (const Case& c : cases) {
    model::Para p = para("Drop " + std::to_string(c.lines));
    p.drop_cap = c.lines;
    p.align = c.align;
    flow.blocks.push_back(p);
  }
  const std::string content = parts_of(document_of(flow))["content.xml"];
  EXPECT_NE(content.find(R"(<style:paragraph-properties><style:drop-cap style:lines="3" style:length="1"/></style:paragraph-properties>)"),
            std::string::npos)
      << content;
  EXPECT_NE(content.find(R"(<style:paragraph-properties fo:text-align="center"><style:drop-cap style:lines="2" style:length="1"/>)"),
            std::string::npos)
      << content;
  const auto bytes = odt::export_doc(document_of(flow));
  ASSERT_TRUE(bytes);
  const auto back = odt::parse(*bytes);
  ASSERT_TRUE(back) << back.error();
  // The reader may give more blocks than went in, so the test asks for at least as many as there
  // are cases and compares those by position.
  ASSERT_GE(back->blocks.size(), std::size(cases));
  for (size_t k = 0; k < std::size(cases); ++k) {
    ASSERT_TRUE(back->blocks[k].para()) << k;
    EXPECT_EQ(back->blocks[k].para()->drop_cap, cases[k].lines) << k;
    EXPECT_EQ(back->blocks[k].para()->align, cases[k].align) << k;
  }
  // Into the document and out again: the paragraph's drop cap.
  const brivel::doc::Document document = document_of(*back);
  ASSERT_TRUE(document.body[0]->para());
  EXPECT_EQ(document.body[0]->para()->props->drop_cap, std::optional<uint8_t>(3));
  // A count of zero in the model becomes an absent value in the document's paragraph properties,
  // not a stored zero.
  EXPECT_FALSE(document.body[3]->para()->props->drop_cap);
}

// ---------------------------------------------------------------- lists as the document has them

namespace doc = brivel::doc;

// The defaults describe a decimal level that starts at 1, so a case needs to name just what
// differs. In text, %1 stands for the number of level 1 and %2 for that of level 2. The members
// are filled by position.
struct LevelText {
  doc::NumFormat format = doc::NumFormat::Decimal;
  std::string text;
  uint32_t start = 1;
  bool legal = false;
};

// A list whose first levels are `levels`, the others as the number kind has
// them.
uint32_t add_levels(doc::Document& d, const std::vector<LevelText>& levels) {
  const uint32_t num = d.numbering.add_list(doc::ListKind::Number);
  // A list number points to an abstract list that holds the levels. The levels are changed on the
  // abstract list, so list numbers made from this one by a restart share them. levels must not
  // hold more entries than the abstract list has.
  const uint32_t abstract = d.numbering.num(num)->abstract_id;
  for (doc::AbstractNum& a : d.numbering.abstracts) {
    if (a.id != abstract) continue;
    for (size_t k = 0; k < levels.size(); ++k) {
      a.levels[k].format = levels[k].format;
      a.levels[k].text = levels[k].text;
      a.levels[k].start = levels[k].start;
      a.levels[k].legal = levels[k].legal;
    }
  }
  return num;
}

// A num of 0 means no list, and level is then ignored. A null style leaves the paragraph without a
// style name, which is not the same as naming the default one.
void add_item(doc::Document& d, std::string_view text, uint32_t num, uint8_t level, const char* style = nullptr) {
  doc::Paragraph p = doc::Paragraph::with_text(text, {});
  if (num != 0) p.props.make_mut().numbering = doc::NumRef{num, level};
  if (style) p.props.make_mut().style = style;
  d.body.push_back(doc::make_block(std::move(p)));
}

// The opening tag of level `level` (1-based) of list style `style`.
std::string level_tag(const std::string& content, std::string_view style, size_t level) {
  const size_t list = content.find(fmt::format(R"x(<text:list-style style:name="{}">)x", style));
  if (list == std::string::npos) return "no list style " + std::string(style);
  // The search starts at the list style's own tag, as other lists use the same level numbers. The
  // closing quote in the pattern keeps level 1 from matching level 10. From the attribute the tag
  // is then taken back to its opening bracket and on to the next closing one, which works because
  // a ">" inside a value is written as &gt;.
  const size_t at = content.find(fmt::format(R"x( text:level="{}")x", level), list);
  const size_t open = content.rfind('<', at);
  return content.substr(open, content.find('>', at) - open + 1);
}

// Each level writes its label as the document makes it: prefix, suffix,
// the levels it shows, its number format (zero-padded, ordinal and
// spelt-out numbers by the names LibreOffice reads), its start; a level
// numbered "none" its text alone; a bullet its glyph, unless the glyph
// needs its symbol font.
TEST(OdtWriter, LevelTextAsTheDocumentHasIt) {
  using F = doc::NumFormat;
  // levels describes the list from level 1 on, and level, counted from 0, picks the tag to
  // compare. The label appears twice: in full as loext:num-list-format, where "Chapter %1."
  // becomes "Chapter %1%.", and split into prefix and suffix around the number. A label that shows
  // a higher level adds display-levels, and a start of 1 is not written.
  const struct {
    std::vector<LevelText> levels;
    uint8_t level;
    std::string expected;
  } cases[] = {
      {{{F::Decimal, "%1)"}}, 0,
       R"x(<text:list-level-style-number text:level="1" loext:num-list-format="%1%)" style:num-suffix=")" )x"
       R"x(style:num-format="1">)x"},
      {{{F::Decimal, "Chapter %1."}}, 0,
       R"x(<text:list-level-style-number text:level="1" loext:num-list-format="Chapter %1%." )x"
       R"x(style:num-prefix="Chapter " style:num-suffix="." style:num-format="1">)x"},
      {{{F::Decimal, "Chapter %1."}, {F::Decimal, "%1.%2"}}, 1,
       R"x(<text:list-level-style-number text:level="2" loext:num-list-format="%1%.%2%" style:num-format="1" )x"
       R"x(text:display-levels="2">)x"},
      {{{F::Decimal, "%1-"}, {F::LowerLetter, "%1-%2"}}, 1,
       R"x(<text:list-level-style-number text:level="2" loext:num-list-format="%1%-%2%" style:num-format="a" )x"
       R"x(style:num-letter-sync="true" text:display-levels="2">)x"},
      {{{F::UpperRoman, "Article %1.", 7}}, 0,
       R"x(<text:list-level-style-number text:level="1" loext:num-list-format="Article %1%." )x"
       R"x(style:num-prefix="Article " style:num-suffix="." style:num-format="I" text:start-value="7">)x"},
      {{{F::DecimalZero, "(%1)"}}, 0,
       R"x(<text:list-level-style-number text:level="1" loext:num-list-format="(%1%)" style:num-prefix="(" )x"
       R"x(style:num-suffix=")" style:num-format="01, 02, 03, ...">)x"},
      {{{F::Ordinal, "%1", 4}}, 0,
       R"x(<text:list-level-style-number text:level="1" loext:num-list-format="%1%" style:num-format="1st" )x"
       R"x(text:start-value="4">)x"},
      {{{F::CardinalText, "%1:"}}, 0,
       R"x(<text:list-level-style-number text:level="1" loext:num-list-format="%1%:" style:num-suffix=":" )x"
       R"x(style:num-format="One">)x"},
      {{{F::None, ""}}, 0,
       R"x(<text:list-level-style-number text:level="1" loext:num-list-format="" style:num-format="">)x"},
      // A legal level's own number is in digits; one numbered none stays so.
      {{{F::LowerLetter, "%1.", 1, true}}, 0,
       R"x(<text:list-level-style-number text:level="1" loext:num-list-format="%1%." style:num-suffix="." )x"
       R"x(style:num-format="1">)x"},
      {{{F::None, "-", 1, true}}, 0,
       R"x(<text:list-level-style-number text:level="1" loext:num-list-format="-" style:num-suffix="-" )x"
       R"x(style:num-format="">)x"},
      {{{F::Decimal, "%1."}, {F::None, "-"}}, 1,
       R"x(<text:list-level-style-number text:level="2" loext:num-list-format="-" style:num-suffix="-" )x"
       R"x(style:num-format="">)x"},
      {{{F::Decimal, "%1."}, {F::None, "%2."}}, 1,
       R"x(<text:list-level-style-number text:level="2" loext:num-list-format="%2%." style:num-suffix="." )x"
       R"x(style:num-format="">)x"},
      {{{F::Bullet, "\u2013"}}, 0, "<text:list-level-style-bullet text:level=\"1\" text:bullet-char=\"\u2013\">"},
      {{{F::Bullet, "\uF0B7"}}, 0, "<text:list-level-style-bullet text:level=\"1\" text:bullet-char=\"\u2022\">"},
      {{{F::Decimal, "<%1&>"}}, 0,
       R"x(<text:list-level-style-number text:level="1" loext:num-list-format="&lt;%1%&amp;&gt;" )x"
       R"x(style:num-prefix="&lt;" style:num-suffix="&amp;&gt;" style:num-format="1">)x"},
  };
  for (const auto& c : cases) {
    doc::Document d;
    d.body.clear();
    const uint32_t num = add_levels(d, c.levels);
    // Adds an item on each level down to the one under test, so that the list is used there and
    // its parents have numbers of their own.
    for (uint8_t k = 0; k <= c.level; ++k) {
      add_item(d, "item", num, k);
    }
    const std::string content = parts_of(d)["content.xml"];
    EXPECT_EQ(level_tag(content, "L1", c.level + 1), c.expected) << c.levels.back().text;
    EXPECT_NE(content.find("xmlns:loext="), std::string::npos);
  }
}

// Items of two lists interleaved, one nested in the other: each goes to
// its own list, which the next items continue by its id, so each keeps its
// own counters.
TEST(OdtWriter, ItemsStayInTheirOwnList) {
  using F = doc::NumFormat;
  doc::Document d;
  d.body.clear();
  // The two lists differ in their label texts, so a level written with the other list's style
  // would be seen at once.
  const uint32_t outer = add_levels(d, {{F::Decimal, "%1."}, {F::LowerLetter, "%2."}});
  const uint32_t inner = add_levels(d, {{F::Decimal, "%1)"}, {F::Decimal, "%2)"}});
  add_item(d, "a", outer, 0);
  add_item(d, "b", outer, 0);
  // The first item of the inner list stands on its second level. As it opens a list of its own, it
  // needs an outer item that holds nothing but the nested list.
  add_item(d, "c", inner, 1);
  add_item(d, "d", inner, 1);
  add_item(d, "e", outer, 0);
  add_item(d, "f", outer, 1);
  add_item(d, "g", inner, 1);
  add_item(d, "between", 0, 0);
  add_item(d, "i", outer, 0);
  const std::string content = parts_of(d)["content.xml"];
  const size_t body = content.find("<office:text>");
  ASSERT_NE(body, std::string::npos);
  const std::string p = R"x(<text:p text:style-name="Standard">)x";
  // The list paragraphs are in the document's "List Paragraph" style only
  // when they name it; these name none.
  EXPECT_EQ(content.substr(body + 14),
            R"x(<text:list xml:id="list1" text:style-name="L1"><text:list-item>)x" + p + "a</text:p></text:list-item>"
            "<text:list-item>" + p + "b</text:p></text:list-item></text:list>\n"
            R"x(<text:list xml:id="list2" text:style-name="L2"><text:list-item><text:list><text:list-item>)x" + p +
            "c</text:p></text:list-item><text:list-item>" + p + "d</text:p></text:list-item></text:list>"
            "</text:list-item></text:list>\n"
            R"x(<text:list xml:id="list3" text:continue-list="list1" text:style-name="L1"><text:list-item>)x" + p +
            "e</text:p><text:list><text:list-item>" + p + "f</text:p></text:list-item></text:list></text:list-item>"
            "</text:list>\n"
            R"x(<text:list xml:id="list4" text:continue-list="list2" text:style-name="L2"><text:list-item>)x"
            "<text:list><text:list-item>" + p + "g</text:p></text:list-item></text:list></text:list-item></text:list>\n" +
            p + "between</text:p>\n"
            R"x(<text:list xml:id="list5" text:continue-list="list3" text:style-name="L1"><text:list-item>)x" + p +
            "i</text:p></text:list-item></text:list>\n</office:text></office:body></office:document-content>\n");
  EXPECT_EQ(level_tag(content, "L2", 2),
            R"x(<text:list-level-style-number text:level="2" loext:num-list-format="%2%)" style:num-suffix=")" )x"
            R"x(style:num-format="1">)x");
  // Five list elements are written, but a continued list reuses its style, so there must be no
  // third list style.
  EXPECT_EQ(content.find(R"x(style:name="L3")x"), std::string::npos);
  // Nums sharing a list count as one list: an item whose number the count
  // would not give states it, and the list goes on; a restart below keeps
  // the count of the level above it.
  doc::Document restarted;
  restarted.body.clear();
  const uint32_t first = add_levels(restarted, {{F::Decimal, "%1."}, {F::Decimal, "%1.%2."}});
  add_item(restarted, "one", first, 0);
  add_item(restarted, "two", first, 0);
  // A restart gives a new list number over the same levels, so the item after it counts from 1
  // again. In the file it stays in the same list and states that 1 as the start value of its item.
  const uint32_t again = *restarted.numbering.restart(first);
  add_item(restarted, "one again", again, 0);
  const uint32_t shared = restarted.numbering.restart(first).value();
  // The override is put on the last list number, which has to be the one just made by restart, so
  // no other list may be added between these lines. It makes the level with index 1 begin at 5.
  restarted.numbering.nums.back().start_overrides = {{1, 5}};
  add_item(restarted, "one five", shared, 1);
  // This item goes back to the first list number. It is still expected as 6, because the count
  // belongs to the shared list and not to the single number. As that is the natural next number,
  // no start value is written.
  add_item(restarted, "one six", first, 1);
  const auto bytes = odt::export_doc(restarted);
  ASSERT_TRUE(bytes);
  const std::string numbers = parts_of(restarted)["content.xml"];
  EXPECT_EQ(level_tag(numbers, "L1", 1),
            R"x(<text:list-level-style-number text:level="1" loext:num-list-format="%1%." style:num-suffix="." )x"
            R"x(style:num-format="1">)x");
  EXPECT_EQ(numbers.find(R"x(style:name="L2")x"), std::string::npos);
  EXPECT_NE(numbers.find("<text:list-item text:start-value=\"1\">" + p + "one again</text:p>"), std::string::npos)
      << numbers;
  EXPECT_NE(numbers.find("<text:list-item>" + p + "one six</text:p>"), std::string::npos) << numbers;
  EXPECT_NE(numbers.find("<text:list-item text:start-value=\"5\">" + p + "one five</text:p>"), std::string::npos)
      << numbers;
  const auto read = odt::import(*bytes);
  ASSERT_TRUE(read);
  std::vector<std::string> labels;
  // The labels are counted afresh from the imported document, the way the document model makes
  // them, so the check covers the numbers a user would see and not merely the XML. Paragraphs
  // without a list are skipped.
  brivel::doc::Counters counters;
  for (const auto& block : read->body) {
    const auto* para = block->para();
    if (!para || !para->props->numbering) continue;
    const auto label = counters.next_label(read->numbering, para->props->numbering->num, para->props->numbering->level);
    labels.push_back(para->plain_text() + " " + (label ? label->text : ""));
  }
  // "one five" shows 1.5 because the restart before it had put the upper level back to 1; without
  // that the label would begin with 2.
  EXPECT_EQ(labels, (std::vector<std::string>{"one 1.", "two 2.", "one again 1.", "one five 1.5.", "one six 1.6."}));

  // An item that skips a level leaves an empty item there, which
  // LibreOffice counts: the level's next item states its number.
  doc::Document skipping;
  skipping.body.clear();
  const uint32_t levels = add_levels(skipping, {{F::Decimal, "%1."}, {F::Decimal, "%2."}, {F::Decimal, "%3."}});
  // The first item starts on the second level, so an empty item is written above it. That empty
  // item would count as number 1 in the file, while the document has not counted the first level
  // yet: "top" must therefore state 1. "middle" does the same after "deeper" has skipped the
  // second level.
  add_item(skipping, "deep", levels, 1);
  add_item(skipping, "top", levels, 0);
  add_item(skipping, "deeper", levels, 2);
  add_item(skipping, "middle", levels, 1);
  add_item(skipping, "next", levels, 0);
  const std::string skipped = parts_of(skipping)["content.xml"];
  EXPECT_NE(skipped.find("<text:list-item><text:list><text:list-item>" + p + "deep</text:p>"), std::string::npos)
      << skipped;
  EXPECT_NE(skipped.find("<text:list-item text:start-value=\"1\">" + p + "top</text:p>"), std::string::npos) << skipped;
  EXPECT_NE(skipped.find("<text:list-item text:start-value=\"1\">" + p + "middle</text:p>"), std::string::npos)
      << skipped;
  // No level was skipped between "top" and "next" on the first level, so the normal count already
  // gives 2 and no start value is needed.
  EXPECT_NE(skipped.find("<text:list-item>" + p + "next</text:p>"), std::string::npos) << skipped;
}

// What ODF carries beyond lists: the document's own paragraph styles by
// name, bookmarks around text as ranges, spaces that begin and end a
// paragraph as ODF spaces.
TEST(OdtWriter, NamedStylesRangesAndSpaces) {
  doc::Document d;
  d.body.clear();
  add_item(d, "Figure 1", 0, 0, "Caption");
  // The name has characters that a style name in the file cannot hold. They are written as their
  // hexadecimal codes between underscores, _20_ for the space and _28_ and _29_ for the brackets,
  // while the display name keeps the original.
  add_item(d, "own", 0, 0, "My Style(2)");
  // One space leads and two trail. Since the paragraph's edges would lose them, all three are
  // expected as text:s elements, also the first of the trailing pair, which inside a text would
  // stay literal.
  add_item(d, " lead and trail  ", 0, 0);
  add_item(d, "plain", 0, 0);
  {
    doc::Paragraph p = doc::Paragraph::with_text("x", {});
    d.body.push_back(doc::make_block(std::move(p)));
  }
  const std::map<std::string, std::string> parts = parts_of(d);
  const std::string& content = parts.at("content.xml");
  const std::string& styles = parts.at("styles.xml");
  EXPECT_NE(content.find(R"x(<text:p text:style-name="Caption">Figure 1</text:p>)x"), std::string::npos) << content;
  EXPECT_NE(content.find(R"x(<text:p text:style-name="My_20_Style_28_2_29_">own</text:p>)x"), std::string::npos) << content;
  // The caption keeps the format and spacing Word's built-in style gives
  // it; a style that gives nothing is written empty.
  EXPECT_NE(styles.find(R"x(<style:style style:name="Caption" style:display-name="Caption" style:family="paragraph" )x"
                        R"x(style:parent-style-name="Standard" style:class="text"><style:paragraph-properties )x"
                        R"x(fo:margin-bottom="10pt" fo:line-height="100%"/><style:text-properties )x"
                        R"x(fo:font-style="italic" style:font-style-asian="italic" style:font-style-complex="italic" )x"
                        R"x(fo:color="#0e2841" fo:font-size="9pt"/></style:style>)x"),
            std::string::npos)
      << styles;
  EXPECT_NE(styles.find(R"x(style:display-name="My Style(2)" style:family="paragraph" )x"
                        R"x(style:parent-style-name="Standard" style:class="text"/>)x"),
            std::string::npos)
      << styles;
  EXPECT_NE(styles.find(R"x(style:name="My_20_Style_28_2_29_" style:display-name="My Style(2)")x"), std::string::npos);
  EXPECT_NE(content.find(R"x(<text:s text:c="1"/>lead and trail<text:s text:c="2"/></text:p>)x"), std::string::npos);
  // Read back, each paragraph names its style again; into a document, the
  // document's own Caption, and a new style for the name it lacks.
  const auto bytes = odt::export_doc(d);
  ASSERT_TRUE(bytes);
  const auto back = odt::parse(*bytes);
  ASSERT_TRUE(back) << back.error();
  ASSERT_GE(back->blocks.size(), 4u);
  EXPECT_EQ(back->blocks[0].para()->style, "Caption");
  EXPECT_EQ(back->blocks[1].para()->style, "My Style(2)");
  // A paragraph in the Standard style reads back with an empty style name, not with "Standard", as
  // it named no style in the document.
  EXPECT_EQ(back->blocks[3].para()->style, "");
  const doc::Document read = document_of(*back);
  ASSERT_TRUE(read.body[0]->para()->props->style);
  EXPECT_EQ(std::string(*read.body[0]->para()->props->style), "Caption");
  ASSERT_TRUE(read.body[1]->para()->props->style);
  // The id the document gives the new style may differ from its name, so the test takes the id
  // from the paragraph and looks the style up. The new style is expected to be based on Normal.
  const std::string own(*read.body[1]->para()->props->style);
  ASSERT_NE(read.styles->get(own), nullptr);
  EXPECT_EQ(read.styles->get(own)->name, "My Style(2)");
  EXPECT_EQ(read.styles->get(own)->based_on, std::optional<std::string>("Normal"));

  // A bookmark around text is a range; one at a point stays a point.
  model::Flow flow;
  model::Para marked;
  marked.inlines.push_back(model::Inline{model::Inline::Bookmark{"range"}});
  marked.push_text("Figure", {});
  marked.inlines.push_back(model::Inline{model::Inline::BookmarkEnd{"range"}});
  marked.inlines.push_back(model::Inline{model::Inline::Bookmark{"point"}});
  model::Para later = para("later");
  // This end has no beginning anywhere in the blocks. Nothing is expected to be written for it,
  // since an end without its start would leave the range open in the file.
  later.inlines.push_back(model::Inline{model::Inline::BookmarkEnd{"unopened"}});
  flow.blocks = {marked, later};
  odt::Writer writer;
  // Whether a bookmark is a range depends on an end that comes later, which the writer cannot know
  // when it meets the start. The names are therefore collected from the blocks and must be set
  // before the inlines are written. "point" has no end and "unopened" no start, so neither is in
  // the set.
  writer.ranged = model::ranged_bookmarks(flow.blocks);
  EXPECT_EQ(writer.ranged, model::NameSet{"range"});
  std::string out;
  writer.inlines(marked.inlines, out);
  writer.inlines(later.inlines, out);
  EXPECT_EQ(out, R"x(<text:bookmark-start text:name="range"/>Figure<text:bookmark-end text:name="range"/>)x"
                 R"x(<text:bookmark text:name="point"/>later)x");
  // Into a document and out through ODT and back: the bookmark spans the
  // text, the point is a point.
  const auto written = odt::export_doc(document_of(flow));
  ASSERT_TRUE(written);
  const auto again = odt::parse(*written);
  ASSERT_TRUE(again) << again.error();
  const doc::Document round = document_of(*again);
  const doc::Paragraph& first = *round.body[0]->para();
  // In the document each bookmark is a pair of a start and an end. The range and the point
  // therefore give four objects, and the pair of the point has no text between its halves.
  ASSERT_EQ(first.objects.size(), 4u);
  EXPECT_TRUE(first.objects[0].is<doc::obj::BookmarkStart>());
  EXPECT_TRUE(first.objects[1].is<doc::obj::BookmarkEnd>());
  EXPECT_TRUE(first.objects[2].is<doc::obj::BookmarkStart>());
  EXPECT_TRUE(first.objects[3].is<doc::obj::BookmarkEnd>());
  EXPECT_EQ(first.plain_text(), "Figure");
  // Each object holds a place in the raw text by an anchor, which plain_text leaves out. The word
  // must begin right behind the first anchor, that of the range's start, and so lie inside the
  // bookmark.
  EXPECT_EQ(first.text.find("Figure"), first.text.find(doc::OBJECT_ANCHOR) + doc::OBJECT_ANCHOR.size());
}

// A named style holds the format and alignment its chain gives, written
// by the automatic styles' own property writers; the paragraphs and runs
// do not repeat what it gives, and our reader shows every run as the
// document does.
TEST(OdtWriter, NamedStylesCarryTheirFormats) {
  const std::vector<named_style_cases::Case> cases = named_style_cases::cases();
  const doc::Document d = named_style_cases::document(cases);
  const auto bytes = odt::export_doc(d);
  ASSERT_TRUE(bytes);
  // The parts are taken from the bytes that are read back further down, so the checks on the XML
  // and those on the reader look at the same export.
  std::map<std::string, std::string> parts;
  for (auto& [name, entry] : entries(*bytes)) parts[name] = entry.data;
  const std::string& styles = parts["styles.xml"];
  const std::string& content = parts["content.xml"];
  EXPECT_NE(styles.find(R"x(<style:style style:name="Pull_20_Quote" style:display-name="Pull Quote" )x"
                        R"x(style:family="paragraph" style:parent-style-name="Standard" style:class="text">)x"
                        R"x(<style:paragraph-properties fo:text-align="center"/><style:text-properties )x"
                        R"x(fo:font-style="italic" style:font-style-asian="italic" style:font-style-complex="italic" )x"
                        R"x(style:text-underline-style="solid" style:text-underline-width="auto" )x"
                        R"x(style:text-underline-color="font-color" fo:color="#c00000" fo:font-size="14pt"/>)x"
                        R"x(</style:style>)x"),
            std::string::npos)
      << styles;
  // The chain is resolved: the parent's italic, underline and colour with
  // the child's own size, strike and font.
  EXPECT_NE(styles.find(R"x(style:name="Pull_20_Small" style:display-name="Pull Small" style:family="paragraph" )x"
                        R"x(style:parent-style-name="Standard" style:class="text"><style:paragraph-properties )x"
                        R"x(fo:text-align="center"/><style:text-properties fo:font-style="italic" )x"
                        R"x(style:font-style-asian="italic" style:font-style-complex="italic" )x"
                        R"x(style:text-underline-style="solid" style:text-underline-width="auto" )x"
                        R"x(style:text-underline-color="font-color" style:text-line-through-style="solid" )x"
                        R"x(fo:color="#c00000" fo:font-size="10pt" fo:font-family="'Georgia'"/></style:style>)x"),
            std::string::npos)
      << styles;
  // Only the bold run, the other colour and the right alignment are the
  // paragraphs' own.
  EXPECT_NE(content.find(R"x(<text:p text:style-name="Caption">Figure 1</text:p>)x"), std::string::npos) << content;
  // Caption already gives italic, colour and size, so the number's automatic style holds nothing
  // but the bold. The text before and after it stands in the paragraph without a span.
  EXPECT_NE(content.find(R"x(<text:p text:style-name="Caption">Table <text:span text:style-name="T1">2</text:span>)x"
                         R"x(: sums</text:p>)x"),
            std::string::npos)
      << content;
  EXPECT_NE(content.find(R"x(<style:style style:name="T1" style:family="text"><style:text-properties )x"
                         R"x(fo:font-weight="bold" style:font-weight-asian="bold" style:font-weight-complex="bold"/>)x"),
            std::string::npos)
      << content;
  EXPECT_NE(content.find(R"x(<text:p text:style-name="Pull_20_Quote">A pulled line</text:p>)x"), std::string::npos);
  // The paragraph differs from its style in alignment alone. Its automatic style names
  // Pull_20_Quote as the parent and sets that one property, so the rest still comes from the named
  // style.
  EXPECT_NE(content.find(R"x(<style:style style:name="P1" style:family="paragraph" )x"
                         R"x(style:parent-style-name="Pull_20_Quote"><style:paragraph-properties fo:text-align="end"/>)x"),
            std::string::npos)
      << content;
  // "red" takes its colour from the named style and needs no span; "blue" differs in colour and
  // gets T2, which repeats neither the underline nor the size.
  EXPECT_NE(content.find(R"x(<text:p text:style-name="P1">red <text:span text:style-name="T2">blue</text:span></text:p>)x"),
            std::string::npos)
      << content;
  EXPECT_NE(content.find(R"x(<style:style style:name="T2" style:family="text"><style:text-properties )x"
                         R"x(fo:color="#0000ff"/></style:style>)x"),
            std::string::npos)
      << content;
  // Italic and size come from the named styles in every case here. If either turned up in the
  // content part, the writer would be repeating what a style already gives, and a later change to
  // that style would no longer reach the text.
  EXPECT_EQ(content.find("fo:font-style"), std::string::npos) << content;
  EXPECT_EQ(content.find("fo:font-size"), std::string::npos) << content;
  const auto back = odt::parse(*bytes);
  ASSERT_TRUE(back) << back.error();
  named_style_cases::expect_read_back(*back, cases, false);
}

}  // namespace
