// The table commands through Session::run with the whole command table:
// the selected cells, selecting and placing the caret, rows, columns and
// cells inserted and deleted, merging and splitting, formulas and sorting,
// and the undo of every one.

#include "base/try.h"
#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/table/table.h"
#include "json/codec.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using namespace cmd_test;
using Rows = std::vector<std::vector<std::string>>;

// The longest row sets the number of grid columns, each 72 wide, and shorter rows simply have
// fewer cells. {{"a", "b"}, {"c"}} gives a grid of two columns, 144 wide in all, with a second row
// of one cell. Tests use such uneven rows to check commands where a column has no cell.
doc::Table make_table(const Rows& texts) {
  size_t cols = 0;
  for (const auto& row : texts) cols = std::max(cols, row.size());
  doc::Table t = doc::Table::make(static_cast<uint32_t>(texts.size()), static_cast<uint32_t>(cols), 72.0f * cols);
  for (size_t r = 0; r < texts.size(); ++r) {
    // This can only cut cells off, since the table was made with the longest row's count.
    t.rows[r].cells.resize(texts[r].size());
    for (size_t c = 0; c < texts[r].size(); ++c) {
      t.rows[r].cells[c].blocks[0] = Arc<doc::Block>(doc::Block(doc::Paragraph::with_text(texts[r][c], {})));
    }
  }
  return t;
}

// "before", the table at block 1, "after".
Session table_session(const Rows& texts) {
  Session s = real_session({"before", "after"});
  // Going in at block 1 pushes "after" to block 2, which the paths in the tests below rely on.
  MUST(s.doc.insert_block(doc::StoryRef::body(), doc::Path::top(1), doc::Block(make_table(texts))));
  return s;
}

// The path reads: body block 1, row, cell, then the cell's first block. It fits only tables built
// by table_session, and cells that begin with a paragraph.
doc::Pos cell_pos(uint32_t r, uint32_t c, uint64_t off = 0) {
  return doc::Pos{doc::StoryRef::body(), doc::Path{1, r, c, 0}, off};
}
void put(Session& s, uint32_t r, uint32_t c) { s.sel = Selection::caret(cell_pos(r, c)); }
// The first pair is the anchor and the second the focus. They are not put in order, so a test can
// select backwards by naming the lower cell first.
void span_sel(Session& s, uint32_t r0, uint32_t c0, uint32_t r1, uint32_t c1) {
  s.sel = Selection{cell_pos(r0, c0), cell_pos(r1, c1)};
}

// A missing table fails the expectation and gives an empty one, so there is still something to
// return. Otherwise the reference points into the session's document, so fetch it again after a
// command that may replace the table.
const doc::Table& table_at(const Session& s, uint32_t block = 1) {
  const doc::Table* t = s.doc.table(doc::StoryRef::body(), doc::Path::top(block));
  EXPECT_NE(t, nullptr);
  static const doc::Table none;
  return t ? *t : none;
}

// Each row's cell texts joined with "|", rows with "/".
std::string texts(const doc::Table& t) {
  // Empty cells add nothing but their separators, so the slashes and bars show the shape: "//" is
  // three rows of one empty cell. A cell with several paragraphs shows them joined by "+", as in
  // "a+c".
  std::string out;
  for (size_t r = 0; r < t.rows.size(); ++r) {
    if (r) out += "/";
    for (size_t c = 0; c < t.rows[r].cells.size(); ++c) {
      if (c) out += "|";
      std::string text = cmd::table::cell_text(t.rows[r].cells[c]);
      for (char& ch : text) if (ch == '\n') ch = '+';
      out += text;
    }
  }
  return out;
}

// Gives the focus alone, as path and byte offset: "1/4/0/0@0" is the start of row 4's first cell
// in the table at block 1.
std::string caret_of(const Session& s) {
  return s.sel.focus.path.to_string() + "@" + std::to_string(s.sel.focus.off);
}

// The letter is picked by the enum's number, so this depends on the order none, restart, continue:
// 0 is 'n', 1 is 'r' and 2 is 'c'. Tests string the letters of a column together to show a merge
// as, say, "rccn".
char vm(const doc::Cell& c) { return "nrc"[static_cast<int>(c.props.vmerge)]; }

TEST(TableCommands, RegisteredInTheirOrderAndOnlyInATable) {
  const Registry registry = cmd::registry();
  std::vector<std::string> ids;
  // Each id is also looked up in the full registry, so a command that is listed here but not
  // registered fails by name.
  for (const CommandSpec& spec : cmd::table::specs()) {
    ids.emplace_back(spec.id);
    EXPECT_NE(registry.get(spec.id), nullptr) << spec.id;
  }
  const std::vector<std::string> want = {
      "table.insertRowAbove", "table.insertRowBelow", "table.insertColumnLeft", "table.insertColumnRight",
      "table.deleteRow", "table.deleteColumn", "table.deleteTable", "table.deleteCells", "table.merge", "table.split",
      "table.splitTable", "table.style", "table.look", "table.shading", "table.borders", "table.cellAlign",
      "table.textDirection", "table.autofit", "table.distributeColumns", "table.distributeRows", "table.columnWidth",
      "table.rowHeight", "table.repeatHeader", "table.altText", "table.sort", "table.toText", "table.formula",
      "table.selectTable", "table.selectRow", "table.selectCell", "table.rtl", "table.properties", "table.fromText",
      "table.quick"};
  EXPECT_EQ(ids, want);
  Session s = table_session({{"a"}});
  // Block 0 is the paragraph "before", outside the table.
  select(s, 0, 0, 0, 0);
  for (const std::string& id : want) {
    // Converting text and quick tables work anywhere.
    if (id == "table.fromText" || id == "table.quick") continue;
    EXPECT_EQ(outcome(s, id), "not available: " + id + ": the cursor isn't in a table");
    // A refused command must not leave a step behind for undo to run into.
    EXPECT_EQ(s.undo_stack.size(), 0u);
  }
}

TEST(TableCommands, SelectedCells) {
  using Cells = std::vector<cmd::table::CellRef>;
  Session s = table_session({{"a", "b"}, {"c", "d"}, {"e", "f"}});
  // The body already holds "before", the first table and "after", so this second table becomes
  // block 3.
  MUST(s.doc.insert_block(doc::StoryRef::body(), doc::Path::top(3), doc::Block(make_table({{"x", "y"}, {"z", "w"}}))));
  // The anchor is in the last row and the focus in the first. The two ends are only corners: rows
  // 0 to 2 and columns 0 to 1 come back in reading order, whichever end came first.
  span_sel(s, 2, 0, 0, 1);
  EXPECT_EQ(cmd::table::selected_cells(s), (Cells{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}));
  // Across two tables: the later end's cell alone.
  s.sel = Selection{cell_pos(2, 1), doc::Pos{doc::StoryRef::body(), doc::Path{3, 1, 0, 0}, 0}};
  EXPECT_EQ(cmd::table::selected_cells(s), (Cells{{1, 0}}));
  // From outside a table: none.
  s.sel = Selection{doc::Pos::body(0, 0), cell_pos(1, 1)};
  EXPECT_TRUE(cmd::table::selected_cells(s).empty());
}

TEST(TableCommands, SelectCellsAndFixCaret) {
  Session s = table_session({{"a", "bb"}, {"c", "d"}});
  // Row 0's last cell ends with a nested table: the focus goes to the end of
  // its last paragraph.
  {
    doc::Table& outer = *MUST(s.doc.table_mut(doc::StoryRef::body(), doc::Path::top(1)));
    // The cell now holds "bb" as its block 0 and the nested table as its block 1.
    outer.rows[0].cells[1].blocks.push_back(Arc<doc::Block>(doc::Block(make_table({{"n1", "n22"}}))));
  }
  put(s, 0, 0);
  // A row without a cell selects the whole row, from the start of its first cell to the end of its
  // last.
  cmd::table::select_cells(s, doc::Path::top(1), {0, std::nullopt});
  EXPECT_EQ(s.sel.anchor.path.to_string() + "@" + std::to_string(s.sel.anchor.off), "1/0/0/0@0");
  // Read in two halves: block 1, row 0, cell 1, block 1 leads to the nested table, and row 0, cell
  // 1, block 0 to its last paragraph. Offset 3 is the end of "n22".
  EXPECT_EQ(caret_of(s), "1/0/1/1/0/1/0@3");
  // With neither row nor cell given the whole table is selected, so the focus lands after "d".
  cmd::table::select_cells(s, doc::Path::top(1), {});
  EXPECT_EQ(caret_of(s), "1/1/1/0@1");
  // Cell 7 doesn't exist in row 1, so the row's last cell, 1, is taken.
  cmd::table::select_cells(s, doc::Path::top(1), {1, 7});
  EXPECT_EQ(caret_of(s), "1/1/1/0@1");
  // No table at the path: the selection stays.
  const Selection before = s.sel;
  cmd::table::select_cells(s, doc::Path::top(0), {});
  EXPECT_EQ(s.sel, before);

  // Row and cell are both brought back into range, 9 and 9 to 1 and 1, and the caret goes to the
  // cell's start. This is what a caret needs after rows or cells under it have gone.
  cmd::table::fix_caret(s, doc::Path::top(1), 9, 9);
  EXPECT_EQ(caret_of(s), "1/1/1/0@0");
  cmd::table::fix_caret(s, doc::Path::top(2), 0, 0);  // "after" stands there
  EXPECT_EQ(caret_of(s), "2@0");
  // The nested table's text is left out, although the cell still holds it.
  EXPECT_EQ(cmd::table::cell_text(table_at(s).rows[0].cells[1]), "bb");
}

TEST(TableCommands, CellTextSkipsNestedTables) {
  // An empty cell already has one paragraph, so that block is replaced and the others are added
  // after it. The nested table between "a" and "b" must leave neither text nor an extra line
  // break.
  doc::Cell cell = doc::Cell::empty();
  cell.blocks[0] = Arc<doc::Block>(doc::Block(doc::Paragraph::with_text("a", {})));
  cell.blocks.push_back(Arc<doc::Block>(doc::Block(make_table({{"zz"}}))));
  cell.blocks.push_back(Arc<doc::Block>(doc::Block(doc::Paragraph::with_text("b", {}))));
  EXPECT_EQ(cmd::table::cell_text(cell), "a\nb");
}

TEST(TableCommands, SyncCellWidths) {
  doc::Table t = make_table({{"a", "b"}, {"c"}});
  // Column 2 has no width. The first cell spans columns 0 and 1 and gets 10 + 20 = 30. The cell in
  // row 1 claims five columns, but only three exist, so it gets 10 + 20 + 0 = 30.
  t.grid = {10, 20, 0};
  t.rows[0].cells[0].props.span = 2;
  t.rows[0].cells[1].props.width = 5;   // covers only the zero column: kept
  t.rows[1].cells[0].props.span = 5;    // cut off at the grid's end
  cmd::table::sync_cell_widths(t);
  EXPECT_EQ(t.rows[0].cells[0].props.width, 30.0f);
  EXPECT_EQ(t.rows[0].cells[1].props.width, 5.0f);
  EXPECT_EQ(t.rows[1].cells[0].props.width, 30.0f);
}

TEST(TableCommands, InsertRows) {
  Session s = table_session({{"0"}, {"1"}, {"2"}, {"3"}});
  // Three rows are selected, so three are inserted, all below the lowest of them. Rows 4 to 6 are
  // new and empty, and the caret goes to the first.
  span_sel(s, 1, 0, 3, 0);
  ASSERT_TRUE(s.run("table.insertRowBelow", params("{}")));
  EXPECT_EQ(texts(table_at(s)), "0/1/2/3///");
  EXPECT_EQ(caret_of(s), "1/4/0/0@0");

  // A "restart" becomes "none" in the new row; a "continue" stays.
  Session m = table_session({{"a", "b"}, {"c", "d"}});
  {
    // Column 0 is one merged cell over both rows, with its marks set by hand.
    doc::Table& t = *MUST(m.doc.table_mut(doc::StoryRef::body(), doc::Path::top(1)));
    t.rows[0].cells[0].props.vmerge = doc::VMerge::Restart;
    t.rows[1].cells[0].props.vmerge = doc::VMerge::Continue;
  }
  put(m, 0, 1);
  ASSERT_TRUE(m.run("table.insertRowAbove", params("{}")));
  // The caret keeps its column: it was in cell 1 and goes to cell 1 of the new row.
  EXPECT_EQ(caret_of(m), "1/0/1/0@0");
  // The first insertion moved the old rows down by one, so row 2 is the merge's lower half.
  put(m, 2, 0);
  ASSERT_TRUE(m.run("table.insertRowBelow", params("{}")));
  std::string marks;
  for (const doc::Row& row : table_at(m).rows) marks += vm(row.cells[0]);
  // From the top: the row put in above, whose copied restart was cleared so it doesn't start a
  // merge of its own; the old top; the old lower cell; and the row put in below, whose continue
  // makes the merge one row longer.
  EXPECT_EQ(marks, "nrcc");

  // At the row limit nothing goes in and the command succeeds.
  Session full = table_session({{"x"}});
  {
    doc::Table& t = *MUST(full.doc.table_mut(doc::StoryRef::body(), doc::Path::top(1)));
    // The table is filled up to the limit with copies of its only row.
    t.rows.resize(doc::MAX_TABLE_ROWS, t.rows[0]);
  }
  put(full, 0, 0);
  EXPECT_TRUE(full.run("table.insertRowBelow", params("{}")));
  EXPECT_EQ(table_at(full).rows.size(), doc::MAX_TABLE_ROWS);
}

TEST(TableCommands, InsertColumns) {
  Session s = table_session({{"a", "b"}, {"c", "d", "e"}});
  {
    doc::Table& t = *MUST(s.doc.table_mut(doc::StoryRef::body(), doc::Path::top(1)));
    // In row 0 the cell "a" covers grid columns 0 and 1, and "b" stands in column 2. Cell numbers
    // and grid columns therefore differ between the two rows, which the insertion has to allow
    // for.
    t.grid = {100, 50, 50};
    t.rows[0].cells[0].props.span = 2;
  }
  put(s, 0, 0);
  ASSERT_TRUE(s.run("table.insertColumnRight", params("{}")));
  const doc::Table& t = table_at(s);
  // The new column goes in where "a" ends, at grid column 2. That is after cell 0 in row 0 but
  // after cell 1 in row 1.
  EXPECT_EQ(texts(t), "a||b/c|d||e");
  EXPECT_EQ(t.rows[0].cells[0].props.span, 2u);
  float total = 0;
  for (float w : t.grid) total += w;
  // The table keeps its width. With the new column of 50 the grid adds up to 250, so each width is
  // scaled by 200 / 250 = 0.8 and becomes 80, 40, 40 and 40.
  EXPECT_NEAR(total, 200.0f, 1e-3);
  EXPECT_EQ(t.grid.size(), 4u);
  EXPECT_NEAR(t.grid[2], 50.0f * 0.8f, 1e-4);  // the new column, scaled with the rest
  EXPECT_EQ(caret_of(s), "1/0/1/0@0");

  put(s, 1, 0);
  ASSERT_TRUE(s.run("table.insertColumnLeft", params("{}")));
  // At the left edge both rows get their new cell first, and the caret goes to the one in its own
  // row.
  EXPECT_EQ(texts(table_at(s)), "|a||b/|c|d||e");
  EXPECT_EQ(caret_of(s), "1/1/0/0@0");

  Session wide = table_session({{"x"}});
  {
    doc::Table& w = *MUST(wide.doc.table_mut(doc::StoryRef::body(), doc::Path::top(1)));
    // Replaces the table with one that already has as many grid columns as allowed. The command
    // then succeeds without changing the table, as the row limit does.
    w = doc::Table::make(1, doc::MAX_GRID_COLS, 630);
  }
  const std::string before = json::to_compact(table_at(wide));
  put(wide, 0, 5);
  ASSERT_TRUE(wide.run("table.insertColumnLeft", params("{}")));
  EXPECT_EQ(json::to_compact(table_at(wide)), before);
}

TEST(TableCommands, DeleteRowsColumnsCellsAndTables) {
  {  // every row selected: the table goes, the caret to the paragraph after it
    Session s = table_session({{"a"}, {"b"}});
    // Removing all the rows would leave a table with none, so the table itself goes. "after" moves
    // up to block 1 and takes the caret.
    span_sel(s, 0, 0, 1, 0);
    ASSERT_TRUE(s.run("table.deleteRow", params("{}")));
    EXPECT_EQ(s.doc.body.size(), 2u);
    EXPECT_EQ(caret_of(s), "1@0");
  }
  {  // the last row: the caret in the new last row
    Session s = table_session({{"a"}, {"b"}, {"c"}});
    // Row 2 no longer exists afterwards, so the caret is brought back to row 1.
    put(s, 2, 0);
    ASSERT_TRUE(s.run("table.deleteRow", params("{}")));
    EXPECT_EQ(texts(table_at(s)), "a/b");
    EXPECT_EQ(caret_of(s), "1/1/0/0@0");
  }
  {  // a one-column table
    Session s = table_session({{"a"}, {"b"}});
    // Deleting the only column takes the table with it, as deleting all its rows does.
    put(s, 1, 0);
    ASSERT_TRUE(s.run("table.deleteColumn", params("{}")));
    EXPECT_EQ(s.doc.body.size(), 2u);
  }
  {  // a cell spanning two columns takes both
    Session s = table_session({{"a", "b", "c"}, {"d", "e"}});
    // "e" covers grid columns 1 and 2, so both go: row 0 loses "b" and "c", and one grid column is
    // left.
    MUST(s.doc.table_mut(doc::StoryRef::body(), doc::Path::top(1)))->rows[1].cells[1].props.span = 2;
    put(s, 1, 1);
    ASSERT_TRUE(s.run("table.deleteColumn", params("{}")));
    EXPECT_EQ(texts(table_at(s)), "a/d");
    EXPECT_EQ(table_at(s).grid.size(), 1u);
    EXPECT_EQ(caret_of(s), "1/1/0/0@0");
  }
  {  // a row's only cell stays; another row loses the caret's cell
    Session s = table_session({{"a"}, {"b", "c"}});
    // The command succeeds here but changes nothing, since the row would be left without a cell.
    put(s, 0, 0);
    ASSERT_TRUE(s.run("table.deleteCells", params("{}")));
    put(s, 1, 1);
    ASSERT_TRUE(s.run("table.deleteCells", params("{}")));
    EXPECT_EQ(texts(table_at(s)), "a/b");
    // Cell 1 is gone, so the caret falls back to the row's remaining cell.
    EXPECT_EQ(caret_of(s), "1/1/0/0@0");
  }
  {  // a table alone in a cell leaves an empty paragraph there
    Session s = table_session({{"a"}});
    doc::Table& t = *MUST(s.doc.table_mut(doc::StoryRef::body(), doc::Path::top(1)));
    // The nested table takes the place of the cell's only paragraph, so deleting it would leave
    // the cell without any block.
    t.rows[0].cells[0].blocks[0] = Arc<doc::Block>(doc::Block(make_table({{"in"}})));
    // The path passes through both tables: block, row, cell, then block, row, cell and paragraph
    // again. The command has to remove the inner table, the one nearest the caret, and leave the
    // outer one.
    s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 0, 0, 0, 0, 0}, 0});
    ASSERT_TRUE(s.run("table.deleteTable", params("{}")));
    EXPECT_EQ(texts(table_at(s)), "");
    EXPECT_EQ(caret_of(s), "1/0/0/0@0");
  }
}

TEST(TableCommands, MergeCells) {
  {
    Session s = table_session({{"a", "", "c"}, {"d", "e", "f"}});
    span_sel(s, 0, 0, 0, 2);
    ASSERT_TRUE(s.run("table.merge", params("{}")));
    const doc::Table& t = table_at(s);
    // The empty middle cell adds no paragraph of its own: the text is "a+c", not "a++c".
    EXPECT_EQ(texts(t), "a+c/d|e|f");
    EXPECT_EQ(t.rows[0].cells[0].props.span, 3u);
    // A merge along one row is held by the span alone and needs no vertical mark.
    EXPECT_EQ(vm(t.rows[0].cells[0]), 'n');
  }
  {
    Session s = table_session({{"", "x"}, {"", ""}});
    span_sel(s, 0, 0, 0, 1);
    ASSERT_TRUE(s.run("table.merge", params("{}")));
    // The first cell's empty paragraph gives way to "x" and doesn't stay as a blank line above it.
    EXPECT_EQ(table_at(s).rows[0].cells[0].blocks.size(), 1u);
    EXPECT_EQ(texts(table_at(s)), "x/|");
    span_sel(s, 1, 0, 1, 1);
    ASSERT_TRUE(s.run("table.merge", params("{}")));
    // When both cells are empty one paragraph must still be left, as a cell can't do without one.
    EXPECT_EQ(table_at(s).rows[1].cells[0].blocks.size(), 1u);
  }
  {
    Session s = table_session({{"top", "b"}, {"low", "d"}});
    // Selected from the bottom up. The text must still be joined from the top down, and the caret
    // goes to the top cell.
    span_sel(s, 1, 0, 0, 0);
    ASSERT_TRUE(s.run("table.merge", params("{}")));
    const doc::Table& t = table_at(s);
    // The lower cell stays in its row, emptied and marked as a continuation; only its text moves
    // up.
    EXPECT_EQ(texts(t), "top+low|b/|d");
    EXPECT_EQ((std::string{vm(t.rows[0].cells[0]), vm(t.rows[1].cells[0])}), "rc");
    EXPECT_EQ(caret_of(s), "1/0/0/0@0");
  }
  Session s = table_session({{"a"}});
  put(s, 0, 0);
  EXPECT_EQ(outcome(s, "table.merge"), "select two or more cells to merge");
}

// A merge whose top row goes leaves no "continue" without a top.
TEST(TableCommands, MergesAreRepairedAfterStructuralChanges) {
  // Builds a fresh session with rows 0 to 2 of column 0 merged and row 3 left out, so its marks
  // read "rccn".
  auto three = [] {
    Session s = table_session({{"a", "b"}, {"c", "d"}, {"e", "f"}, {"g", "h"}});
    span_sel(s, 0, 0, 2, 0);
    MUST(s.run("table.merge", params("{}")));
    return s;
  };
  auto marks = [](const Session& s) {
    std::string out;
    for (const doc::Row& row : table_at(s).rows) out += vm(row.cells[0]);
    return out;
  };
  Session s = three();
  EXPECT_EQ(marks(s), "rccn");
  // The caret is in column 1, so the merge in column 0 is affected only because its row goes. Its
  // top is lost, and the next row has to take over as the restart.
  put(s, 0, 1);
  ASSERT_TRUE(s.run("table.deleteRow", params("{}")));
  EXPECT_EQ(marks(s), "rcn");
  // Row 1 is now the merge's last continuation.
  put(s, 1, 1);
  ASSERT_TRUE(s.run("table.deleteRow", params("{}")));
  // A "restart" left alone is a plain cell to readers: it stays.
  EXPECT_EQ(marks(s), "rn");

  Session split = three();
  put(split, 1, 1);
  ASSERT_TRUE(split.run("table.splitTable", params("{}")));
  // The split falls inside the merge. The upper table keeps the old top alone, and in the lower
  // one the first continuation becomes a restart.
  EXPECT_EQ(marks(split), "r");
  std::string lower;
  // The upper table stays at block 1 and a paragraph is put in at block 2, so the lower table is
  // block 3.
  for (const doc::Row& row : table_at(split, 3).rows) lower += vm(row.cells[0]);
  EXPECT_EQ(lower, "rcn");
}

TEST(TableCommands, SplitCellColumns) {
  // Without a usable count, whether missing, negative or not a number, the cell is split in two. A
  // fraction is cut off, 3.7 to 3; zero counts as 1, which leaves the cell whole; and 100 ends at
  // 63 cells.
  const std::vector<std::pair<std::string, size_t>> cases = {
      {"{}", 2},           {R"~({"columns":3.7})~", 3}, {R"~({"columns":-2})~", 2}, {R"~({"columns":"x"})~", 2},
      {R"~({"columns":1})~", 1}, {R"~({"columns":0})~", 1}, {R"~({"columns":100})~", 63},
  };
  for (const auto& [p, cells] : cases) {
    Session s = table_session({{"keep"}});
    // The one-column grid is widened to 630 before it is divided, so the largest split still
    // leaves 10 for each of its 63 columns.
    MUST(s.doc.table_mut(doc::StoryRef::body(), doc::Path::top(1)))->grid = {630};
    put(s, 0, 0);
    ASSERT_TRUE(s.run("table.split", params(p))) << p;
    EXPECT_EQ(table_at(s).rows[0].cells.size(), cells) << p;
    // The text stays in the first of the new cells.
    EXPECT_EQ(cmd::table::cell_text(table_at(s).rows[0].cells[0]), "keep") << p;
    EXPECT_EQ(caret_of(s), "1/0/0/0@0") << p;
  }
  // "columns" is read before the caret is tested, and never fails.
  Session s = table_session({{"a"}});
  select(s, 0, 0, 0, 0);
  EXPECT_EQ(outcome(s, "table.split", R"~({"columns":"x"})~"), "not available: table.split: the cursor isn't in a table");
}

TEST(TableCommands, SplitTable) {
  Session s = table_session({{"0"}, {"1"}, {"2"}, {"3"}, {"4"}});
  // A style other than the default, so that comparing the two tables' properties below shows they
  // were copied and not just made alike.
  MUST(s.doc.table_mut(doc::StoryRef::body(), doc::Path::top(1)))->props.style = "Custom";
  put(s, 0, 0);
  // There is no row above the caret to form the upper table.
  EXPECT_EQ(outcome(s, "table.splitTable"), "can't split at the first row");
  put(s, 2, 0);
  // The caret's row becomes the first row of the lower table: rows 0 and 1 stay, 2 to 4 move.
  ASSERT_TRUE(s.run("table.splitTable", params("{}")));
  EXPECT_EQ(texts(table_at(s, 1)), "0/1");
  EXPECT_EQ(texts(table_at(s, 3)), "2/3/4");
  EXPECT_EQ(table_at(s, 3).props, table_at(s, 1).props);
  EXPECT_EQ(table_at(s, 3).grid, table_at(s, 1).grid);
  // An empty paragraph keeps the two tables apart and takes the caret.
  EXPECT_EQ(s.doc.body[2]->para()->text, "");
  EXPECT_EQ(caret_of(s), "2@0");
}

TEST(TableCommands, Formulas) {
  struct Case {
    Rows rows;
    uint32_t r, c;
    // The expected field instruction can differ from the formula given: names and cell references
    // are stored in capitals, so "=average(left)" becomes "=AVERAGE(LEFT)".
    std::string params, result, instr;
  };
  // Whole results are written plainly and others with two decimals: (1 + 2) / 2 is "1.50", while
  // 1e15 is too large for the plain form. Without a formula the column above is summed. Over no
  // numbers the functions give 0, but PRODUCT gives 1. In arithmetic a text cell or one outside
  // the table counts as 0. Powers group from the right, so 2^3^2 is 2^9 = 512. AVERAGE(B2:A1,A1+1)
  // takes 1, 2, 3, 4 and 2, which is 12 / 5 = 2.40.
  const std::vector<Case> cases = {
      {{{"1"}, {"2"}, {"3"}, {""}}, 3, 0, "{}", "6", "=SUM(ABOVE)"},
      {{{"1", "2", ""}}, 0, 2, R"~({"formula":"=average(left)"})~", "1.50", "=AVERAGE(LEFT)"},
      {{{"$1,000"}, {"2,000.5"}, {""}}, 2, 0, "{}", "3000.50", "=SUM(ABOVE)"},
      {{{"a"}, {"1"}, {""}, {""}}, 3, 0, R"~({"formula":"=COUNT(ABOVE)"})~", "1", "=COUNT(ABOVE)"},
      {{{""}}, 0, 0, R"~({"formula":"=MAX(ABOVE)"})~", "0", "=MAX(ABOVE)"},
      {{{""}}, 0, 0, R"~({"formula":"=MIN(ABOVE)"})~", "0", "=MIN(ABOVE)"},
      {{{"x"}, {""}}, 1, 0, R"~({"formula":"=AVERAGE(ABOVE)"})~", "0", "=AVERAGE(ABOVE)"},
      {{{"x"}, {""}}, 1, 0, R"~({"formula":"=PRODUCT(ABOVE)"})~", "1", "=PRODUCT(ABOVE)"},
      {{{"4"}, {"5"}, {""}}, 2, 0, R"~({"formula":""})~", "9", ""},
      {{{"2", "7"}, {"3", "4"}}, 1, 1, R"~({"formula":"=SUM(ABOVE,LEFT)"})~", "3", "=SUM(ABOVE,LEFT)"},
      {{{"1", "5"}, {"9"}, {"2", ""}}, 2, 1, "{}", "5", "=SUM(ABOVE)"},
      // Words the number reader would take are text; "-3", "+2", "1e2" are numbers.
      {{{"inf"}, {"Nan"}, {"infinity"}, {"-3"}, {"+2"}, {"1e2"}, {""}}, 6, 0, "{}", "99", "=SUM(ABOVE)"},
      {{{"7"}, {"-9"}, {""}}, 2, 0, R"~({"formula":"=MIN(ABOVE)"})~", "-9", "=MIN(ABOVE)"},
      {{{"1e15"}, {""}}, 1, 0, "{}", "1000000000000000.00", "=SUM(ABOVE)"},
      {{{"1e308"}, {"1e308"}, {""}}, 2, 0, "{}", "inf", "=SUM(ABOVE)"},
      {{{"2"}, {""}}, 1, 0, R"~({"formula":"AVERAGE(ABOVE)"})~", "2", "AVERAGE(ABOVE)"},
      // The formula language: arithmetic, cell references, lists.
      {{{""}}, 0, 0, R"~({"formula":"=1+2"})~", "3", "=1+2"},
      {{{""}}, 0, 0, R"~({"formula":"=10/4"})~", "2.50", "=10/4"},
      {{{""}}, 0, 0, R"~({"formula":"= 2 ^ 3 * 2 - -1"})~", "17", "= 2 ^ 3 * 2 - -1"},
      {{{""}}, 0, 0, R"~({"formula":"=-(1+2)*3"})~", "-9", "=-(1+2)*3"},
      {{{""}}, 0, 0, R"~({"formula":"=2^3^2"})~", "512", "=2^3^2"},
      {{{""}}, 0, 0, R"~({"formula":"=max(1,5)"})~", "5", "=MAX(1,5)"},
      {{{""}}, 0, 0, R"~({"formula":"=SUM(1,2*3,(4))"})~", "11", "=SUM(1,2*3,(4))"},
      {{{""}}, 0, 0, R"~({"formula":"=1.5E2+.5"})~", "150.50", "=1.5E2+.5"},
      {{{"2", "7"}, {"", ""}}, 1, 0, R"~({"formula":"=a1+B1"})~", "9", "=A1+B1"},
      {{{"2", "x"}, {"", ""}}, 1, 0, R"~({"formula":"=A1*B1+A9"})~", "0", "=A1*B1+A9"},
      {{{"2", "7", ""}}, 0, 2, R"~({"formula":"=SUM(LEFT)/2"})~", "4.50", "=SUM(LEFT)/2"},
      {{{"1", "2"}, {"3", "4"}, {"", ""}}, 2, 1, R"~({"formula":"=SUM(A1:B2)"})~", "10", "=SUM(A1:B2)"},
      {{{"1", "2"}, {"3", "4"}, {"", ""}}, 2, 1, R"~({"formula":"=AVERAGE(B2:A1,A1+1)"})~", "2.40",
       "=AVERAGE(B2:A1,A1+1)"},
      {{{"", "5", "6"}, {"3"}, {"4"}}, 0, 0, R"~({"formula":"=SUM(BELOW)+SUM(RIGHT)"})~", "18",
       "=SUM(BELOW)+SUM(RIGHT)"},
      {{{"1"}, {"x"}, {"3"}, {""}}, 3, 0, R"~({"formula":"=COUNT(A1:A3)"})~", "2", "=COUNT(A1:A3)"},
      {{{"2"}, {""}}, 1, 0, R"~({"formula":"=PRODUCT(ABOVE,3)"})~", "6", "=PRODUCT(ABOVE,3)"},
  };
  for (const Case& c : cases) {
    Session s = table_session(c.rows);
    put(s, c.r, c.c);
    EXPECT_EQ(outcome(s, "table.formula", c.params), "{\"result\":\"" + c.result + "\"}") << c.params;
    const doc::Paragraph* p = s.doc.para_at(cell_pos(c.r, c.c));
    // The result goes in as a single field object and not as plain text.
    ASSERT_TRUE(p && p->objects.size() == 1);
    const auto* field = std::get_if<doc::InlineObject::Field>(&p->objects[0].value);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->instr, c.instr);
    EXPECT_EQ(field->result, c.result);
    // The offset is 3 for "6" and for "3000.50" alike: it counts the field's place in the text,
    // not the length of its result.
    EXPECT_EQ(caret_of(s), (doc::Path{1, c.r, c.c, 0}.to_string() + "@3"));
  }
}

// A formula that does not read, or divides by zero, is refused with the
// reason and inserts nothing.
TEST(TableCommands, FormulasThatDoNotReadAreRefused) {
  // Characters are counted from 1 with the "=" included, so the name in "=FOO" begins at 2. A
  // formula that stops too early is reported one past its end: "=1+" has three characters and
  // gives 4. Division by zero is found while calculating and has no position.
  const std::pair<const char*, const char*> cases[] = {
      {"=FOO(", "unknown function `FOO` at character 2"},
      {"=FOO", "unknown name `FOO` at character 2"},
      {"=1+", "the formula ends too soon at character 4"},
      {"=(1+2", "`)` is missing at character 6"},
      {"=SUM(ABOVE", "`)` is missing at character 11"},
      {"=SUM(ABOVE LEFT)", "unexpected `L` at character 12"},
      {"=1 2", "unexpected `2` at character 4"},
      {"=A0+1", "`A0` names no cell at character 2"},
      {"=ABOVE", "ABOVE stands only in a function's list at character 2"},
      {"=A1:B2", "a range stands only in a function's list at character 4"},
      {"=", "the formula is empty at character 2"},
      {"=1/(2-2)", "the formula divides by zero"},
      {"=SUM(1;2)", "unexpected `;` at character 7"},
  };
  for (const auto& [formula, why] : cases) {
    Session s = table_session({{"1"}, {""}});
    put(s, 1, 0);
    const std::string before = json::to_value(s.doc.body).to_compact();
    // The parameters are built as a JSON object rather than pasted together, so a formula needs no
    // escaping here.
    EXPECT_EQ(outcome(s, "table.formula", json::Value::object({{"formula", json::Value(formula)}}).to_compact()),
              fmt::format("bad parameters: formula `{}`: {}", formula, why));
    EXPECT_EQ(json::to_value(s.doc.body).to_compact(), before) << formula;
  }
}

TEST(TableCommands, Sorting) {
  struct Case {
    Rows rows;
    std::string params, sorted;
  };
  // Cells that read as numbers compare by value, so 9 comes before 10, and "1,000" counts as 1000.
  // They come before text, which here includes "Nan". Dates are text: "10/2/2024" precedes
  // "9/30/2024" since "1" precedes "9". A row without the chosen cell sorts as empty, so "y" comes
  // first. Column -1 falls back to the first column.
  const std::vector<Case> cases = {
      {{{"10"}, {"9"}, {"100"}}, "{}", "9/10/100"},
      {{{"b"}, {"A"}, {"c"}}, "{}", "A/b/c"},
      {{{"1,000"}, {"999"}}, "{}", "999/1,000"},
      {{{"10/2/2024"}, {"9/30/2024"}}, "{}", "10/2/2024/9/30/2024"},
      {{{"x", "b"}, {"y"}, {"z", "a"}}, R"~({"column":1})~", "y/z|a/x|b"},
      {{{"b"}, {"a"}, {"c"}}, R"~({"column":-1})~", "a/b/c"},
      {{{"H"}, {"2"}, {"1"}}, R"~({"header":true})~", "H/1/2"},
      {{{"3"}, {"1"}, {"2"}}, R"~({"descending":true})~", "3/2/1"},
      {{{"9"}, {"1e2"}, {"-0.5"}, {"Nan"}}, "{}", "-0.5/9/1e2/Nan"},
      {{{"only"}}, R"~({"header":true})~", "only"},
  };
  for (const Case& c : cases) {
    Session s = table_session(c.rows);
    put(s, 0, 0);
    ASSERT_TRUE(s.run("table.sort", params(c.params))) << c.params;
    EXPECT_EQ(texts(table_at(s)), c.sorted) << c.params;
    EXPECT_EQ(caret_of(s), "1/0/0/0@0");
  }
}

TEST(TableCommands, SortIsStableAndKeepsAFlaggedHeader) {
  // Equal keys keep their order, descending too.
  for (const char* p : {"{}", R"~({"descending":true})~"}) {
    // All three keys read as the number 5 despite their different spelling; the second column
    // shows which row is which. A descending sort made by reversing an ascending one would turn
    // them round.
    Session s = table_session({{" 5", "first"}, {"5", "second"}, {"5.0", "third"}});
    put(s, 0, 0);
    ASSERT_TRUE(s.run("table.sort", params(p)));
    EXPECT_EQ(texts(table_at(s)), " 5|first/5|second/5.0|third") << p;
  }
  auto flagged = [] {
    Session s = table_session({{"Z"}, {"b"}, {"a"}});
    // The flag alone keeps "Z" on top when the call says nothing about a header. An explicit false
    // overrules it, and "Z" is then sorted in with the rest.
    MUST(s.doc.table_mut(doc::StoryRef::body(), doc::Path::top(1)))->rows[0].props.header = true;
    put(s, 1, 0);
    return s;
  };
  Session s = flagged();
  ASSERT_TRUE(s.run("table.sort", params("{}")));
  EXPECT_EQ(texts(table_at(s)), "Z/a/b");
  Session all = flagged();
  ASSERT_TRUE(all.run("table.sort", params(R"~({"header":false})~")));
  EXPECT_EQ(texts(table_at(all)), "a/b/Z");
}

TEST(TableCommands, ReadNumber) {
  // The second argument lists characters to leave out before reading, so "$1,000" is read as 1000.
  // Space around the number is allowed, inside it is not. Hexadecimal, the words for infinity and
  // not-a-number, and values too large for a double such as 1e999 give nothing.
  const std::vector<std::pair<std::string, std::optional<double>>> cases = {
      {" 12.5 ", 12.5}, {"-3", -3.0}, {"+2", 2.0}, {"1e3", 1000.0}, {".5", 0.5}, {"inf", std::nullopt},
      {"-Infinity", std::nullopt}, {"NaN", std::nullopt}, {"0x10", std::nullopt}, {"1 2", std::nullopt},
      {"", std::nullopt}, {"+-1", std::nullopt}, {"1e999", std::nullopt}, {"$1,000", 1000.0},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(cmd::table::read_number(text, "$,"), want) << text;
}

TEST(TableCommands, UndoGivesTheDocumentBack) {
  // The sort is descending because the rows start in ascending order: the default sort would
  // change nothing and fail the check that each command has an effect.
  const std::vector<std::pair<std::string, std::string>> calls = {
      {"table.insertRowAbove", "{}"}, {"table.insertRowBelow", "{}"}, {"table.insertColumnLeft", "{}"},
      {"table.insertColumnRight", "{}"}, {"table.deleteRow", "{}"}, {"table.deleteColumn", "{}"},
      {"table.deleteTable", "{}"}, {"table.deleteCells", "{}"}, {"table.merge", "{}"},
      {"table.split", R"~({"columns":3})~"}, {"table.splitTable", "{}"}, {"table.sort", R"~({"descending":true})~"},
      {"table.formula", "{}"},
  };
  for (const auto& [id, p] : calls) {
    Session s = table_session({{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}});
    // Four cells away from the first row and column, so that each command has something to work
    // on: a merge needs at least two cells, and a table can't be split at its first row.
    s.sel = Selection{cell_pos(1, 1), cell_pos(2, 2)};
    const std::string before = json::to_compact(s.doc);
    ASSERT_TRUE(s.run(id, params(p))) << id;
    const std::string after = json::to_compact(s.doc);
    // Without this a command that did nothing would pass the undo and redo checks below.
    EXPECT_NE(before, after) << id;
    ASSERT_TRUE(s.run("edit.undo", params("{}"))) << id;
    EXPECT_EQ(json::to_compact(s.doc), before) << id;
    ASSERT_TRUE(s.run("edit.redo", params("{}"))) << id;
    // Redo must give exactly the state the command itself produced, not merely something other
    // than the start.
    EXPECT_EQ(json::to_compact(s.doc), after) << id;
  }
}

}  // namespace
}  // namespace brivel::engine
