// insert.table through Session::run: counts as read, the style by id or
// name, where the table goes, nesting, and the width of the caret's
// section.

#include "base/try.h"
#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/table/table.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>

namespace brivel::engine {
namespace {

using doc::Path;
using doc::Pos;
using namespace cmd_test;

// Looks in the body's story alone; a table in another story needs a direct call with that story. A
// longer path reaches a nested table.
const doc::Table* table_at(const Session& s, const Path& path) { return s.doc.table(doc::StoryRef::body(), path); }

// The body's blocks: a paragraph's text, or "T" for a table.
std::string blocks(const Session& s) {
  std::string out;
  for (size_t k = 0; k < s.doc.body.size(); ++k) {
    // The separator goes between blocks, so an empty paragraph at the end still shows: "last|T|"
    // is a paragraph, a table and an empty paragraph.
    if (k > 0) out += '|';
    const doc::Paragraph* para = s.doc.body[k]->para();
    out += para ? para->text : "T";
  }
  return out;
}

// Counts are cut to whole numbers before the limits apply, so 63.9 columns give 63 without a
// warning. A zero is raised to 1 silently, but a negative number, even -0.5, counts as unreadable
// and gives the default 2. Too large a count is cut down with a warning, up to 1e300 and the
// largest 64-bit integer.
TEST(InsertTableCounts, RowsAndColumnsAsRead) {
  // A count cut to the limit is said in the answer's warnings.
  constexpr std::string_view ROWS = R"("a new table has at most 1000 rows: made 1000")";
  constexpr std::string_view COLS = R"("a new table has at most 63 columns: made 63")";
  // When both counts are cut, the warning about rows comes first. The text is compared as a whole,
  // so the order matters.
  const std::string both = std::string("[") + std::string(ROWS) + "," + std::string(COLS) + "]";
  const struct {
    std::string_view params;
    size_t rows, cols;
    std::string warnings;
  } cases[] = {
      {R"({"rows": 0, "cols": 0})", 1, 1, ""},
      {R"({"rows": 5000, "cols": 200})", 1000, 63, both},
      {R"({"rows": 1001, "cols": 64})", 1000, 63, both},
      {R"({"rows": 1000, "cols": 63})", 1000, 63, ""},
      {R"({"rows": 100000, "cols": 2})", 1000, 2, "[" + std::string(ROWS) + "]"},
      {R"({"rows": 2, "cols": 5000})", 2, 63, "[" + std::string(COLS) + "]"},
      {R"({"rows": -3})", 2, 2, ""},
      {R"({"rows": 2.7, "cols": 63.9})", 2, 63, ""},
      {"{}", 2, 2, ""},
      {"[]", 2, 2, ""},
      {R"({"rows": -0})", 1, 2, ""},
      {R"({"rows": -0.0})", 1, 2, ""},
      {R"({"rows": -0.5})", 2, 2, ""},
      {R"({"rows": "3", "cols": true})", 2, 2, ""},
      {R"({"rows": 1e300, "cols": 1e300})", 1000, 63, both},
      {R"({"rows": 18446744073709551615})", 1000, 2, "[" + std::string(ROWS) + "]"},
      {R"({"rows": 3, "cols": 4})", 3, 4, ""},
  };
  for (const auto& c : cases) {
    Session s = real_session({"Hello"});
    const std::string expected =
        c.warnings.empty() ? R"({"table":[0]})" : R"({"table":[0],"warnings":)" + c.warnings + "}";
    EXPECT_EQ(outcome(s, "insert.table", c.params), expected) << c.params;
    const doc::Table* t = table_at(s, Path{0});
    ASSERT_TRUE(t) << c.params;
    EXPECT_EQ(t->rows.size(), c.rows) << c.params;
    EXPECT_EQ(t->grid.size(), c.cols) << c.params;
    // The last row is checked against the column count as well, because a grid of the right width
    // alone wouldn't show that the rows were filled.
    EXPECT_EQ(t->rows.back().cells.size(), c.cols) << c.params;
  }
  // JSON text has no way to write infinity, so the value is built directly. It gives the default
  // 2, not the limit of 1000 that the finite 1e300 reaches.
  Session s = real_session({""});
  ASSERT_TRUE(s.run("insert.table",
                    json::Value::object({{"rows", json::Value(std::numeric_limits<double>::infinity())}})));
  EXPECT_EQ(table_at(s, Path{0})->rows.size(), 2u);
}

// A caret at offset 0 puts the table before the paragraph without splitting it. Further in, the
// paragraph is split, and at its end the second half is an empty paragraph. A selection is
// replaced: 1 to 4 in "Hello" removes "ell" and leaves "H" and "o" around the table.
TEST(InsertTablePlace, BeforeBetweenOrAfterTheCaretsParagraph) {
  const struct {
    uint64_t anchor, focus;
    std::string_view result;
    std::string_view blocks;
  } cases[] = {
      {0, 0, R"({"table":[0]})", "T|Hello|next"},
      {2, 2, R"({"table":[1]})", "He|T|llo|next"},
      {5, 5, R"({"table":[1]})", "Hello|T||next"},
      {1, 4, R"({"table":[1]})", "H|T|o|next"},
  };
  for (const auto& c : cases) {
    Session s = real_session({"Hello", "next"});
    select(s, 0, c.anchor, 0, c.focus);
    EXPECT_EQ(outcome(s, "insert.table", R"({"rows": 2, "cols": 3})"), c.result) << c.anchor;
    EXPECT_EQ(blocks(s), c.blocks) << c.anchor;
    // The caret stands in the first cell.
    const uint32_t at = c.anchor == 0 ? 0 : 1;
    EXPECT_EQ(s.sel.anchor, s.sel.focus);
    // The path reads table, row, cell, and block in the cell.
    EXPECT_EQ(s.sel.focus, (Pos{doc::StoryRef::body(), Path{at, 0, 0, 0}, 0})) << c.anchor;
  }

  // The last paragraph of the body at its end: a table never ends the body.
  Session s = real_session({"last"});
  s.sel = Selection::caret(Pos::body(0, 4));
  ASSERT_TRUE(s.run("insert.table", params("{}")));
  EXPECT_EQ(blocks(s), "last|T|");
}

TEST(InsertTablePlace, InsideACellTheTableNests) {
  Session s = real_session({"Hello"});
  ASSERT_EQ(outcome(s, "insert.table", "{}"), R"({"table":[0]})");
  // The caret is in the first cell; the next table goes into that cell.
  EXPECT_EQ(outcome(s, "insert.table", R"({"rows": 1, "cols": 1})"), R"({"table":[0,0,0,0]})");
  const doc::Table* outer = table_at(s, Path{0});
  ASSERT_TRUE(outer);
  const doc::BlockList& cell = outer->rows[0].cells[0].blocks;
  // The cell's own paragraph stays after the nested table, so the cell still ends with a
  // paragraph, as the body does.
  ASSERT_EQ(cell.size(), 2u);
  EXPECT_TRUE(cell[0]->is_table());
  EXPECT_TRUE(cell[1]->is_para());
  // Seven steps: outer table, row, cell, inner table, row, cell, paragraph.
  EXPECT_EQ(s.sel.focus, (Pos{doc::StoryRef::body(), Path{0, 0, 0, 0, 0, 0, 0}, 0}));
}

TEST(InsertTableStyle, ByIdOrNameAndRefusedBeforeAnythingChanges) {
  Session s = real_session({"Hello"});
  // The id and the name differ on purpose, so a match by one can't pass for a match by the other.
  // The name is matched without regard to case; a style that isn't a string falls back to
  // TableGrid.
  doc::Style own;
  own.id = "Plain7";
  own.name = "My Plain Table";
  own.kind = doc::StyleKind::Table;
  s.doc.styles.make_mut().upsert(own);
  const struct {
    std::string_view params;
    std::string_view style;
  } found[] = {
      {"{}", "TableGrid"},
      {R"({"style": 5})", "TableGrid"},
      {R"({"style": "Plain7"})", "Plain7"},
      {R"({"style": "my plain TABLE"})", "Plain7"},
      {R"({"style": "table grid"})", "TableGrid"},
  };
  for (const auto& c : found) {
    ASSERT_TRUE(s.run("insert.table", params(c.params))) << c.params;
    // The tables pile up in one session, so the newest is found through the caret, which stands in
    // its first cell: the first step of the caret's path is the table's block.
    const doc::Table* t = s.doc.table(s.sel.focus.story, Path{s.sel.focus.path[0]});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->props.style, std::optional<std::string>(c.style)) << c.params;
    ASSERT_TRUE(s.doc.styles->get(c.style));
    // Without this move the caret would stay in the new table, and the next one would nest in its
    // cell.
    s.sel = Selection::caret(s.doc.end_of(doc::StoryRef::body()));
  }

  const std::string before = doc::write_document_file(s.doc);
  const Selection where = s.sel;
  EXPECT_EQ(outcome(s, "insert.table", R"({"style": "Nope"})"), "bad parameters: no table style `Nope`");
  EXPECT_EQ(doc::write_document_file(s.doc), before);
  EXPECT_EQ(s.sel, where);
}

TEST(InsertTableStyle, AMissingGridStyleIsCopiedIn) {
  // A document opened from a file may lack the built-in grid style.
  Session s = real_session({"x"});
  // With the styles emptied, the insert has to bring TableGrid along itself; otherwise the table
  // would name a style that the document doesn't have.
  s.doc.styles.make_mut().styles.clear();
  ASSERT_TRUE(s.run("insert.table", params("{}")));
  ASSERT_TRUE(s.doc.styles->get("TableGrid"));
  EXPECT_EQ(s.doc.styles->get("TableGrid")->name, "Table Grid");
}

TEST(InsertTableWidth, TheCaretsSectionGivesTheColumns) {
  // A first section of Letter with 1 inch margins (468 pt of text) and a
  // narrower second one (300 pt).
  Session s = real_session({"first", "second"});
  doc::SectionProps first;
  // Section properties on a paragraph end a section there, so "first" belongs to this one and
  // "second" to last_section.
  s.doc.body[0].make_mut().para()->section = first;
  s.doc.last_section.page_w = 400;
  s.doc.last_section.margin_left = 40;
  s.doc.last_section.margin_right = 40;
  s.doc.last_section.gutter = 20;

  s.sel = Selection::caret(Pos::body(0, 0));
  ASSERT_TRUE(s.run("insert.table", params(R"({"cols": 4})")));
  // 468 / 4 = 117 for each of the four columns.
  EXPECT_EQ(table_at(s, Path{0})->grid, (std::vector<float>{117, 117, 117, 117}));

  // The first table went in before "first", so "second" has moved from block 1 to block 2. Its
  // section leaves 400 - 40 - 40 - 20 = 300 points, or 75 a column.
  s.sel = Selection::caret(Pos::body(2, 0));
  ASSERT_TRUE(s.run("insert.table", params(R"({"cols": 4})")));
  EXPECT_EQ(table_at(s, Path{2})->grid, (std::vector<float>{75, 75, 75, 75}));

  // Columns are never narrower than 6 pt, and the text width is at least 18.
  s.doc.last_section.margin_left = 500;
  // The margins and gutter now exceed the page: 400 - 500 - 40 - 20 = -160. The width is raised to
  // 18, and 18 / 63 is still below the column minimum, so 6 applies.
  s.sel = Selection::caret(s.doc.end_of(doc::StoryRef::body()));
  ASSERT_TRUE(s.run("insert.table", params(R"({"cols": 63})")));
  const doc::Table* narrow = s.doc.table(doc::StoryRef::body(), Path{s.sel.focus.path[0]});
  ASSERT_TRUE(narrow);
  EXPECT_EQ(narrow->grid.front(), 6.0f);
}

}  // namespace
}  // namespace brivel::engine
