/*
 * Checks how the XML content of an OpenDocument spreadsheet becomes sheet names and rows of text.
 * Small helpers build table and cell markup, ods_content wraps it, and ods_read turns it into the
 * names and the rows of one chosen sheet. The tests cover repeat counts and limits, the choice
 * between a cell's typed value and its shown text, and which tables count as sheets. A few checks
 * go through sheet_names and read_rows instead, to cover the path from whole file bytes.
 */
#include "formats/sheet/ods.h"

#include "formats/sheet/sheet.h"
#include "workbook_maker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sheet = brivel::formats::sheet;
using namespace sheet::testing;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Rows and name go in as raw markup, so a caller must escape them itself.
std::string table(std::string_view rows, std::string_view name = "S") {
  return "<table:table table:name=\"" + std::string(name) + "\">" + std::string(rows) + "</table:table>";
}

// Attributes are joined straight to the tag name, so a non-empty value must begin with a space.
// The text is not escaped either, which lets cases put elements such as text:s inside the
// paragraph.
std::string cell(std::string_view text, std::string_view attributes = "") {
  return "<table:table-cell" + std::string(attributes) + "><text:p>" + std::string(text) +
         "</text:p></table:table-cell>";
}

// Reads one sheet and gives back just its rows. A failed read is recorded by EXPECT_TRUE and
// yields no rows, so the calling test goes on. ASSERT_TRUE cannot be used here, because it returns
// without a value and this function has a result.
Rows rows_of(std::string_view tables, size_t index = 0) {
  const auto read = sheet::ods_read(ods_content(tables), index);
  EXPECT_TRUE(read) << read.error().text;
  return read ? read->rows.rows : Rows{};
}

// Empty cells are held back until a non-empty one follows: two repeated empties before "c" become
// two columns, while 16,384 at the end of a row vanish. A repeat count that is zero, negative, not
// a number or too large counts as 1, and " +2 " is read as 2. A covered cell still takes up its
// column, or "b" would move from the third column to the second.
TEST(SheetOds, RowsCellsAndRepeats) {
  const std::string empty = "<table:table-cell/>";
  const struct {
    const char* what;
    std::string rows;
    Rows expected;
  } cases[] = {
      {"a header row with an empty cell; a row of empty cells",
       "<table:table-row>" + cell("Name") + empty + cell("City") + "</table:table-row><table:table-row>" + empty +
           empty + empty + "</table:table-row><table:table-row>" + cell("Ann") + "</table:table-row>",
       {{"Name", "", "City"}, {"Ann"}}},
      {"an empty cell repeated 16,384 times at the end",
       "<table:table-row>" + cell("a") + "<table:table-cell table:number-columns-repeated=\"16384\"/>" +
           "</table:table-row>",
       {{"a"}}},
      {"empty cells written only before a non-empty one",
       "<table:table-row><table:table-cell table:number-columns-repeated=\"2\"/>" + cell("c") + empty +
           "</table:table-row>",
       {{"", "", "c"}}},
      {"a row repeated 3 times",
       "<table:table-row table:number-rows-repeated=\"3\">" + cell("a") + "</table:table-row>",
       {{"a"}, {"a"}, {"a"}}},
      {"repeat counts of 0, unreadable, spaced and with a plus",
       "<table:table-row table:number-rows-repeated=\"0\">" + cell("x", " table:number-columns-repeated=\"-2\"") +
           cell("y", " table:number-columns-repeated=\" +2 \"") + cell("z", " table:number-columns-repeated=\"2x\"") +
           "</table:table-row><table:table-row table:number-rows-repeated=\"99999999999999999999\">" + cell("w") +
           "</table:table-row>",
       {{"x", "y", "y", "z"}, {"w"}}},
      {"a covered cell and an annotation give no text",
       "<table:table-row>" + cell("a", " table:number-columns-spanned=\"2\"") +
           "<table:covered-table-cell><text:p>hidden</text:p></table:covered-table-cell>" +
           "<table:table-cell><office:annotation><text:p>note</text:p></office:annotation><text:p>b</text:p>"
           "</table:table-cell></table:table-row>",
       {{"a", "", "b"}}},
      {"text outside paragraphs is ignored", "<table:table-row><table:table-cell>loose</table:table-cell>" +
                                                 cell("kept") + "</table:table-row>",
       {{"", "kept"}}},
      {"rows of a table nested in a cell are not read",
       "<table:table-row><table:table-cell><table:table><table:table-row>" + cell("inner") +
           "</table:table-row></table:table><text:p>outer</text:p></table:table-cell></table:table-row>",
       {{"outer"}}},
  };
  for (const auto& k : cases) EXPECT_EQ(rows_of(table(k.rows)), k.expected) << k.what;

  // A cell "x" repeated 1,500 times fills the row to 1,000 cells.
  const Rows wide =
      rows_of(table("<table:table-row>" + cell("x", " table:number-columns-repeated=\"1500\"") + "</table:table-row>"));
  // The row is indexed next, so a wrong count has to end the test here.
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_EQ(wide[0], std::vector<std::string>(1000, "x"));
  // Pending empty cells count toward the 1,000 as well.
  const Rows late = rows_of(table("<table:table-row><table:table-cell table:number-columns-repeated=\"998\"/>" +
                                  cell("y", " table:number-columns-repeated=\"5\"") + "</table:table-row>"));
  ASSERT_EQ(late.size(), 1u);
  ASSERT_EQ(late[0].size(), 1000u);
  // The 998 empties fill indexes 0 to 997, so of the five copies of "y" just two fit, at 998 and
  // 999.
  EXPECT_EQ(late[0][997], "");
  EXPECT_EQ(late[0][998], "y");
  // A row repeated 10^18 times stops at the grid's limit.
  EXPECT_EQ(rows_of(table("<table:table-row table:number-rows-repeated=\"1000000000000000000\">" + cell("r") +
                          "</table:table-row>"))
                .size(),
            sheet::MAX_ROWS);
}

// A float, boolean, date or time cell is written from its value attribute, and its paragraph
// serves when that attribute is missing or cannot be read. Percentage and currency cells keep the
// shown text, as the bare number would lose the sign or unit. A boolean is TRUE for 1 or for true
// in any case, and FALSE for other values, even an empty one. Times do not carry between units, so
// 90 minutes stay 00:90, but seconds are rounded: 3.6 gives 04.
TEST(SheetOds, CellTexts) {
  const struct {
    std::string cell;
    std::string text;
  } cases[] = {
      {"<table:table-cell><text:p>a</text:p><text:h>b</text:h></table:table-cell>", "a\nb"},
      {cell("a<text:s text:c=\"3\"/>b"), "a   b"},
      {cell("a<text:s/>b<text:s text:c=\"0\"/>c"), "a b c"},
      {cell("<text:span>a<text:tab/>b<text:line-break/>c</text:span>"), "a\tb\nc"},
      {cell("a &amp; b"), "a & b"},
      {"<table:table-cell office:value-type=\"float\" office:value=\"3\"><text:p>3.00</text:p></table:table-cell>",
       "3"},
      {"<table:table-cell office:value-type=\"float\" office:value=\" 0.1 \"><text:p>0.10</text:p></table:table-cell>",
       "0.1"},
      {"<table:table-cell office:value-type=\"float\" office:value=\"x\"><text:p>3.00</text:p></table:table-cell>",
       "3.00"},
      {"<table:table-cell office:value-type=\"float\"><text:p>shown</text:p></table:table-cell>", "shown"},
      {"<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\"><text:p>TRUE</text:p>"
       "</table:table-cell>",
       "TRUE"},
      {"<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"True\"/>", "TRUE"},
      {"<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"1\"/>", "TRUE"},
      {"<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"0\"><text:p>x</text:p>"
       "</table:table-cell>",
       "FALSE"},
      {"<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"\"/>", "FALSE"},
      {"<table:table-cell office:value-type=\"boolean\"><text:p>shown</text:p></table:table-cell>", "shown"},
      {"<table:table-cell office:value-type=\"date\" office:date-value=\"2024-03-05T14:30:00\"><text:p>x</text:p>"
       "</table:table-cell>",
       "2024-03-05 14:30"},
      {"<table:table-cell office:value-type=\"date\" office:date-value=\"soon\"><text:p>shown</text:p>"
       "</table:table-cell>",
       "shown"},
      {"<table:table-cell office:value-type=\"time\" office:time-value=\"PT12H30M00S\"/>", "12:30"},
      {"<table:table-cell office:value-type=\"time\" office:time-value=\"PT01H02M03.6S\"/>", "01:02:04"},
      {"<table:table-cell office:value-type=\"time\" office:time-value=\"PT36H\"/>", "36:00"},
      {"<table:table-cell office:value-type=\"time\" office:time-value=\"PT0H90M\"/>", "00:90"},
      {"<table:table-cell office:value-type=\"time\" office:time-value=\"PT1H2\"/>", "01:00"},
      {"<table:table-cell office:value-type=\"time\" office:time-value=\"PT-5S\"><text:p>s</text:p></table:table-cell>",
       "00:00"},
      {"<table:table-cell office:value-type=\"time\" office:time-value=\"P1DT2H\"><text:p>26:00</text:p>"
       "</table:table-cell>",
       "26:00"},
      {"<table:table-cell office:value-type=\"time\" office:time-value=\"PTxH\"><text:p>bad</text:p>"
       "</table:table-cell>",
       "bad"},
      {"<table:table-cell office:value-type=\"time\" office:time-value=\"PT123456789012345678901H\">"
       "<text:p>long</text:p></table:table-cell>",
       "long"},
      {"<table:table-cell office:value-type=\"percentage\" office:value=\"0.5\"><text:p>50%</text:p>"
       "</table:table-cell>",
       "50%"},
      {"<table:table-cell office:value-type=\"currency\" office:value=\"3\"><text:p>3,00 €</text:p>"
       "</table:table-cell>",
       "3,00 €"},
  };
  for (const auto& k : cases) {
    const Rows rows = rows_of(table("<table:table-row>" + k.cell + "</table:table-row>"));
    // A row whose only cell has no text is dropped altogether, so rows may be empty; indexing it
    // then would be out of range, and the empty string stands for that result.
    EXPECT_EQ(rows.empty() ? std::string() : rows[0][0], k.text) << k.cell;
  }
}

// The second table has no name and gets one from its position, Sheet2. The table nested inside a
// cell of the third is neither listed nor counted; otherwise index 2 would no longer be certain to
// reach "Third".
TEST(SheetOds, SheetsAreTopLevelTables) {
  const std::string content = table("<table:table-row>" + cell("one") + "</table:table-row>", "First") +
                              "<table:table><table:table-row>" + cell("two") + "</table:table-row></table:table>" +
                              table("<table:table-row><table:table-cell><table:table table:name=\"Inner\"/>"
                                    "<text:p>three</text:p></table:table-cell></table:table-row>",
                                    "Third");
  // Without an index just the names are collected and no rows are read.
  const auto names = sheet::ods_read(ods_content(content), std::nullopt);
  ASSERT_TRUE(names);
  EXPECT_EQ(names->names, (std::vector<std::string>{"First", "Sheet2", "Third"}));
  EXPECT_TRUE(names->rows.rows.empty());
  EXPECT_EQ(rows_of(content, 1), (Rows{{"two"}}));
  EXPECT_EQ(rows_of(content, 2), (Rows{{"three"}}));
  // An index past the last sheet is no error for ods_read: it gives no rows, and rows_of would
  // report a failed read. The error for a missing sheet comes from read_rows, checked below.
  EXPECT_EQ(rows_of(content, 7), Rows{});

  const auto bytes = ods(ods_content(content));
  // The name matches "Third" once the spaces are trimmed and case is ignored.
  const auto chosen = sheet::read_rows(bytes, sheet::SheetChoice::by_name(" third "));
  ASSERT_TRUE(chosen) << chosen.error().text;
  EXPECT_EQ(chosen->rows, (Rows{{"three"}}));
  // Indexes count from 0 but the message counts from 1, so index 3 is reported as sheet 4.
  EXPECT_EQ(sheet::read_rows(bytes, sheet::SheetChoice::by_index(3)).error().text,
            "the workbook has 3 sheets; there is no sheet 4");

  const auto none = sheet::ods_read(ods_content(""), 0);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text, "the spreadsheet has no sheets");
  EXPECT_EQ(sheet::sheet_names(ods(ods_content(""))).error().text, "the spreadsheet has no sheets");
  // A content.xml without any mimetype passes as a spreadsheet, as the package tests show. Here a
  // mimetype is present but is not valid UTF-8, and it must be refused rather than treated as
  // absent.
  EXPECT_EQ(sheet::sheet_names(zip_of({{"content.xml", "<c/>"}, {"mimetype", std::string(65, '\xff')}})).error().text,
            "not an Excel or OpenDocument spreadsheet");

  // 4,097 tables: the last is neither listed nor read.
  std::string many;
  for (int i = 0; i < 4'097; ++i) {
    many += "<table:table><table:table-row>" + cell("t") + "</table:table-row></table:table>";
  }
  // Index 4,096 is the 4,097th table, the first one past the limit. Reading it succeeds with no
  // rows, so the limit shows up as left-out content and not as an error.
  const auto listed = sheet::ods_read(ods_content(many), 4'096);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->names.size(), 4'096u);
  EXPECT_TRUE(listed->rows.rows.empty());
}

}  // namespace
