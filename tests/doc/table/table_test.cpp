// The table grid: making tables and every edit of rows, columns and cells.
#include "doc/block/block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brivel::doc {
namespace {

// Exercises the table grid: creation, then inserting, deleting, splitting and merging, then
// lookups and sharing between copies. A row's cells cover grid columns through their spans, so
// most tests make a small table, apply one edit and compare the spans with the grid widths. The
// helpers turn cell contents and spans into short strings for that purpose. Edits out of range or
// beyond the limits of 63 columns and 32767 rows are expected to leave the table as it was.
Arc<Block> text_block(const char* text) { return make_block(Block(Paragraph::with_text(text, CharProps{}))); }

// The texts of a cell's paragraphs, "|"-joined ("" for an empty one).
std::string cell_text(const Cell& c) {
  std::string out;
  for (size_t k = 0; k < c.blocks.size(); ++k) {
    // The separator goes before every block but the first, so a leading "|" means an empty first
    // paragraph. A cell without blocks and one with a single empty paragraph both give "".
    if (k) out += "|";
    out += c.blocks[k]->para() ? c.blocks[k]->para()->text : std::string("<table>");
  }
  return out;
}

// Spans of every row, e.g. "1 1 / 2".
std::string spans(const Table& t) {
  std::string out;
  for (size_t r = 0; r < t.rows.size(); ++r) {
    if (r) out += " / ";
    for (size_t c = 0; c < t.rows[r].cells.size(); ++c) {
      if (c) out += " ";
      // Prints the stored span, not the effective one, so values such as 0 or 70 appear as they
      // are kept.
      out += std::to_string(t.rows[r].cells[c].props.span);
    }
  }
  return out;
}

// Zero rows or columns are raised to one, and more than 63 columns or 32767 rows are cut to those
// limits. Column widths have a floor of 6: 300 over 63 columns would be about 4.8 each, and a NaN
// width also ends up at 6.
TEST(TableGrid, Make) {
  Table t = Table::make(0, 0, 300);
  EXPECT_EQ(t.rows.size(), 1u);
  EXPECT_EQ(t.grid, std::vector<float>{300});
  EXPECT_EQ(t.props.style, std::optional<std::string>("TableGrid"));
  const Cell& c = t.rows[0].cells[0];
  EXPECT_EQ(c.props.span, 1u);
  EXPECT_EQ(c.props.width, std::optional<float>(300));
  ASSERT_EQ(c.blocks.size(), 1u);
  EXPECT_TRUE(c.blocks[0]->para()->text.empty());

  Table wide = Table::make(1, 100, 300);
  EXPECT_EQ(wide.grid.size(), 63u);
  EXPECT_EQ(wide.grid[0], 6.0f);
  EXPECT_EQ(Table::make(40000, 1, 10).rows.size(), 32767u);
  Table nan = Table::make(1, 3, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(nan.grid, (std::vector<float>{6, 6, 6}));
}

TEST(TableGrid, InsertAndDeleteRows) {
  Table empty;
  // Without any row there is no model to copy, so nothing is inserted.
  empty.insert_row(0, 0);
  EXPECT_TRUE(empty.rows.empty());

  Table t = Table::make(1, 2, 200);
  t.rows[0].props.header = true;
  t.rows[0].props.height = 20;
  t.rows[0].props.ins = 3;
  t.rows[0].props.del = 4;
  t.rows[0].cells[0].props.vmerge = VMerge::Restart;
  t.rows[0].cells[1].props.vmerge = VMerge::Continue;
  t.rows[0].cells[0].props.span = 0;
  // Both arguments lie past the end: the position falls back to appending and the model to the
  // last row, here row 0.
  t.insert_row(9, 7);
  ASSERT_EQ(t.rows.size(), 2u);
  const Row& added = t.rows[1];
  EXPECT_FALSE(added.props.header);
  // The look comes from the model; its tracked insertion and deletion do not.
  EXPECT_EQ(added.props.height, std::optional<float>(20));
  EXPECT_FALSE(added.props.ins);
  EXPECT_FALSE(added.props.del);
  // A copied Restart is dropped so that the new row does not begin a merge of its own, while
  // Continue in the next cell is kept.
  EXPECT_EQ(added.cells[0].props.vmerge, VMerge::None);
  EXPECT_EQ(added.cells[1].props.vmerge, VMerge::Continue);
  EXPECT_EQ(added.cells[0].props.span, 0u);  // copies the stored span
  EXPECT_EQ(added.cells[1].props.width, std::optional<float>(100));

  Table full = Table::make(32767, 1, 10);
  // The table already has the maximum number of rows, so the insertion is ignored.
  full.insert_row(0, 0);
  EXPECT_EQ(full.rows.size(), 32767u);

  // Index 2 is one past the last row and is ignored. The two deletions after it show that a table
  // may lose its last row, unlike its last column.
  t.delete_row(2);
  EXPECT_EQ(t.rows.size(), 2u);
  t.delete_row(0);
  t.delete_row(0);
  EXPECT_TRUE(t.rows.empty());
}

TEST(TableGrid, InsertColumns) {
  Table t;
  t.rows.resize(2);
  t.rows[0].cells.push_back(Cell::empty());
  t.insert_col(0);
  // With no column to take a width from, the new one gets 72. The row that had no cells gains one
  // as well.
  EXPECT_EQ(t.grid, std::vector<float>{72});
  EXPECT_EQ(spans(t), "1 1 / 1");

  Table u = Table::make(2, 2, 200);
  u.grid = {100, 50};
  u.insert_col(2);
  // Inserted at the end, the new column takes the width of the last one, 50.
  EXPECT_EQ(u.grid, (std::vector<float>{100, 50, 50}));
  EXPECT_EQ(spans(u), "1 1 1 / 1 1 1");

  Table v = Table::make(2, 3, 300);
  v.merge_right(0, 0, 1);  // row 0: a cell spanning columns 0..1
  // Column 1 lies inside row 0's merged cell, so that cell grows from 2 to 3 instead of being cut
  // in two. Row 1 gets a new cell, and both rows then cover 4 columns.
  v.insert_col(1);
  EXPECT_EQ(spans(v), "3 1 / 1 1 1 1");

  Table full = Table::make(1, 63, 630);
  full.insert_col(0);
  EXPECT_EQ(full.grid.size(), 63u);
}

TEST(TableGrid, DeleteColumns) {
  Table one = Table::make(1, 1, 100);
  // The only column cannot be deleted.
  one.delete_col(0);
  EXPECT_EQ(one.grid.size(), 1u);
  Table t = Table::make(2, 3, 300);
  t.delete_col(3);
  EXPECT_EQ(t.grid.size(), 3u);
  t.merge_right(0, 0, 2);  // row 0: one cell of span 3
  t.rows[0].cells[0].props.width = 300;
  t.delete_col(1);
  EXPECT_EQ(spans(t), "2 / 1 1");
  // Only the span shrinks, from 3 to 2; the cell's stored width is not recomputed.
  EXPECT_EQ(t.rows[0].cells[0].props.width, std::optional<float>(300));

  Table lone;
  lone.grid = {50, 50};
  lone.rows.resize(2);
  lone.rows[0].cells.push_back(Cell::empty());
  lone.rows[1].cells = {Cell::empty(), Cell::empty()};
  lone.delete_col(0);
  EXPECT_EQ(lone.rows.size(), 1u);  // the row left without cells went

  // The stored span shrinks by one, also past the effective cap of 63.
  struct Case {
    uint32_t stored;
    const char* after;
  };
  // Row 1 has just the cell at column 0, so deleting column 1 leaves it alone. A stored 70 acts as
  // 63 columns but must become 69, not 62.
  for (const Case& c : {Case{70, "69 / 1"}, Case{64, "63 / 1"}, Case{2, "1 / 1"}}) {
    Table wide = Table::make(2, 2, 200);
    wide.rows[0].cells = {Cell::empty()};
    wide.rows[0].cells[0].props.span = c.stored;
    wide.rows[1].cells.resize(1);
    wide.delete_col(1);
    EXPECT_EQ(spans(wide), c.after) << c.stored;
  }
}

TEST(TableGrid, SplitCells) {
  Table t = Table::make(1, 3, 300);
  // Splitting into 0 or 1 parts changes nothing.
  t.split_cell(0, 0, 0);
  t.split_cell(0, 0, 1);
  EXPECT_EQ(spans(t), "1 1 1");

  Table within = Table::make(1, 3, 300);
  within.merge_right(0, 0, 2);
  within.rows[0].cells[0].props.width = 300;
  // Copied before the split into two, so that both splits start from the same cell of span 3.
  Table three = within;
  three.split_cell(0, 0, 3);
  EXPECT_EQ(spans(three), "1 1 1");
  within.split_cell(0, 0, 2);
  // Three columns over two parts leave one extra, which goes to the first part. The cell widths
  // are still equal, 300 / 2 = 150 each.
  EXPECT_EQ(spans(within), "2 1");
  EXPECT_EQ(within.rows[0].cells[0].props.width, std::optional<float>(150));
  EXPECT_EQ(within.rows[0].cells[1].props.width, std::optional<float>(150));

  Table grid = Table::make(2, 2, 200);
  grid.split_cell(0, 0, 2);
  // A cell over one column needs a new grid column, so 100 becomes 50 and 50. The cell below
  // widens to span 2 and keeps covering the same area.
  EXPECT_EQ(grid.grid, (std::vector<float>{50, 50, 100}));
  EXPECT_EQ(spans(grid), "1 1 1 / 2 1");
  EXPECT_EQ(grid.rows[0].cells[0].props.width, std::optional<float>(50));

  Table reuse = Table::make(1, 2, 150);
  reuse.grid = {100, 50};
  reuse.merge_right(0, 0, 1);
  reuse.split_cell(0, 0, 3);
  // Two covered columns are one short of three parts, so a single column is added and the total
  // stays 150.
  EXPECT_EQ(reuse.grid, (std::vector<float>{50, 50, 50}));
  EXPECT_EQ(spans(reuse), "1 1 1");
  for (const Cell& c : reuse.rows[0].cells) EXPECT_EQ(c.props.width, std::optional<float>(50));

  Table bad = Table::make(1, 1, 100);
  bad.grid = {-5};
  bad.split_cell(0, 0, 2);
  // A negative column width is not divided; the halves come from 72, the width insert_col gives a
  // first column.
  EXPECT_EQ(bad.grid, (std::vector<float>{36, 36}));
}

TEST(TableGrid, SplitOfACellEndingBeyondTheGridLimitKeepsTheAppendedWidths) {
  // Row: a cell over columns 0..61 and one of span 2 from column 62, which
  // would need a 64th grid column to be divided. The 63rd column appended
  // on the way stays: the row covers it.
  Table t = Table::make(1, 2, 100);
  t.grid.assign(62, 10);
  t.rows[0].cells[0].props.span = 62;
  t.rows[0].cells[1].props.span = 2;
  // Taken after the spans are set and before the split, so the appended column is the only
  // difference allowed.
  Table expected = t;
  expected.grid.push_back(72);
  t.split_cell(0, 1, 3);
  EXPECT_EQ(t.grid.size(), 63u);
  EXPECT_EQ(t, expected);
}

TEST(TableGrid, InsertedRowCopiesTheRecordedEarlierProperties) {
  Table t = Table::make(1, 1, 100);
  RowProps earlier;
  earlier.header = true;
  t.rows[0].props.header = true;
  t.rows[0].props.fmt_change = PropChange<RowProps>{3, Box<RowProps>(earlier)};
  t.rows[0].cells[0].props.fmt_change = PropChange<CellProps>{4, Box<CellProps>(CellProps{})};
  t.insert_row(1, 0);
  ASSERT_EQ(t.rows.size(), 2u);
  // The header flag is cleared on the new row itself, yet the copied record still says header was
  // true, because records are carried over unedited.
  EXPECT_FALSE(t.rows[1].props.header);
  EXPECT_EQ(t.rows[1].props.fmt_change, t.rows[0].props.fmt_change);
  EXPECT_EQ(t.rows[1].cells[0].props.fmt_change, t.rows[0].cells[0].props.fmt_change);
}

TEST(TableGrid, MergeRight) {
  Table t = Table::make(1, 3, 300);
  Table same = t;
  same.merge_right(0, 1, 1);
  // An end cell beyond the row makes the whole call do nothing; it is not cut back to the last
  // cell.
  same.merge_right(0, 1, 5);
  EXPECT_EQ(same, t);
  t.rows[0].cells[0].blocks = {text_block("A")};
  t.rows[0].cells[2].blocks = {text_block("B")};
  t.merge_right(0, 0, 2);
  ASSERT_EQ(t.rows[0].cells.size(), 1u);
  // The empty middle cell adds no blank paragraph, but its column counts, giving a span of 3.
  EXPECT_EQ(cell_text(t.rows[0].cells[0]), "A|B");
  EXPECT_EQ(t.rows[0].cells[0].props.span, 3u);

  Table e = Table::make(1, 2, 100);
  e.rows[0].cells[1].blocks = {text_block("B")};
  e.merge_right(0, 0, 1);
  // An empty first cell gives up its blank paragraph once there is text to take over.
  EXPECT_EQ(cell_text(e.rows[0].cells[0]), "B");
  Table two = Table::make(1, 2, 100);
  two.rows[0].cells[0].props.span = 0;
  two.merge_right(0, 0, 1);
  EXPECT_EQ(cell_text(two.rows[0].cells[0]), "");
  // A stored span of 0 counts as 1, so the sum is 2.
  EXPECT_EQ(two.rows[0].cells[0].props.span, 2u);
}

TEST(TableGrid, MergeRectangle) {
  auto make = [](bool top_empty) {
    Table t = Table::make(2, 2, 200);
    if (!top_empty) {
      t.rows[0].cells[0].blocks = {text_block("A")};
      t.rows[0].cells[1].blocks = {text_block("B")};
    }
    t.rows[1].cells[0].blocks = {text_block("C")};
    t.rows[1].cells[1].blocks = {text_block("D")};
    return t;
  };
  Table t = make(false);
  // The arguments are first row, last row, first column, last column. Text is gathered row by row
  // into the top left cell, and the lower cell is left empty as a continuation.
  t.merge(0, 1, 0, 1);
  EXPECT_EQ(spans(t), "2 / 2");
  EXPECT_EQ(t.rows[0].cells[0].props.vmerge, VMerge::Restart);
  EXPECT_EQ(t.rows[1].cells[0].props.vmerge, VMerge::Continue);
  EXPECT_EQ(cell_text(t.rows[0].cells[0]), "A|B|C|D");
  EXPECT_EQ(cell_text(t.rows[1].cells[0]), "");

  Table e = make(true);
  e.merge(0, 1, 0, 1);
  // Unlike merge_right, joining the rows keeps the blank paragraph of an empty top row, hence the
  // leading separator.
  EXPECT_EQ(cell_text(e.rows[0].cells[0]), "|C|D");

  Table row = make(false);
  row.rows[0].cells[0].props.vmerge = VMerge::Restart;
  row.merge(0, 0, 0, 1);
  // A rectangle one row high has no vertical merge, so an old Restart mark is removed.
  EXPECT_EQ(row.rows[0].cells[0].props.vmerge, VMerge::None);
}

TEST(TableGrid, Queries) {
  Table t = Table::make(2, 3, 300);
  EXPECT_EQ(t.cell_at_grid(0, 3), std::nullopt);
  EXPECT_EQ(t.cell_at_grid(0, 2), std::optional<size_t>(2));
  EXPECT_EQ(t.cell_at_grid(5, 0), std::nullopt);
  // A cell index past the end gives the columns the row covers, 3; a row past the end gives 0.
  EXPECT_EQ(t.grid_col(0, 10), 3u);
  EXPECT_EQ(t.grid_col(9, 1), 0u);
  t.rows[1].cells[0].props.span = 200;  // counts as 63
  // The widest row decides, 63 + 1 + 1 = 65, even though the grid has 3 columns. A table without
  // rows falls back to its grid.
  EXPECT_EQ(t.cols(), 65u);
  Table none;
  none.grid = {1, 2};
  EXPECT_EQ(none.cols(), 2u);
}

TEST(TableGrid, CopiesShareCellBlocks) {
  Table t = Table::make(1, 1, 100);
  Table copy = t;
  EXPECT_TRUE(Arc<Block>::ptr_eq(t.rows[0].cells[0].blocks[0], copy.rows[0].cells[0].blocks[0]));
  // make_mut separates a shared block before the write, so the original table keeps its empty
  // paragraph.
  copy.rows[0].cells[0].blocks[0].make_mut().para()->text = "x";
  EXPECT_TRUE(t.rows[0].cells[0].blocks[0]->para()->text.empty());
}

}  // namespace
}  // namespace brivel::doc
