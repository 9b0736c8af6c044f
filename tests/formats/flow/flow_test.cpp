// The flow's records and the shared text helpers: colours, Base64,
// percent escapes and data URIs.
#include "formats/model/encoding.h"
#include "formats/model/flow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace model = brivel::formats::model;
using brivel::doc::Rgb;
using model::Cell;
using model::FBlock;
using model::Fmt;
using model::FTable;
using model::Inline;
using model::Para;

namespace flow_test {

// Checks the flow's records and text helpers by building small values in memory and comparing
// exact results. Small helper functions turn a paragraph into a list of strings or build cells
// with given spans, so one comparison covers content, order and the borders between runs. The
// tests of merging, trimming and tables change a record in place and then look at it. Those of
// colours, Base64 and data URIs run tables of input and expected value, where an empty optional
// means that the input is refused.
Fmt bold() {
  Fmt f;
  f.bold = true;
  return f;
}

Inline text(std::string t, Fmt f = {}) { return Inline{Inline::Text{std::move(t), std::move(f)}}; }

std::vector<std::string> texts(const Para& p) {
  std::vector<std::string> out;
  for (const Inline& i : p.inlines) {
    if (const auto* t = i.as<Inline::Text>()) out.push_back(t->text);
    else out.push_back(i.as<Inline::Image>() ? "<img>" : "<other>");
  }
  return out;
}

Para para_of(std::string t) {
  Para p;
  p.push_text(t, {});
  return p;
}

Cell cell(uint32_t colspan, uint32_t rowspan = 1) {
  Cell c;
  c.colspan = colspan;
  c.rowspan = rowspan;
  return c;
}

TEST(FlowPara, PushTextMergesEqualFormats) {
  Para p;
  p.push_text("a", bold());
  p.push_text("b", bold());
  Fmt italic;
  italic.italic = true;
  p.push_text("c", italic);
  // Empty text adds no inline, even though its bold format differs from the italic run before it;
  // otherwise the count below would be 3.
  p.push_text("", bold());
  ASSERT_EQ(p.inlines.size(), 2u);
  EXPECT_EQ(texts(p), (std::vector<std::string>{"ab", "c"}));
  EXPECT_TRUE(p.inlines[0].as<Inline::Text>()->fmt.bold);

  // A size that is not a number equals nothing, not even itself.
  Fmt nan;
  nan.size = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(nan == nan);
  // Merging rests on format equality, so even the same format object pushed twice gives two
  // inlines here.
  Para q;
  q.push_text("x", nan);
  q.push_text("y", nan);
  EXPECT_EQ(q.inlines.size(), 2u);
}

TEST(FlowPara, TextEmptinessAndTrim) {
  Para p;
  // The blank first run goes away whole. The picture then stops the trim from the front, so " x "
  // loses just its last space.
  p.inlines = {text(" "), Inline{Inline::Image{}}, text(" x ")};
  p.trim();
  EXPECT_EQ(texts(p), (std::vector<std::string>{"<img>", " x"}));

  Para blank;
  blank.inlines = {text(" \t"), text("\r\n", bold())};
  blank.trim();
  EXPECT_TRUE(blank.inlines.empty());
  EXPECT_TRUE(blank.is_empty());

  Para only_mark;
  // A bookmark is content although it has no text; runs of empty text are not.
  only_mark.inlines = {Inline{Inline::Bookmark{"b"}}};
  EXPECT_FALSE(only_mark.is_empty());
  only_mark.inlines = {text(""), text("")};
  EXPECT_TRUE(only_mark.is_empty());

  // Equations count as text, pictures, bookmarks and alternative texts not.
  Para mixed;
  mixed.inlines = {text("a"), Inline{Inline::Equation{"x^2", false}}, Inline{Inline::AltText{"chart"}},
                   Inline{Inline::Bookmark{"m"}}, text("b")};
  EXPECT_EQ(mixed.text(), "ax^2b");

  // Trimming with other sets, multi-byte characters included.
  Para wide;
  wide.push_text("\u00A0\u00A0a\u3000", {});
  wide.trim_with(U"\u00A0", U"\u3000");
  EXPECT_EQ(wide.text(), "a");
}

TEST(FlowCell, TextJoinsBlocksAndNestedCells) {
  FTable inner;
  Cell c;
  c.blocks.emplace_back(para_of("c"));
  Cell d;
  d.blocks.emplace_back(para_of("d"));
  // Cells of a row are joined by a space and blocks by a line break, so the inner table becomes
  // the one line "c d".
  inner.rows = {{c, d}};
  Cell outer;
  outer.blocks.emplace_back(para_of("a"));
  outer.blocks.emplace_back(para_of("b"));
  outer.blocks.emplace_back(inner);
  EXPECT_EQ(outer.text(), "a\nb\nc d");
  EXPECT_EQ(Cell{}.text(), "");
}

TEST(FlowTable, ColsCountSpans) {
  FTable t;
  EXPECT_EQ(t.cols(), 0u);
  // The widest row counts: 2+1 = 3 against 1+1+5 = 7, a span of 0 being read as 1. Further down, a
  // span of 100 is read as 63.
  t.rows = {{cell(2), cell(1)}, {cell(0), cell(0), cell(5)}};
  EXPECT_EQ(t.cols(), 7u);
  t.rows = {{cell(100)}, {}};
  EXPECT_EQ(t.cols(), 63u);
}

TEST(FlowTable, InsertCovered) {
  struct Case {
    const char* name;
    FTable table;
    // Per row: (colspan, covered) of each cell after insertion.
    std::vector<std::vector<std::pair<uint32_t, bool>>> expected;
  };
  FTable three;
  three.rows = {{cell(2, 3), cell(1)}, {cell(1)}, {cell(1)}};
  FTable short_table;
  short_table.rows = {{cell(1, 5), cell(1)}, {cell(1)}};
  FTable middle;
  // The placeholder has to go in at column 1, between the two cells of the second row, not at its
  // end.
  middle.rows = {{cell(1), cell(1, 2), cell(1)}, {cell(1), cell(1)}};
  FTable covered_spans;
  Cell ghost = cell(1, 3);
  ghost.covered = true;
  covered_spans.rows = {{ghost}, {cell(1)}, {cell(1)}};
  FTable huge;
  // The cell itself keeps its span of 70, while its placeholder gets 63. The row span of 1000000
  // ends with the table's second row.
  huge.rows = {{cell(70, 1000000)}, {cell(1)}};
  const std::vector<Case> cases = {
      {"three rows", three, {{{2, false}, {1, false}}, {{2, true}, {1, false}}, {{2, true}, {1, false}}}},
      {"span past the end", short_table, {{{1, false}, {1, false}}, {{1, true}, {1, false}}}},
      {"middle column", middle, {{{1, false}, {1, false}, {1, false}}, {{1, false}, {1, true}, {1, false}}}},
      {"covered cells span nothing", covered_spans, {{{1, true}}, {{1, false}}, {{1, false}}}},
      {"spans read at their limits", huge, {{{70, false}}, {{63, true}, {1, false}}}},
  };
  for (const Case& c : cases) {
    FTable t = c.table;
    t.insert_covered();
    ASSERT_EQ(t.rows.size(), c.expected.size()) << c.name;
    for (size_t r = 0; r < t.rows.size(); ++r) {
      std::vector<std::pair<uint32_t, bool>> got;
      for (const Cell& x : t.rows[r]) got.emplace_back(x.colspan, x.covered);
      EXPECT_EQ(got, c.expected[r]) << c.name << " row " << r;
    }
  }
  // A row already holding 64 cells takes no placeholder.
  FTable full;
  full.rows = {{cell(1, 2)}, std::vector<Cell>(64, cell(1))};
  full.insert_covered();
  EXPECT_EQ(full.rows[1].size(), 64u);
}

TEST(ParseColor, Notations) {
  struct Case {
    std::string text;
    std::optional<Rgb> expected;
  };
  // Three hex digits are doubled: #abc gives AA BB CC. Percentages are taken of 255 and rounded,
  // so 50% is 127.5 and becomes 128 (0x80); 7.6 becomes 8. Values outside the range are clamped,
  // 300 to 255 and -5 to 0. The alpha of rgba is dropped, and a bad component refuses the whole
  // text.
  const std::vector<Case> cases = {
      {" #FFF ", Rgb{0xFF, 0xFF, 0xFF}},
      {"#abc", Rgb{0xAA, 0xBB, 0xCC}},
      {"#1a2B3c", Rgb{0x1A, 0x2B, 0x3C}},
      {"#12345", std::nullopt},
      {"#+12", std::nullopt},
      {"#ab", std::nullopt},
      {"RGB(255, 50%, 0)", Rgb{0xFF, 0x80, 0x00}},
      {"rgba(10, 20, 30, 0.5)", Rgb{0x0A, 0x14, 0x1E}},
      {"rgb(300, -5, 7.6)", Rgb{0xFF, 0x00, 0x08}},
      {"rgb(1e2, +20, 0.5)", Rgb{100, 20, 1}},
      {"rgb(100%, 0%, 150%)", Rgb{0xFF, 0x00, 0xFF}},
      {"rgb(1, 2)", std::nullopt},
      {"rgb(1, x, 2, 3)", std::nullopt},
      {"rgb(1,2,3))))", Rgb{1, 2, 3}},
      {"rgb (1, 2, 3)", std::nullopt},
      {"Grey", Rgb{0x80, 0x80, 0x80}},
      {"FUCHSIA", Rgb{0xFF, 0x00, 0xFF}},
      {"orange", Rgb{0xFF, 0xA5, 0x00}},
      {"darkred", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(model::parse_color(c.text), c.expected) << c.text;
}

// A view made from a literal ends at the first zero byte, so expected data written this way cannot
// hold one.
std::vector<uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Base64, EncodeAndDecode) {
  EXPECT_EQ(model::base64_encode(bytes("abc")), "YWJj");
  EXPECT_EQ(model::base64_encode(bytes("\xFF")), "/w==");
  EXPECT_EQ(model::base64_encode(bytes("ab")), "YWI=");
  EXPECT_EQ(model::base64_encode({}), "");

  struct Case {
    std::string text;
    std::optional<std::vector<uint8_t>> expected;
  };
  // White space is skipped and the first = ends the data, so what follows it is not looked at. The
  // characters - and _ stand for 62 and 63: "-w" is 111110 110000, whose first eight bits are FB.
  // A single character holds six bits, less than a byte, and gives empty data, not a failure.
  const std::vector<Case> cases = {
      {"YW Jj", bytes("abc")},
      {"YWJj=junk", bytes("abc")},
      {"YWJj\r\n\t\f", bytes("abc")},
      {"YW*Jj", std::nullopt},
      {"YWJj=*", bytes("abc")},
      {"_w", bytes("\xFF")},
      {"-w", bytes("\xFB")},
      {"YWI", bytes("ab")},
      {"YQ", bytes("a")},
      {"Y", bytes("")},
      {"", bytes("")},
  };
  for (const Case& c : cases) EXPECT_EQ(model::base64_decode(c.text), c.expected) << c.text;

  // Every byte value survives the trip.
  std::vector<uint8_t> all(256);
  for (size_t k = 0; k < all.size(); ++k) all[k] = static_cast<uint8_t>(k);
  EXPECT_EQ(model::base64_decode(model::base64_encode(all)), all);
}

TEST(PercentAndDataUri, Decoding) {
  // Escapes that are cut short or not hexadecimal stay as written, and a plus sign is not turned
  // into a space.
  EXPECT_EQ(model::percent_decode("a%20b%zz%4"), "a b%zz%4");
  EXPECT_EQ(model::percent_decode("1+1%3d2%3D"), "1+1=2=");
  EXPECT_EQ(model::percent_decode("%ff%"), std::string("\xFF%"));

  struct Case {
    std::string uri;
    std::optional<std::vector<uint8_t>> expected;
  };
  // Without ;base64 the data is percent-decoded. The comma is required, while the media type may
  // be empty.
  const std::vector<Case> cases = {
      {"data:image/png;base64,iVBORw0KGgo=", bytes("\x89PNG\r\n\x1A\n")},
      {"  data:text/plain,a%2Cb  ", bytes("a,b")},
      {"data:,plain+text", bytes("plain+text")},
      {"data:;base64,*", std::nullopt},
      {"data:text/plain", std::nullopt},
      {"DATA:text/plain,x", std::nullopt},
      {"http://example.org/x.png", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(model::data_uri(c.uri), c.expected) << c.uri;
}

}  // namespace flow_test
