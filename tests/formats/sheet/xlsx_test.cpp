/*
 * Checks how the spreadsheet reader turns XLSX packages into rows of text, using workbooks zipped
 * in memory so that the XML under test stands beside the result it must give. Most tests are
 * tables of cases: a fragment is wrapped by the workbook maker, read through read_rows and
 * compared with exact rows or an exact error message. Others call the layers underneath directly,
 * for shared strings, relationship targets, column references and the workbook's sheet list. The
 * tests share no state, only small helpers that build a cell, read the first sheet or damage a zip
 * entry.
 */
#include "formats/sheet/xlsx.h"

#include "formats/sheet/sheet.h"
#include "workbook_maker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sheet = brivel::formats::sheet;
using namespace sheet::testing;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Reads the first sheet and gives no rows when the read fails. The failed expectation is recorded
// first, so an error cannot pass for a case that expects an empty sheet.
Rows rows_of(const std::vector<uint8_t>& bytes) {
  const auto read = sheet::read_rows(bytes, sheet::SheetChoice::by_index(0));
  // The streamed text is evaluated only when the check fails, so error() is not asked of a
  // successful read.
  EXPECT_TRUE(read) << read.error().text;
  return read ? read->rows : Rows{};
}

// Builds a cell with a reference and a value. extra goes straight after the closing quote of r, so
// it must begin with a space, as in " s=\"1\"". Nothing is escaped, which lets a case pass
// entities or broken references through to the reader.
std::string c(std::string_view ref, std::string_view value, std::string_view extra = "") {
  return "<c r=\"" + std::string(ref) + "\"" + std::string(extra) + "><v>" + std::string(value) + "</v></c>";
}

// Rows come out in ascending number with blank ones left out, so rows 1, 2 and 5 give three rows,
// and a row is only as wide as its last filled cell. A cell without r takes the column after the
// one before it: a, b, then D1, then e in the fifth column, with the skipped third left empty.
// When row 3 appears twice, the later A3 wins.
TEST(SheetXlsx, RowsByNumberAndCellsByColumn) {
  const struct {
    const char* what;
    std::string data;
    Rows rows;
  } cases[] = {
      {"rows 1, 2 and 5",
       "<row r=\"1\">" + c("A1", "1") + "</row><row r=\"2\">" + c("A2", "2") + "</row><row r=\"5\">" + c("B5", "5") +
           "</row>",
       {{"1"}, {"2"}, {"", "5"}}},
      {"a row of empty cells",
       "<row r=\"1\"><c r=\"A1\"/><c r=\"B1\"><v></v></c></row><row r=\"2\">" + c("A2", "x") + "</row>",
       {{"x"}}},
      {"rows out of order, one number twice",
       "<row r=\"3\">" + c("A3", "3") + "</row><row r=\"2\">" + c("A2", "2") + c("B2", "b") + "</row><row r=\"3\">" +
           c("A3", "again") + c("C3", "c") + "</row>",
       {{"2", "b"}, {"again", "", "c"}}},
      {"cells and rows without r",
       "<row><c><v>a</v></c><c><v>b</v></c>" + c("D1", "d") + "<c><v>e</v></c></row><row><c><v>next</v></c></row>",
       {{"a", "b", "", "d", "e"}, {"next"}}},
      {"a cell before any row is row 0",
       "<c><v>zero</v></c><row r=\"1\">" + c("A1", "one") + "</row>",
       {{"zero"}, {"one"}}},
      {"ALL kept, ALM dropped",
       "<row r=\"1\">" + c("ALL1", "last") + c("ALM1", "over") + "</row>",
       {[] {
         // ALL is column 1*676 + 12*26 + 12 = 1,000 counted from one, so its text lands at index
         // 999 behind 999 empty cells. ALM is the next column and falls past the limit, so it does
         // not widen the row.
         std::vector<std::string> row(1000);
         row[999] = "last";
         return row;
       }()}},
      {"a four-letter reference drops its cell and the r-less ones after it",
       "<row r=\"1\">" + c("A1", "a") + c("AAAA1", "x") + "<c><v>y</v></c></row><row r=\"2\"><c><v>z</v></c></row>",
       {{"a"}, {"z"}}},
      {"cells outside sheetData", "", {}},
      {"row numbers read trimmed, with a plus", "<row r=\" +7 \">" + c("A7", "7") + "</row><row r=\"x\">" +
                                                    c("A8", "8") + "</row>",
       {{"7"}, {"8"}}},
  };
  // The comparison covers widths as well as texts, so a stray padding cell or a blank row that was
  // kept would fail the case.
  for (const auto& k : cases) EXPECT_EQ(rows_of(xlsx(k.data)), k.rows) << k.what;

  // A cell after sheetData is not read.
  const auto outside = zip_of(
      {{"_rels/.rels", package_rels()},
       {"xl/workbook.xml", workbook_xml({{"S", "rId1"}})},
       {"xl/_rels/workbook.xml.rels", rels_xml({{"rId1", "worksheet", "worksheets/s.xml"}})},
       {"xl/worksheets/s.xml", "<worksheet><sheetData><row r=\"1\">" + c("A1", "in") +
                                   "</row></sheetData><row r=\"2\">" + c("A2", "out") + "</row></worksheet>"}});
  EXPECT_EQ(rows_of(outside), (Rows{{"in"}}));
}

// The t attribute decides how a value is read. Strings and errors keep their spaces, while numbers
// and dates are trimmed; an unknown type is treated like a number, so +1e3 gives 1000. A value
// that does not parse as a number stays as text, and 1e400 overflows to inf. A boolean is FALSE
// unless its value is 1 or a spelling of true, even when it has no value at all.
TEST(SheetXlsx, CellTypes) {
  // Item 1 is split into two runs that must be joined with the preserved space, and item 2 carries
  // a phonetic reading that must not reach the cell. With three items, index 3 is the first one
  // past the end and gives empty text.
  const std::string shared =
      "<sst><si><t>plain</t></si><si><r><t>Hello</t></r><r><rPr/><t xml:space=\"preserve\"> World</t></r></si>"
      "<si><t>漢字</t><rPh><t>かんじ</t></rPh></si></sst>";
  const struct {
    std::string cell;
    std::string text;
  } cases[] = {
      {"<c t=\"s\"><v>0</v></c>", "plain"},
      {"<c t=\"s\"><v> +1 </v></c>", "Hello World"},
      {"<c t=\"s\"><v>2</v></c>", "漢字"},
      {"<c t=\"s\"><v>3</v></c>", ""},
      {"<c t=\"s\"><v></v></c>", ""},
      {"<c t=\"s\"><v>x</v></c>", ""},
      {"<c t=\"b\"/>", "FALSE"},
      {"<c t=\"b\"><v>1</v></c>", "TRUE"},
      {"<c t=\"b\"><v>TRUE</v></c>", "TRUE"},
      {"<c t=\"b\"><v>True</v></c>", "TRUE"},
      {"<c t=\"b\"><v>0</v></c>", "FALSE"},
      {"<c t=\"b\"><v>yes</v></c>", "FALSE"},
      {"<c t=\"e\"><v>#DIV/0!</v></c>", "#DIV/0!"},
      {"<c t=\"e\"><v> #N/A </v></c>", " #N/A "},
      {"<c t=\"str\"><f>A1</f><v>  spaced  </v></c>", "  spaced  "},
      {"<c t=\"inlineStr\"><is><t>in</t><r><t>line</t></r><rPh><t>no</t></rPh></is></c>", "inline"},
      {"<c t=\"d\"><v>2024-03-05T14:30:00</v></c>", "2024-03-05 14:30"},
      {"<c t=\"d\"><v> not a date </v></c>", "not a date"},
      {"<c><v>42</v></c>", "42"},
      {"<c t=\"n\"><v> 0.1 </v></c>", "0.1"},
      {"<c t=\"weird\"><v>+1e3</v></c>", "1000"},
      {"<c><v> text </v></c>", "text"},
      {"<c><v>INF</v></c>", "inf"},
      {"<c><v>-Infinity</v></c>", "-inf"},
      {"<c><v>nan</v></c>", "NaN"},
      {"<c><v>1e400</v></c>", "inf"},
      {"<c><v>nan(1)</v></c>", "nan(1)"},
      {"<c><is><t>only inline</t></is></c>", "only inline"},
      {"<c><v>a &amp; b &#233;&#xE9;&bogus;</v></c>", "a & b éé"},
      {"<c><v><![CDATA[<cdata>]]></v></c>", "<cdata>"},
  };
  for (const auto& k : cases) {
    const Rows rows = rows_of(xlsx("<row r=\"1\">" + k.cell + "</row>", shared));
    // A cell with empty text leaves its row blank, and blank rows are dropped, so there may be no
    // rows[0] to look at. No rows therefore counts as the empty string.
    const std::string got = rows.empty() ? std::string() : rows[0][0];
    EXPECT_EQ(got, k.text) << k.cell;
  }
}

// An item joins the text of its t elements and joins the table when its si element closes. An
// empty item must still take a place, because cells refer to strings by position.
TEST(SheetXlsx, SharedStrings) {
  const struct {
    const char* what;
    std::string xml;
    std::vector<std::string> table;
  } cases[] = {
      {"runs joined, phonetics and spacing left out",
       "<sst> <si><r><t>Hello</t></r> <r><t> World</t></r></si>\n<si><rPh><t>x</t></rPh><t>y</t></si></sst>",
       {"Hello World", "y"}},
      {"an unfinished item adds nothing", "<sst><si><t>a</t></si><si><t>b</t>", {"a"}},
      {"an item without text is an empty string", "<sst><si/><si><t>b</t></si></sst>", {"", "b"}},
      {"text outside t", "<sst><si>loose<t>kept</t></si></sst>", {"kept"}},
  };
  for (const auto& k : cases) EXPECT_EQ(sheet::shared_strings(k.xml), k.table) << k.what;
  // Later indices shift when an item breaks off: the cell asks for the
  // second string and finds none.
  const Rows rows = rows_of(xlsx("<row r=\"1\"><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c></row>",
                                 "<sst><si><t>first</t></si><si><t>second"));
  // The row is one cell wide because index 1 finds nothing and an empty last cell is not kept.
  EXPECT_EQ(rows, (Rows{{"first"}}));
}

// A cell's s is a position in cellXfs, and the format found there decides whether the number is
// shown as a date. The format's own layout is not followed: dd/mm/yyyy still gives 2024-01-31. An
// index out of range or unreadable, a missing styles part, a negative serial or one past 2958465
// (9999-12-31) leaves the plain number.
TEST(SheetXlsx, DatesByStyleIndex) {
  // By position, style 0 is a plain number, 1 the custom date format 164, 2 the built-in date and
  // time format 22, and 3 the built-in time format 20. So 45322.5 under style 2 gives noon, and
  // 1.75 under style 3 gives 18:00, its whole day dropped.
  const std::string styles =
      "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/></numFmts>"
      "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"22\"/><xf numFmtId=\"20\"/></cellXfs>"
      "</styleSheet>";
  // The serial 0 cases show the workbook's date base: 1904-01-01 when date1904 is 1 or true in any
  // case tried here, otherwise 1899-12-31. In the final case a second workbookPr without the
  // attribute puts the base back, so the last element counts.
  const struct {
    std::string cell;
    std::string text;
    std::string styles;
    std::string workbook_extra;
  } cases[] = {
      {c("A1", "45322", " s=\"1\""), "2024-01-31", styles, ""},
      {c("A1", "45322.5", " s=\"2\""), "2024-01-31 12:00", styles, ""},
      {c("A1", "1.75", " s=\"3\""), "18:00", styles, ""},
      {c("A1", "45322", " s=\"0\""), "45322", styles, ""},
      {c("A1", "45322", " s=\"9\""), "45322", styles, ""},
      {c("A1", "45322", " s=\"x\""), "45322", styles, ""},
      {c("A1", "45322", " s=\"1\""), "45322", "", ""},
      {c("A1", "-1", " s=\"1\""), "-1", styles, ""},
      {c("A1", "2958465", " s=\"1\""), "9999-12-31", styles, ""},
      {c("A1", "2958466", " s=\"1\""), "2958466", styles, ""},
      {c("A1", "0", " s=\"1\""), "1904-01-01", styles, "<workbookPr date1904=\"TRUE\"/>"},
      {c("A1", "0", " s=\"1\""), "1904-01-01", styles, "<workbookPr date1904=\"1\"/>"},
      {c("A1", "0", " s=\"1\""), "1899-12-31", styles, "<workbookPr date1904=\"false\"/>"},
      {c("A1", "0", " s=\"1\""), "1899-12-31", styles, "<workbookPr date1904=\"0\"/>"},
      {c("A1", "0", " s=\"1\""), "1899-12-31", styles, "<workbookPr/>"},
      {c("A1", "0", " s=\"1\""), "1899-12-31", styles, "<workbookPr date1904=\"true\"/><workbookPr/>"},
  };
  for (const auto& k : cases) {
    const Rows rows = rows_of(xlsx("<row r=\"1\">" + k.cell + "</row>", "", k.styles, k.workbook_extra));
    // This has to stop the test, since the next line indexes rows[0].
    ASSERT_EQ(rows.size(), 1u) << k.cell;
    EXPECT_EQ(rows[0][0], k.text) << k.cell << " " << k.workbook_extra;
  }
}

// A target is resolved against the folder of the part that names it. A leading slash starts again
// from the package root, "." and empty segments vanish, and ".." removes one folder but does
// nothing at the root, so ../../../x.xml from xl is x.xml.
TEST(SheetXlsx, RelationshipTargets) {
  const struct {
    const char* base;
    const char* target;
    const char* path;
  } cases[] = {
      {"xl", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
      {"xl", "../customXml/item1.xml", "customXml/item1.xml"},
      {"xl", "/xl/styles.xml", "xl/styles.xml"},
      {"xl", "./a//b/./c.xml", "xl/a/b/c.xml"},
      {"xl", "../../../x.xml", "x.xml"},
      {"", "xl/workbook.xml", "xl/workbook.xml"},
      {"a/b", "../c", "a/c"},
  };
  for (const auto& k : cases) EXPECT_EQ(sheet::join(k.base, k.target), k.path) << k.target;

  // External relationships are dropped while the reader parses the part. An element without
  // attributes is kept with an empty id, and its empty target resolves to the base folder itself,
  // hence "xl" below.
  const auto rels = sheet::relationships(
      "<Relationships><Relationship Id=\"e\" Type=\"t\" Target=\"http://x/y\" TargetMode=\"External\"/>"
      "<Relationship Id=\"i\" Type=\"t\" Target=\"a.xml\" TargetMode=\"Internal\"/><Relationship/></Relationships>",
      "xl");
  ASSERT_EQ(rels.size(), 2u);
  EXPECT_EQ(rels[0].id, "i");
  EXPECT_EQ(rels[0].target, "xl/a.xml");
  EXPECT_EQ(rels[1].id, "");
  EXPECT_EQ(rels[1].target, "xl");
}

// A listed sheet counts when its id leads to an internal worksheet relationship. Chart has another
// type, Dangling has no relationship and Outside is external, with the mode matched whatever its
// case, so Data and Up remain.
TEST(SheetXlsx, OnlyWorksheetRelationshipsMakeSheets) {
  const std::string sheet_part =
      "<worksheet><sheetData><row r=\"1\">" + c("A1", "x") + "</row></sheetData></worksheet>";
  // The workbook sits at an unusual path, so its relationships part must be found from its own
  // folder and name, and ../up/sheet.xml must resolve from book/ to up/sheet.xml.
  const auto bytes = zip_of(
      {{"_rels/.rels", package_rels("/book/MyWorkbook.xml")},
       {"book/MyWorkbook.xml", workbook_xml({{"Chart", "rId1"},
                                       {"Data", "rId2"},
                                       {"Dangling", "rId9"},
                                       {"Outside", "rId3"},
                                       {"Up", "rId4"}})},
       {"book/_rels/MyWorkbook.xml.rels", rels_xml({{"rId1", "chartsheet", "chartsheets/c.xml"},
                                             {"rId2", "worksheet", "/sheets/data.xml"},
                                             {"rId3", "worksheet", "http://x/y.xml", "EXTERNAL"},
                                             {"rId4", "worksheet", "../up/sheet.xml"}})},
       {"sheets/data.xml", sheet_part},
       {"up/sheet.xml", "<worksheet><sheetData><row>" + c("B1", "up") + "</row></sheetData></worksheet>"}});
  const auto names = sheet::sheet_names(bytes);
  ASSERT_TRUE(names) << names.error().text;
  EXPECT_EQ(*names, (std::vector<std::string>{"Data", "Up"}));
  // UP finds the sheet called Up, so names are matched without regard to case. Its one cell is B1,
  // which leaves an empty first column.
  const auto up = sheet::read_rows(bytes, sheet::SheetChoice::by_name("UP"));
  ASSERT_TRUE(up) << up.error().text;
  EXPECT_EQ(up->rows, (Rows{{"", "up"}}));
  // Indices count from zero and the message counts from one, so index 2 is reported as sheet 3.
  // Positions count the sheets that were kept, not the five listed.
  EXPECT_EQ(sheet::read_rows(bytes, sheet::SheetChoice::by_index(2)).error().text,
            "the workbook has 2 sheets; there is no sheet 3");
  EXPECT_EQ(sheet::read_rows(bytes, sheet::SheetChoice::by_name("Chart")).error().text, "no sheet named \"Chart\"");
}

// Sheets find their relationships by id through a table: 4,096 sheets
// against 8,192 relationships whose ids are a kilobyte long, all of one
// length and alike up to their last digits, once cost every pair a
// comparison of the whole id. Each sheet still takes the first worksheet
// relationship with its id.
TEST(SheetXlsx, SheetsFindTheirRelationshipsByIdAtAnyCount) {
  // Pads the number to five digits, so id(7) ends in 00007 and every id has 1,005 characters. n
  // must not have more than five digits, or the padding length would wrap around; the largest used
  // here is 12,047.
  const auto id = [](int n) {
    const std::string digits = std::to_string(n);
    return std::string(1'000, 'r') + std::string(5 - digits.size(), '0') + digits;
  };
  std::vector<std::pair<std::string, std::string>> sheets;
  for (int i = 0; i < 4'096; ++i) sheets.emplace_back("s" + std::to_string(i), id(i));
  std::vector<RelSpec> rels;
  // Ids no sheet uses, then a chart sheet for each even sheet (which must
  // not hide the worksheet after it), then the worksheets.
  for (int i = 0; i < 2'048; ++i) rels.push_back({id(10'000 + i), "worksheet", "unused.xml"});
  for (int i = 0; i < 4'096; i += 2) rels.push_back({id(i), "chartsheet", "chart.xml"});
  // Added in descending order, so that pairing sheets and relationships by position would give
  // wrong targets.
  for (int i = 4'095; i >= 0; --i) rels.push_back({id(i), "worksheet", "w/" + std::to_string(i) + ".xml"});
  // 2,048 unused, 2,048 chart sheets and 4,096 worksheets make 8,192. One more would push the last
  // relationship, the one for sheet 0, past the limit.
  ASSERT_EQ(rels.size(), sheet::MAX_RELATIONSHIPS);
  const auto bytes = zip_of({{"_rels/.rels", package_rels()},
                             {"xl/workbook.xml", workbook_xml(sheets)},
                             {"xl/_rels/workbook.xml.rels", rels_xml(rels)}});
  auto package = sheet::Package::open(bytes);
  ASSERT_TRUE(package) << package.error().text;
  const auto book = sheet::workbook(*package);
  ASSERT_TRUE(book) << book.error().text;
  ASSERT_EQ(book->sheets.size(), 4'096u);
  for (size_t i = 0; i < book->sheets.size(); ++i) {
    EXPECT_EQ(book->sheets[i].name, "s" + std::to_string(i));
    EXPECT_EQ(book->sheets[i].target, "xl/w/" + std::to_string(i) + ".xml") << i;
  }
}

// Spoils the CRC the directory records for an entry, as damage to its data would.
std::vector<uint8_t> bad_crc(std::vector<uint8_t> zip, std::string_view name) {
  // Looks for central directory records, marked PK 1 2: the CRC is at offset 16, the little-endian
  // name length at 28, and the name at 46, after the fixed fields. Flipping every bit of one CRC
  // byte is sure to change the value. The vector is taken by value, and a name that is not found
  // leaves it unchanged.
  for (size_t i = 0; i + 46 <= zip.size(); ++i) {
    if (zip[i] != 'P' || zip[i + 1] != 'K' || zip[i + 2] != 1 || zip[i + 3] != 2) continue;
    const size_t length = zip[i + 28] | (zip[i + 29] << 8);
    if (std::string_view(reinterpret_cast<const char*>(&zip[i + 46]), length) == name) zip[i + 16] ^= 0xFF;
  }
  return zip;
}

// Spoils the signature of an entry's local header.
std::vector<uint8_t> bad_local(std::vector<uint8_t> zip, std::string_view name) {
  // A local header is marked PK 3 4, with the name length at offset 26 and the name at 30. The
  // directory still lists the entry, so the reader finds it and then fails to open it, which must
  // be told apart from a missing part.
  for (size_t i = 0; i + 30 <= zip.size(); ++i) {
    if (zip[i] != 'P' || zip[i + 1] != 'K' || zip[i + 2] != 3 || zip[i + 3] != 4) continue;
    const size_t length = zip[i + 26] | (zip[i + 27] << 8);
    if (std::string_view(reinterpret_cast<const char*>(&zip[i + 30]), length) == name) zip[i + 3] = 9;
  }
  return zip;
}

// These packages have no _rels/.rels, so the reader has to fall back to xl/workbook.xml. Damage
// that hides the sheets must be reported as an error, not as an empty workbook, while damage after
// the sheet list does no harm.
TEST(SheetXlsx, ADamagedWorkbookSaysSoRatherThanHavingNoSheets) {
  const std::string rels = rels_xml({{"rId1", "worksheet", "s.xml"}});
  const std::string sheet_part = "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>x</t></is></c></row></sheetData></worksheet>";
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string error;  // empty: the sheet is read
  } cases[] = {
      {"a workbook part broken before its sheets",
       zip_of({{"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" r:id=\"rId1\""},
               {"xl/_rels/workbook.xml.rels", rels}, {"xl/s.xml", sheet_part}}),
       "the workbook is unreadable: xl/workbook.xml is malformed"},
      {"relationships that fail their CRC",
       bad_crc(zip_of({{"xl/workbook.xml", workbook_xml({{"S", "rId1"}})}, {"xl/_rels/workbook.xml.rels", rels},
                       {"xl/s.xml", sheet_part}}),
               "xl/_rels/workbook.xml.rels"),
       "the workbook is unreadable: xl/_rels/workbook.xml.rels: CRC mismatch"},
      {"relationships broken before the sheet's",
       zip_of({{"xl/workbook.xml", workbook_xml({{"S", "rId1"}})},
               {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\""},
               {"xl/s.xml", sheet_part}}),
       "the workbook is unreadable: xl/_rels/workbook.xml.rels is malformed"},
      {"a workbook part that fails its CRC",
       bad_crc(zip_of({{"xl/workbook.xml", workbook_xml({{"S", "rId1"}})}, {"xl/_rels/workbook.xml.rels", rels},
                       {"xl/s.xml", sheet_part}}),
               "xl/workbook.xml"),
       "xl/workbook.xml: CRC mismatch"},
      {"a worksheet whose entry will not open is damaged, not missing",
       bad_local(zip_of({{"xl/workbook.xml", workbook_xml({{"S", "rId1"}})}, {"xl/_rels/workbook.xml.rels", rels},
                         {"xl/s.xml", sheet_part}}),
                 "xl/s.xml"),
       "xl/s.xml: bad local file header"},
      {"damage after the sheets leaves them readable",
       zip_of({{"xl/workbook.xml", workbook_xml({{"S", "rId1"}}) + "<trailing>"},
               {"xl/_rels/workbook.xml.rels", rels}, {"xl/s.xml", sheet_part}}),
       ""},
  };
  // Inside this loop c is the case and hides the cell builder of the same name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = sheet::read_rows(c.bytes, sheet::SheetChoice::by_index(0));
    const auto names = sheet::sheet_names(c.bytes);
    if (c.error.empty()) {
      ASSERT_TRUE(read) << read.error().text;
      EXPECT_EQ(read->rows, (Rows{{"x"}}));
      continue;
    }
    // Stops the test here, because error() may be asked only of a failed read.
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().text, c.error);
    // Listing the sheets reads no worksheet.
    if (c.error.starts_with("xl/s.xml")) continue;
    ASSERT_FALSE(names);
    EXPECT_EQ(names.error().text, c.error);
  }
}

TEST(SheetXlsx, MissingPartsAndLimits) {
  // Without the workbook's relationships there are no sheets.
  const auto no_rels = zip_of({{"xl/workbook.xml", workbook_xml({{"S", "rId1"}})}});
  // Listing succeeds with an empty list, while asking for a sheet, even by name, fails with a
  // message that there are none.
  EXPECT_EQ(sheet::sheet_names(no_rels).value(), std::vector<std::string>{});
  EXPECT_EQ(sheet::read_rows(no_rels, sheet::SheetChoice::by_name("S")).error().text, "the workbook has no sheets");

  // A part a relationship names must be there, even beside the fixed name.
  const auto missing_strings = zip_of(
      {{"xl/workbook.xml", workbook_xml({{"S", "rId1"}})},
       {"xl/_rels/workbook.xml.rels",
        rels_xml({{"rId1", "worksheet", "worksheets/s.xml"}, {"rId2", "sharedStrings", "strings/gone.xml"}})},
       {"xl/sharedStrings.xml", "<sst/>"},
       {"xl/worksheets/s.xml", "<worksheet/>"}});
  EXPECT_EQ(sheet::read_rows(missing_strings, sheet::SheetChoice::by_index(0)).error().text,
            "xl/strings/gone.xml is missing");
  const auto missing_sheet = zip_of({{"xl/workbook.xml", workbook_xml({{"S", "rId1"}})},
                                     {"xl/_rels/workbook.xml.rels", rels_xml({{"rId1", "worksheet", "s.xml"}})}});
  EXPECT_EQ(sheet::read_rows(missing_sheet, sheet::SheetChoice::by_index(0)).error().text, "xl/s.xml is missing");
  // The fixed names serve when no relationship names the parts.
  const auto fixed = zip_of(
      {{"xl/workbook.xml", workbook_xml({{"S", "rId1"}})},
       {"xl/_rels/workbook.xml.rels", rels_xml({{"rId1", "worksheet", "s.xml"}})},
       {"xl/sharedStrings.xml", "<sst><si><t>shared</t></si></sst>"},
       {"xl/styles.xml", "<styleSheet><cellXfs><xf numFmtId=\"14\"/></cellXfs></styleSheet>"},
       {"xl/s.xml", "<worksheet><sheetData><row><c t=\"s\"><v>0</v></c><c s=\"0\"><v>1</v></c></row></sheetData>"
                    "</worksheet>"}});
  // The single style is the built-in date format 14, so serial 1 reading as 1900-01-01 shows that
  // the styles part was found as well as the shared string.
  EXPECT_EQ(rows_of(fixed), (Rows{{"shared", "1900-01-01"}}));

  // 4,097 sheets listed and 8,193 relationships: the last of each is ignored.
  std::vector<std::pair<std::string, std::string>> sheets;
  std::vector<RelSpec> rels;
  for (int i = 0; i < 8'193; ++i) {
    if (i < 4'097) sheets.emplace_back("s" + std::to_string(i), "r" + std::to_string(i));
    rels.push_back({"r" + std::to_string(i), "worksheet", "w.xml"});
  }
  // After the renaming and the swap, r4000 is at both the front and its own place, and r0 is only
  // at the very end, past the limit. Sheet s0 is thus left without a relationship, and the
  // repeated id must not list s4000 twice.
  rels.back().id = "r4000";
  std::swap(rels.front(), rels.back());  // the only relationship for r0 is the 8,193rd
  rels.back().id = "r0";
  const auto many = zip_of({{"xl/workbook.xml", workbook_xml(sheets)}, {"xl/_rels/workbook.xml.rels", rels_xml(rels)}});
  const auto names = sheet::sheet_names(many);
  ASSERT_TRUE(names);
  // Of the 4,097 sheets, s4096 is over the sheet limit and s0 has lost its relationship, which
  // leaves s1 to s4095.
  ASSERT_EQ(names->size(), 4'095u);
  EXPECT_EQ(names->front(), "s1");
  EXPECT_EQ(names->back(), "s4095");
}

// Damage inside a worksheet is not an error: the read succeeds with the rows finished before the
// break. A reference with no semicolon stops the reading, unlike a well-formed but unknown one
// such as &bogus;, which just drops out of the text.
TEST(SheetXlsx, DamagedWorksheetsGiveWhatWasRead) {
  const struct {
    const char* what;
    std::string data;
    Rows rows;
  } cases[] = {
      {"a part that breaks off", "<row r=\"1\">" + c("A1", "a") + "</row><row r=\"2\"><c r=\"A2\"><v>b", {{"a"}}},
      {"a bad reference", "<row r=\"1\">" + c("A1", "a &zz b") + "</row>", {}},
  };
  for (const auto& k : cases) {
    // The worksheet and sheetData elements are left open on purpose, so both cases also end too
    // early.
    const auto bytes = zip_of({{"xl/workbook.xml", workbook_xml({{"S", "rId1"}})},
                               {"xl/_rels/workbook.xml.rels", rels_xml({{"rId1", "worksheet", "s.xml"}})},
                               {"xl/s.xml", "<worksheet><sheetData>" + k.data}});
    EXPECT_EQ(rows_of(bytes), k.rows) << k.what;
  }
  // Elements deeper than 256 levels are not seen, nor their text.
  std::string deep;
  // Counting worksheet, sheetData and row as levels 1 to 3, the wrappers reach level 263 and the
  // B1 cell sits at 264. The closing tags balance them, so depth is the only reason to lose the
  // cell.
  for (int i = 0; i < 260; ++i) deep += "<x>";
  deep += c("B1", "deep");
  for (int i = 0; i < 260; ++i) deep += "</x>";
  EXPECT_EQ(rows_of(xlsx("<row r=\"1\">" + c("A1", "a") + deep + "</row>")), (Rows{{"a"}}));
}

// Letters are base 26 digits from A = 1, and the result counts from zero: ABC is 676 + 52 + 3 =
// 731, so 730. Lower case works and the row digits may be missing, but no letters, a dollar sign
// or four letters give no column. XFD still gives 16,383, so the cut at 1,000 columns is not made
// here.
TEST(SheetXlsx, ColumnsOfReferences) {
  const struct {
    const char* reference;
    std::optional<uint64_t> column;
  } cases[] = {
      {"A1", 0},       {"Z9", 25},           {"AA10", 26},         {"ALL2", 999}, {"XFD1", 16'383},
      {"b3", 1},       {"AAAA1", std::nullopt}, {"1", std::nullopt}, {"$A$1", std::nullopt},
      {"", std::nullopt}, {"ABC", 730},      {"A", 0},
  };
  for (const auto& k : cases) EXPECT_EQ(sheet::ref_col(k.reference), k.column) << k.reference;
}

}  // namespace
