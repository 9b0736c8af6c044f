// What the reader leaves out at its limits comes back as notes for the
// user, one line per kind, and a workbook within the limits gives none.
#include "formats/sheet/sheet.h"
#include "workbook_maker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sheet = brivel::formats::sheet;
using namespace sheet::testing;

namespace {

using Notes = std::vector<std::string>;

// Ends the notes for rows and for cells of the last row. The expected strings below are compared
// whole, so it must match the reader's wording to the letter, leading space included.
const std::string SHEET_LIMITS = " (a sheet gives at most 100000 rows and 2000000 cells)";
const std::string TEXT_LIMIT = " (a sheet holds at most 256 MiB of cell text)";

// Reserves the full size first, since one case joins over two million pieces.
std::string repeated(std::string_view piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The text goes into the XML unescaped, so callers pass only characters that are valid there. An
// inline string carries its own text and needs no shared-string part.
std::string inline_cell(std::string_view ref, std::string_view text) {
  return "<c r=\"" + std::string(ref) + "\" t=\"inlineStr\"><is><t>" + std::string(text) + "</t></is></c>";
}

std::string ods_table(std::string_view rows, std::string_view name = "S") {
  return "<table:table table:name=\"" + std::string(name) + "\">" + std::string(rows) + "</table:table>";
}

// A workbook of `sheets` listed sheets, all naming one worksheet, and
// `extra_rels` more relationships to it.
std::vector<uint8_t> many_sheets(size_t sheets, size_t extra_rels) {
  std::vector<std::pair<std::string, std::string>> listed;
  std::vector<RelSpec> rels;
  for (size_t i = 0; i < sheets; ++i) listed.emplace_back("s" + std::to_string(i), "r" + std::to_string(i));
  // Ids run r0, r1 and on, so the first `sheets` entries are those the workbook names and the
  // extras belong to no sheet. With 1 sheet and 8,192 extras there are 8,193 relationships: one is
  // over the limit, and r0 comes early enough to be kept.
  for (size_t i = 0; i < sheets + extra_rels; ++i) rels.push_back({"r" + std::to_string(i), "worksheet", "w.xml"});
  return zip_of({{"xl/workbook.xml", workbook_xml(listed)},
                 {"xl/_rels/workbook.xml.rels", rels_xml(rels)},
                 {"xl/w.xml", "<worksheet><sheetData><row><c><v>1</v></c></row></sheetData></worksheet>"}});
}

TEST(SheetNotes, WhatTheLimitsLeaveOutIsSaid) {
  // Longer than the 32,767 characters a cell keeps, so each cell showing it is cut.
  const std::string long_text(40'000, 'a');
  // Nested from level 4 (worksheet, sheetData and row above): 260 levels
  // reach 263, so 7 of them and the cell and value inside are too deep.
  const std::string deep = repeated("<x>", 260) + "<c r=\"B1\"><v>deep</v></c>" + repeated("</x>", 260);
  // 999 does not divide 2,000,000, so the cell limit falls inside a row and not between two. That
  // brings out the note about cells of the last row, while 2,003 rows stay far below the row
  // limit.
  const std::string row_of_999 =
      "<table:table-row table:number-rows-repeated=\"2003\"><table:table-cell table:number-columns-repeated=\"999\" "
      "office:value-type=\"string\"><text:p>x</text:p></table:table-cell></table:table-row>";
  // Most inputs go just past one limit, so the expected count is the small excess: 100,002 rows
  // give 2. Column ALL is number 1,000 (1*676 + 12*26 + 12), which makes ALM the first column left
  // out. Three cells lie past it in that case but 2 are expected, as the last has an empty value.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    // Cut texts are counted per cell, not per string: A1 and E1 hold their own long text and B1
    // and C1 share string 0, which makes 4, while the unused long string 1 adds nothing. For the
    // huge ODS repeat the count is 10^18 less the 100,000 rows kept, so it needs 64 bits.
    Notes notes;
  } cases[] = {
      {"a workbook within every limit",
       xlsx("<row r=\"1\">" + inline_cell("A1", "a") + "</row>", "<sst><si><t>s</t></si></sst>"),
       {}},
      {"rows past the row limit", xlsx(repeated("<row><c><v>1</v></c></row>", 100'002)),
       {"2 rows left out" + SHEET_LIMITS}},
      {"cells past column ALL and with a four-letter reference",
       xlsx("<row r=\"1\"><c r=\"ALL1\"><v>1</v></c><c r=\"ALM1\"><v>2</v></c><c r=\"AAAA1\"><v>3</v></c>"
            "<c r=\"ALM1\"><v></v></c></row>"),
       {"2 cells past column ALL left out"}},
      {"texts past the cap, inline and shared; a long shared string no cell uses says nothing",
       xlsx("<row r=\"1\">" + inline_cell("A1", long_text) + "<c r=\"B1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\">"
            "<v>0</v></c><c r=\"D1\" t=\"s\"><v>2</v></c><c r=\"E1\"><v>" + long_text + "</v></c></row>",
            "<sst><si><t>" + long_text + "</t></si><si><t>" + long_text + "</t></si><si><t>short</t></si></sst>"),
       {"4 cell texts cut at 32767 characters"}},
      {"sheets past the sheet limit", many_sheets(4'097, 0), {"1 sheet past the first 4096 left out"}},
      {"relationships past their limit", many_sheets(1, 8'192), {"1 relationship past the first 8192 left out"}},
      {"cell formats past their limit",
       xlsx("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", "",
            "<styleSheet><cellXfs>" + repeated("<xf numFmtId=\"14\"/>", 65'537) + "</cellXfs></styleSheet>"),
       {"1 cell format past the first 65536 left out (numbers using them show as numbers)"}},
      {"elements nested too deep", xlsx("<row r=\"1\">" + inline_cell("A1", "a") + deep + "</row>"),
       {"9 elements nested deeper than 256 levels left out with their content"}},
      {"a damaged worksheet",
       xlsx("<row r=\"1\">" + inline_cell("A1", "a") + "</row><row r=\"2\"><c r=\"A2\"><v>b &zz b</v></c></row>"),
       {"xl/worksheets/sheet1.xml is damaged; what follows the fault is left out"}},
      {"a damaged shared-string part and too many strings in it",
       xlsx("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>",
            "<sst>" + repeated("<si><t>s</t></si>", 2'000'001) + "<si><t>&zz b</t></si></sst>"),
       {"1 shared string past the first 2000000 left out (cells using them are empty)",
        "xl/sharedStrings.xml is damaged; what follows the fault is left out"}},
      {"ODS cells past the cells of a row",
       ods(ods_content(ods_table("<table:table-row><table:table-cell table:number-columns-repeated=\"1500\">"
                                 "<text:p>x</text:p></table:table-cell></table:table-row>"))),
       {"500 cells past the first 1000 of a row left out"}},
      {"ODS rows repeated past the row limit",
       ods(ods_content(ods_table("<table:table-row table:number-rows-repeated=\"1000000000000000000\">"
                                 "<table:table-cell><text:p>r</text:p></table:table-cell></table:table-row>"))),
       {"999999999999900000 rows left out" + SHEET_LIMITS}},
      // 2,002 rows of 999 cells use 1,999,998 slots: the 2,003rd keeps 2.
      {"ODS rows past the cell slots", ods(ods_content(ods_table(row_of_999))),
       {"997 cells of the last row left out" + SHEET_LIMITS}},
      {"ODS texts past the cap, repeated, and tables past the sheet limit",
       ods(ods_content(ods_table("<table:table-row><table:table-cell table:number-columns-repeated=\"3\">"
                                 "<text:p>" + long_text + "</text:p></table:table-cell></table:table-row>") +
                       repeated(ods_table(""), 4'096))),
       {"3 cell texts cut at 32767 characters", "1 sheet past the first 4096 left out"}},
  };
  for (const auto& c : cases) {
    const auto read = sheet::read_rows(c.bytes, sheet::SheetChoice::by_index(0));
    // Stops the whole test, later cases included, because the next line reads through the result.
    ASSERT_TRUE(read) << c.what << ": " << read.error().text;
    // Compares the whole list, so an extra note, a missing one or a different order fails too.
    EXPECT_EQ(read->notes, c.notes) << c.what;
  }
}

// A few hundred bytes can name more text than any machine holds: a cell of
// 32,767 characters repeated across a row of 1,000 cells and down a million
// rows (ODS), or one long shared string named by thousands of small cells
// (XLSX). A sheet keeps at most 256 MiB of cell text and says what it left
// out; before, the ODS below asked for 64 GB.
TEST(SheetNotes, RepeatsAndSharedStringsStayWithinTheTextLimit) {
  // Exactly the longest text a cell keeps, so nothing is cut and the text limit alone gives a
  // note.
  const std::string long_text(sheet::MAX_CELL_CHARS, 'x');
  // 8 rows of 1,000 such cells fit (262,136,000 bytes); the ninth would not.
  {
    const auto bytes = ods(ods_content(ods_table(
        "<table:table-row table:number-rows-repeated=\"1000000\"><table:table-cell "
        "table:number-columns-repeated=\"1000\" office:value-type=\"string\"><text:p>" +
        long_text + "</text:p></table:table-cell></table:table-row>")));
    // Shows that the size comes from the repeat counts and from packing one long run of the same
    // letter, not from a large input.
    ASSERT_LT(bytes.size(), 1'000u);
    const auto read = sheet::read_rows(bytes, sheet::SheetChoice::by_index(0));
    ASSERT_TRUE(read) << read.error().text;
    // After 8 rows 6,299,456 bytes are still free, room for 192 more cells, yet the ninth repeated
    // row is left out whole and not in part.
    ASSERT_EQ(read->rows.size(), 8u);
    EXPECT_EQ(read->rows.back().size(), 1'000u);
    EXPECT_EQ(read->rows.back().back(), long_text);
    // All 1,000,000 - 8 rows count under the text limit, though the repeat also goes past the
    // 100,000 rows of a sheet. There is no second note.
    EXPECT_EQ(read->notes, Notes{"999992 rows left out" + TEXT_LIMIT});
  }
  // 8,192 cells naming the long shared string fit (268,427,264 bytes); of
  // 8,200 the last 8 are left out, and a short cell after them still fits.
  {
    // Has no reference, so its column follows from its place in the row.
    const std::string cell = "<c t=\"s\"><v>0</v></c>";
    std::string rows;
    // Eight rows of 1,000 cells and one of 200 make the 8,200.
    for (int r = 1; r <= 9; ++r) {
      rows += "<row r=\"" + std::to_string(r) + "\">" + repeated(cell, r < 9 ? 1'000 : 200) + "</row>";
    }
    // The 8,192 cells kept leave 8,192 bytes free, too few for another long text but plenty for
    // these three characters.
    rows += "<row r=\"10\"><c t=\"inlineStr\"><is><t>end</t></is></c></row>";
    const auto bytes = xlsx(rows, "<sst><si><t>" + long_text + "</t></si></sst>");
    const auto read = sheet::read_rows(bytes, sheet::SheetChoice::by_index(0));
    ASSERT_TRUE(read) << read.error().text;
    ASSERT_EQ(read->rows.size(), 10u);
    EXPECT_EQ(read->rows[7].size(), 1'000u);
    // 8,192 less the 8,000 in the rows before. Here the limit cuts inside a row, unlike the
    // repeated ODS row above.
    EXPECT_EQ(read->rows[8].size(), 192u);
    // Reading goes on after a cell that did not fit.
    EXPECT_EQ(read->rows[9], std::vector<std::string>{"end"});
    EXPECT_EQ(read->notes, Notes{"8 cells left out" + TEXT_LIMIT});
  }
}

TEST(SheetNotes, EveryKindOfNoteReadsInTheSingularAndPlural) {
  // Filled by hand, so the wording is checked without a workbook for each kind. Most counts take
  // the form the reads above do not give: rows is 1 here and 2 there, sheets 2 here and 1 there.
  sheet::Dropped dropped;
  dropped.rows = 1;
  dropped.cells = 2;
  // Counts cells past the last column, not columns.
  dropped.columns = 1;
  dropped.row_cells = 1;
  // Worded like `rows`; only the limit named at the end tells the two notes apart.
  dropped.text_rows = 1;
  dropped.text_cells = 2;
  dropped.long_texts = 1;
  dropped.sheets = 2;
  dropped.shared_strings = 2;
  dropped.relationships = 2;
  dropped.cell_formats = 2;
  dropped.deep_elements = 1;
  // Holds part names, not a count, and the name opens the note.
  dropped.broken_parts = {"content.xml"};
  // The order of the notes is fixed and checked here: sheet limits first, damaged parts last.
  EXPECT_EQ(sheet::dropped_notes(dropped),
            (Notes{"1 row left out" + SHEET_LIMITS,
                   "2 cells of the last row left out" + SHEET_LIMITS,
                   "1 cell past column ALL left out",
                   "1 cell past the first 1000 of a row left out",
                   "1 row left out" + TEXT_LIMIT,
                   "2 cells left out" + TEXT_LIMIT,
                   "1 cell text cut at 32767 characters",
                   "2 sheets past the first 4096 left out",
                   "2 shared strings past the first 2000000 left out (cells using them are empty)",
                   "2 relationships past the first 8192 left out",
                   "2 cell formats past the first 65536 left out (numbers using them show as numbers)",
                   "1 element nested deeper than 256 levels left out with their content",
                   "content.xml is damaged; what follows the fault is left out"}));
  // A count of zero gives no line, so a read that left nothing out has an empty list.
  EXPECT_EQ(sheet::dropped_notes(sheet::Dropped{}), Notes{});
}

}  // namespace
