// Table rows into flat tables: cells, merges, shading, header rows, the
// limits, and where a table ends.
#include "rtf_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace table_test {

using namespace rtf_test;
using brivel::doc::Rgb;

const model::FTable& table_at(const model::Flow& flow, size_t k) {
  static const model::FTable none;
  if (k >= flow.blocks.size() || !flow.blocks[k].table()) {
    ADD_FAILURE() << "no table at " << k << ": " << texts(flow);
    return none;
  }
  return *flow.blocks[k].table();
}

std::string cells(size_t n) {
  std::string out;
  for (size_t k = 0; k < n; ++k) out += "c" + std::to_string(k) + "\\cell ";
  return out;
}

TEST(RtfRows, ShapesOfTables) {
  const std::string row2 = "\\trowd\\cellx1000\\cellx2000\\pard\\intbl ";
  struct Case {
    std::string body;
    std::string texts;
  };
  const std::vector<Case> cases = {
      {row2 + "a\\cell b\\cell\\row " + row2 + "c\\cell d\\cell\\row\\pard after\\par", "[a;b/c;d]|after"},
      {"\\pard\\intbl a\\cell b\\row\\pard x\\par", "[a;b]|x"},
      {"\\pard\\intbl a\\par\\cell\\row", "[a+]"},
      {"\\pard\\intbl a\\par\\pard second\\par", "[a]|second"},
      {"\\pard\\intbl a\\cell\\row", "[a]"},
      {"\\pard\\intbl a\\cell", "[a]"},
      // A paragraph takes the state in force when it ends: after the
      // header group's brace it is in no table.
      {"\\pard\\intbl a", "a"},
      {"\\row\\pard x\\par", "x"},
      {"before\\par\\pard\\intbl a\\cell\\row", "before|[a]"},
      // Rows in a run form one table; a paragraph between ends it.
      {"\\pard\\intbl a\\cell\\row\\pard\\intbl b\\cell\\row", "[a/b]"},
      {"\\pard\\intbl a\\cell\\row\\pard gap\\par\\pard\\intbl b\\cell\\row", "[a]|gap|[b]"},
      // A table in a cell is a table of that cell; the text for readers
      // without nested tables is not read beside it.
      {"\\pard\\intbl outer\\par\\itap2 n1\\nestcell n2\\nestcell{\\*\\nesttableprops\\trowd\\cellx5\\nestrow}"
       "{\\nonesttables x\\par}\\itap1 \\cell\\row",
       "[outer+[n1;n2]+]"},
  };
  for (const Case& c : cases) EXPECT_EQ(texts(body(c.body)), c.texts) << c.body;
  // A document that ends inside a table still yields it.
  EXPECT_EQ(texts(read("{\\rtf1 \\pard\\intbl a")), "[a]");
  EXPECT_EQ(texts(read("{\\rtf1 \\pard\\intbl a\\cell b\\cell\\row")), "[a;b]");
}

TEST(RtfRows, MergesShadingAndHeaders) {
  const std::string colours = "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";
  const model::Flow flow = body(
      colours +
      "\\trowd\\trhdr\\clcbpat2\\cellx1000\\clcbpat-1\\cellx2000\\cellx3000\\pard\\intbl h1\\cell h2\\cell h3\\cell\\row"
      "\\pard\\intbl h1\\cell h2\\cell h3\\cell\\row"
      "\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\clvmgf\\clcbpat9\\cellx3000\\pard\\intbl wide\\cell gone\\cell"
      " tall\\cell\\row"
      "\\trowd\\clmrg\\cellx1000\\cellx2000\\clvmrg\\cellx3000\\pard\\intbl first\\cell mid\\cell under\\cell\\row");
  const model::FTable& table = table_at(flow, 0);
  ASSERT_EQ(table.rows.size(), 4u);
  EXPECT_TRUE(table.widths.empty());
  EXPECT_FALSE(table.borderless);
  for (size_t r = 0; r < 2; ++r) {
    ASSERT_EQ(table.rows[r].size(), 3u);
    EXPECT_EQ(table.rows[r][0].shading, (Rgb{0, 0, 255})) << r;
    EXPECT_FALSE(table.rows[r][1].shading) << r;
    for (const model::Cell& cell : table.rows[r]) EXPECT_TRUE(cell.header) << r;
  }
  const auto& merged = table.rows[2];
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].colspan, 2u);
  EXPECT_EQ(merged[0].text(), "wide");
  EXPECT_FALSE(merged[0].header);
  EXPECT_EQ(merged[1].rowspan, 2u);
  EXPECT_FALSE(merged[1].shading);
  const auto& below = table.rows[3];
  ASSERT_EQ(below.size(), 3u);
  // A continuation as the first cell of its row stays an ordinary cell.
  EXPECT_EQ(below[0].colspan, 1u);
  EXPECT_EQ(below[0].text(), "first");
  EXPECT_TRUE(below[2].covered);
  EXPECT_EQ(below[2].rowspan, 1u);
}

TEST(RtfRows, WiderCellsSpanTheColumnsOfAFinerRow) {
  struct Case {
    const char* what;
    std::string body;
    std::string spans;  // per row, each cell's column span; "v" marks a covered cell
  };
  const std::vector<Case> cases = {
      {"a merged first row as LibreOffice writes it",
       "\\trowd\\cellx5652\\cellx8532\\pard\\intbl wide\\cell c02\\cell\\row"
       "\\trowd\\clvmgf\\cellx2772\\cellx5652\\cellx8532\\pard\\intbl tall\\cell c11\\cell c12\\cell\\row"
       "\\trowd\\clvmrg\\cellx2772\\cellx5652\\cellx8532\\pard\\intbl \\cell c21\\cell c22\\cell\\row",
       "2,1|1,1,1|v,1,1"},
      {"the wider cell last", "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl a\\cell b\\cell c\\cell\\row"
       "\\trowd\\cellx1000\\cellx3000\\pard\\intbl d\\cell e\\cell\\row",
       "1,1,1|1,2"},
      {"edges within half a point are one", "\\trowd\\cellx2005\\pard\\intbl a\\cell\\row"
       "\\trowd\\cellx1000\\cellx2000\\pard\\intbl b\\cell c\\cell\\row",
       "2|1,1"},
      {"rows whose edges cross stay as they are", "\\trowd\\cellx1000\\cellx3000\\pard\\intbl a\\cell b\\cell\\row"
       "\\trowd\\cellx2000\\cellx3000\\pard\\intbl c\\cell d\\cell\\row",
       "1,1|1,1"},
      {"a cell past the definitions leaves its row as it is", "\\trowd\\cellx2000\\pard\\intbl a\\cell\\row"
       "\\trowd\\cellx1000\\cellx2000\\pard\\intbl b\\cell c\\cell d\\cell\\row",
       "1|1,1,1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const model::Flow flow = body(c.body);
    const model::FTable& table = table_at(flow, 0);
    std::string spans;
    for (const auto& row : table.rows) {
      if (!spans.empty()) spans += "|";
      for (size_t i = 0; i < row.size(); ++i)
        spans += (i ? "," : "") + (row[i].covered ? std::string("v") : std::to_string(row[i].colspan));
    }
    EXPECT_EQ(spans, c.spans);
    EXPECT_TRUE(table.widths.empty());
  }
}

TEST(RtfRows, Limits) {
  // 70 cells keep 63; 70 definitions keep 63.
  std::string defs = "\\trowd";
  for (int k = 1; k <= 70; ++k) defs += "\\clvmgf\\cellx" + std::to_string(k * 100);
  const model::Flow wide = body(defs + "\\pard\\intbl " + cells(70) + "\\row");
  const auto& row = table_at(wide, 0).rows.at(0);
  ASSERT_EQ(row.size(), 63u);
  EXPECT_EQ(row[62].text(), "c62");
  for (const model::Cell& cell : row) EXPECT_EQ(cell.rowspan, 2u);
  // Horizontal continuations widen a cell up to 63 columns.
  std::string merges = "\\trowd\\cellx1";
  for (int k = 0; k < 62; ++k) merges += "\\clmrg\\cellx2";
  const model::Flow spanned = body(merges + "\\pard\\intbl " + cells(63) + "\\row");
  ASSERT_EQ(table_at(spanned, 0).rows.at(0).size(), 1u);
  EXPECT_EQ(table_at(spanned, 0).rows[0][0].colspan, 63u);
  // A trailing cell completed by the table's end joins even a full row.
  const model::Flow trailing = read("{\\rtf1\\pard\\intbl " + cells(63) + "last");
  EXPECT_EQ(table_at(trailing, 0).rows.at(0).size(), 64u);
}

TEST(RtfRows, ManyRowsStopAtTheLimit) {
  std::string input = "\\pard\\intbl ";
  for (int k = 0; k < 32'800; ++k) input += "a\\cell\\row ";
  const model::Flow flow = body(input);
  EXPECT_EQ(table_at(flow, 0).rows.size(), 32'767u);
}

}  // namespace table_test
