// The table module's command rows and the machinery its commands share:
// the caret's table, the selected cells, selecting cells, the caret after a
// change, stamping, cell widths, cell text, vertical-merge repair and
// number reading.

#include "engine/cmd/table/table.h"

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/table/handlers.h"
#include "engine/session.h"
#include "layout/page/placed.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace brivel::engine::cmd::table {
namespace {

// Used both as the reason in_table gives and as the error from caret, so the two read the same.
constexpr std::string_view NOT_IN_TABLE = "the cursor isn't in a table";
constexpr std::string_view ROWS_COLUMNS = "Table Layout › Rows & Columns";
constexpr std::string_view DELETE = "Table Layout › Rows & Columns › Delete";

constexpr std::string_view STYLES = "Table Design › Table Styles";
constexpr std::string_view ALIGNMENT = "Table Layout › Alignment";
constexpr std::string_view CELL_SIZE = "Table Layout › Cell Size";
constexpr std::string_view DATA = "Table Layout › Data";
constexpr std::string_view SELECT = "Table Layout › Table › Select";
constexpr std::string_view TABLE = "Table Layout › Table";
constexpr std::string_view TABLES = "Insert › Tables";

// Each row ties a command id to its title, menu place, parameter help, availability check and
// handler. The flag after the handler is false just for the three select commands, which change
// the selection and not the document. The last two rows use always because they make a table and
// so must work outside one. The array size is written out, so adding a row without raising it
// won't compile.
const std::array<CommandSpec, 34> SPECS = {{
    {"table.insertRowAbove", "Insert Above", ROWS_COLUMNS, "", "{}", in_table, insert_row_above, true, RECORDED},
    {"table.insertRowBelow", "Insert Below", ROWS_COLUMNS, "", "{}", in_table, insert_row_below, true, RECORDED},
    {"table.insertColumnLeft", "Insert Left", ROWS_COLUMNS, "", "{}", in_table, insert_col_left, true, refused("inserting a column")},
    {"table.insertColumnRight", "Insert Right", ROWS_COLUMNS, "", "{}", in_table, insert_col_right, true, refused("inserting a column")},
    {"table.deleteRow", "Delete Rows", DELETE, "", "{}", in_table, del_row, true, RECORDED},
    {"table.deleteColumn", "Delete Columns", DELETE, "", "{}", in_table, del_col, true, RECORDED},
    {"table.deleteTable", "Delete Table", DELETE, "", "{}", in_table, del_table, true, RECORDED},
    {"table.deleteCells", "Delete Cells", DELETE, "", "{}", in_table, del_cells, true, RECORDED},
    {"table.merge", "Merge Cells", "Table Layout › Merge", "", "{}", in_table, merge, true, refused("merging cells")},
    {"table.split", "Split Cells", "Table Layout › Merge", "", R"~({"columns"?: n})~", in_table, split, true, refused("splitting a cell")},
    {"table.splitTable", "Split Table", "Table Layout › Merge", "", "{}", in_table, split_table, true, refused("splitting a table")},
    {"table.style", "Table Styles", STYLES, "", R"~({"style": string})~", in_table, set_style, true, RECORDED},
    {"table.look", "Table Style Options", "Table Design › Table Style Options", "",
     R"~({"headerRow"?: bool, "totalRow"?: bool, "bandedRows"?: bool, "firstColumn"?: bool, "lastColumn"?: bool, "bandedColumns"?: bool})~",
     in_table, look, true, RECORDED},
    {"table.shading", "Shading", STYLES, "", R"~({"color": "RRGGBB" | null})~", in_table, shading, true, RECORDED},
    {"table.borders", "Borders", "Table Design › Borders", "",
     R"~({"kind": "all|outside|inside|none|top|bottom|left|right", "width"?: pt, "color"?: "RRGGBB"})~", in_table,
     borders, true, RECORDED},
    {"table.cellAlign", "Alignment", ALIGNMENT, "", R"~({"value": "topLeft|topCenter|…|bottomRight"})~", in_table,
     cell_align, true, RECORDED},
    {"table.textDirection", "Text Direction", ALIGNMENT, "",
     R"~({"value"?: "horizontal|down|up"} (default: the next direction after the caret cell's, like Word's button))~",
     in_table, text_direction, true, RECORDED},
    {"table.autofit", "AutoFit", CELL_SIZE, "", R"~({"mode": "contents|window|fixed"})~", in_table, autofit, true, RECORDED},
    {"table.distributeColumns", "Distribute Columns", CELL_SIZE, "", "{}", in_table, distribute_columns, true, refused("distributing columns")},
    {"table.distributeRows", "Distribute Rows", CELL_SIZE, "", "{}", in_table, distribute_rows, true, RECORDED},
    {"table.columnWidth", "Table Column Width", CELL_SIZE, "",
     R"~({"width": pt} (the caret cell's column; the table's preferred width is cleared so the column gets exactly this))~",
     in_table, column_width, true, refused("changing a column's width")},
    {"table.rowHeight", "Table Row Height", CELL_SIZE, "", R"~({"height": pt, "rule"?: "atLeast|exact"})~", in_table,
     row_height, true, RECORDED},
    {"table.repeatHeader", "Repeat Header Rows", DATA, "", R"~({"value"?: bool (else switched)})~", in_table, repeat_header, true, RECORDED},
    {"table.altText", "Alt Text", "Table Layout › Table › Properties", "",
     R"~({"text"?: string, "title"?: string} (empty clears))~", in_table, alt_text, true, RECORDED},
    {"table.sort", "Sort", DATA, "", R"~({"column"?: n, "descending"?: bool, "header"?: bool})~", in_table, sort_table,
     true, refused("sorting a table")},
    {"table.toText", "Convert to Text", DATA, "", R"~({"separator"?: "tab|comma|paragraph"})~", in_table, to_text, true, refused("converting a table to text")},
    {"table.formula", "Formula", DATA, "", R"~({"formula"?: "=SUM(ABOVE)"})~", in_table, formula, true, refused("inserting a formula")},
    {"table.selectTable", "Select Table", SELECT, "", "{}", in_table, select_table, false},
    {"table.selectRow", "Select Row", SELECT, "", "{}", in_table, select_row, false},
    {"table.selectCell", "Select Cell", SELECT, "", "{}", in_table, select_cell, false},
    {"table.rtl", "Right-to-Left Table", TABLE, "",
     R"~({"value"?: bool} (true: the first column stands at the right; without a value it toggles))~", in_table, rtl,
     true, RECORDED},
    {"table.properties", "Properties", TABLE, "",
     R"~({"align"?: "left|center|right", "rtl"?: bool, "width"?: pt|null, "widthPct"?: percent, "indent"?: pt, "rowHeight"?: pt|null, "rowHeightRule"?: "atLeast|exact", "allowBreak"?: bool, "headerRow"?: bool, "columnWidth"?: pt, "cellWidth"?: pt|null, "valign"?: "top|center|bottom"} (row, column and cell settings apply to the caret's; without settings it returns the current ones))~",
     in_table, properties, true, RECORDED},
    {"table.fromText", "Convert Text to Table", TABLES, "", R"~({"separator"?: "tab|comma"})~", always, from_text, true, refused("converting text to a table")},
    {"table.quick", "Quick Tables", TABLES, "", R"~({"kind"?: "calendar|tabular|matrix"})~", always, quick_table,
     true, RECORDED},
}};

// The end of the last paragraph in reading order under the blocks, nested
// tables included: its path below `prefix` and its length in bytes.
std::optional<std::pair<doc::Path, uint64_t>> last_para(const doc::BlockList& blocks, const doc::Path& prefix) {
  // Goes backwards through blocks, rows and cells, so the first paragraph met is the last in
  // reading order. The test k-- > 0 lets an unsigned index run down to 0 and stop there.
  for (size_t k = blocks.size(); k-- > 0;) {
    const doc::Block& b = *blocks[k];
    doc::Path here = prefix;
    here.push(static_cast<uint32_t>(k));
    if (const doc::Paragraph* p = b.para()) return std::pair{here, uint64_t{p->text.size()}};
    const doc::Table* t = b.table();
    if (!t) continue;
    for (size_t r = t->rows.size(); r-- > 0;) {
      const auto& cells = t->rows[r].cells;
      for (size_t c = cells.size(); c-- > 0;) {
        // A path inside a table grows by row, cell and then block: block 3 in row 1, cell 0 of the
        // table at 2 is 2, 1, 0, 3.
        doc::Path cell_path = here;
        cell_path.push(static_cast<uint32_t>(r));
        cell_path.push(static_cast<uint32_t>(c));
        // A cell without any paragraph gives nothing, and the search moves on to the cell before
        // it.
        if (auto found = last_para(cells[c].blocks, cell_path)) return found;
      }
    }
  }
  return std::nullopt;
}

// Gives every paragraph under the blocks a fresh rev, going down into nested tables, without
// touching its text.
void touch_blocks(doc::BlockList& blocks) {
  for (size_t k = 0; k < blocks.size(); ++k) {
    doc::Block& b = blocks[k].make_mut();
    if (doc::Paragraph* p = b.para()) {
      p->rev = doc::para::next_rev();
    } else if (doc::Table* t = b.table()) {
      for (doc::Row& row : t->rows) {
        for (doc::Cell& cell : row.cells) touch_blocks(cell.blocks);
      }
    }
  }
}

// A fixed ASCII set that doesn't depend on the locale. Unlike std::isspace, it is also well
// defined for negative char values, which the bytes of UTF-8 text can be.
bool is_space(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f'; }

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

// An empty result means the command is available; a text is the reason it isn't. Four path parts
// are the least a position in a cell can have: table, row, cell and block.
std::optional<std::string_view> in_table(const Session& session) {
  if (session.sel.focus.path.size() >= 4) return std::nullopt;
  return NOT_IN_TABLE;
}

// Goes by the selection's focus, not its anchor. Handlers call it through TRY before they change
// anything, so a caret outside a table ends the command with the document as it was.
CmdResult<Caret> caret(const Session& session) {
  const doc::Pos& focus = session.sel.focus;
  auto cell = focus.path.cell();
  if (focus.path.size() < 4 || !cell) return std::unexpected(CmdError::not_available(std::string(NOT_IN_TABLE)));
  return Caret{focus.story, cell->table, cell->row, cell->cell};
}

// Gives the rectangle between the two ends of the selection, row by row. Ends at row 1, cell 2 and
// row 3, cell 0 give rows 1 to 3 with cells 0 to 2, nine in all. The result is empty when either
// end is outside a table. The rectangle counts cell indexes, so it can name cells that a shorter
// row doesn't have, and callers must allow for that.
std::vector<CellRef> selected_cells(const Session& session) {
  const auto [start, end] = session.sel.ordered();
  if (start.path.size() < 4 || end.path.size() < 4) return {};
  auto a = start.path.cell();
  auto b = end.path.cell();
  if (!a || !b) return {};
  // Ends in different tables or stories span no common rectangle, so just the cell at the later
  // end counts.
  if (a->table != b->table || start.story != end.story) return {CellRef{b->row, b->cell}};
  std::vector<CellRef> out;
  // Being ordered in the text doesn't order the cell indexes: the later end may lie in a lower row
  // but further left.
  const auto [r0, r1] = std::minmax(a->row, b->row);
  const auto [c0, c1] = std::minmax(a->cell, b->cell);
  out.reserve(size_t{r1 - r0 + 1} * size_t{c1 - c0 + 1});
  for (uint32_t r = r0; r <= r1; ++r) {
    for (uint32_t c = c0; c <= c1; ++c) out.emplace_back(r, c);
  }
  return out;
}

// No row in the target selects the whole table, a row alone selects that row, and a row with a
// cell selects that cell. The selection runs from the start of the first cell to the end of the
// last one. A path that names no table leaves the selection alone.
json::Value select_cells(Session& session, const doc::Path& table_path, Target target) {
  const doc::StoryRef story = session.sel.focus.story;
  const doc::Table* t = session.doc.table(story, table_path);
  if (!t) return sel_result(session);
  auto last_cell_of = [&](uint32_t row) -> uint32_t {
    // A missing or empty row counts as ending at cell 0, as size() - 1 would wrap around.
    if (row >= t->rows.size() || t->rows[row].cells.empty()) return 0;
    return static_cast<uint32_t>(t->rows[row].cells.size() - 1);
  };
  uint32_t anchor_row = 0, anchor_cell = 0, focus_row = 0, focus_cell = 0;
  if (!target.row) {
    focus_row = t->rows.empty() ? 0 : static_cast<uint32_t>(t->rows.size() - 1);
    focus_cell = last_cell_of(focus_row);
  } else if (!target.cell) {
    anchor_row = focus_row = *target.row;
    focus_cell = last_cell_of(focus_row);
  } else {
    anchor_row = focus_row = *target.row;
    anchor_cell = *target.cell;
    focus_cell = std::min(*target.cell, last_cell_of(focus_row));
  }
  if (focus_row >= t->rows.size()) focus_cell = 0;
  doc::Path anchor_path = table_path;
  anchor_path.push(anchor_row);
  anchor_path.push(anchor_cell);
  anchor_path.push(0);
  doc::Path cell_path = table_path;
  cell_path.push(focus_row);
  cell_path.push(focus_cell);
  doc::Pos focus{story, cell_path, 0};
  std::optional<std::pair<doc::Path, uint64_t>> end;
  if (focus_row < t->rows.size() && focus_cell < t->rows[focus_row].cells.size()) {
    end = last_para(t->rows[focus_row].cells[focus_cell].blocks, cell_path);
  }
  if (end) {
    // When the cell ends in a nested table, this path leads into that table and is longer than one
    // to the cell's own blocks.
    focus.path = end->first;
    focus.off = end->second;
  } else {
    // No paragraph was found in the cell, so the focus falls back to its first block, at offset 0
    // if that isn't a paragraph.
    focus.path.push(0);
    const doc::Paragraph* p = session.doc.para(story, focus.path);
    focus.off = p ? p->text.size() : 0;
  }
  // The focus is the far end, so a later call to caret reports the last selected cell, not the
  // first.
  session.sel = Selection{doc::Pos{story, anchor_path, 0}, focus};
  return sel_result(session);
}

// Collapses the selection to a caret at the start of the given cell and returns the command's
// result. Row and cell are cut to what the table still has, so handlers can pass indexes from
// before their change: row 4 in a table left with three rows becomes row 2. If the table itself is
// gone, the caret goes to the clamped position of its old path.
json::Value fix_caret(Session& session, const doc::Path& table_path, uint32_t row, uint32_t cell) {
  const doc::StoryRef story = session.sel.focus.story;
  if (const doc::Table* t = session.doc.table(story, table_path)) {
    const uint32_t r = t->rows.empty() ? 0 : std::min(row, static_cast<uint32_t>(t->rows.size() - 1));
    uint32_t c = 0;
    if (r < t->rows.size() && !t->rows[r].cells.empty()) {
      c = std::min(cell, static_cast<uint32_t>(t->rows[r].cells.size() - 1));
    }
    doc::Path path = table_path;
    path.push(r);
    path.push(c);
    path.push(0);
    session.sel = Selection::caret(doc::Pos{story, path, 0});
  } else {
    session.sel = Selection::caret(session.doc.clamp(doc::Pos{story, table_path, 0}));
  }
  return sel_result(session);
}

// Stamps every paragraph in the table, nested ones included, for changes that leave the paragraphs
// themselves alone. The table is looked up in the focus's story, so the path must belong to that
// story.
CmdResult<void> touch_cells(Session& session, const doc::Path& table_path) {
  auto t = session.doc.table_mut(session.sel.focus.story, table_path);
  if (!t) return std::unexpected(CmdError::from(t.error()));
  for (doc::Row& row : (*t)->rows) {
    for (doc::Cell& cell : row.cells) touch_blocks(cell.blocks);
  }
  return {};
}

// Sets each cell's width to the sum of the grid columns it spans. With a grid of 50, 60 and 70, a
// row whose cells span 2 and 1 gets widths of 110 and 70.
void sync_cell_widths(doc::Table& table) {
  const uint64_t grid = table.grid.size();
  for (doc::Row& row : table.rows) {
    uint64_t col = 0;
    for (doc::Cell& cell : row.cells) {
      const uint64_t span = cell.span();
      if (col < grid) {
        float sum = 0;
        // A span that reaches past the grid adds up just the columns that exist.
        for (uint64_t g = col; g < std::min(col + span, grid); ++g) sum += table.grid[g];
        // Columns without a width say nothing about the cell, so it keeps the width it had.
        if (sum > 0) cell.props.width = sum;
      }
      col += span;
    }
  }
}

// Joins the text of the cell's own paragraphs with line breaks; nested tables are left out.
std::string cell_text(const doc::Cell& cell) {
  std::string out;
  bool first = true;
  for (size_t k = 0; k < cell.blocks.size(); ++k) {
    const doc::Paragraph* p = cell.blocks[k]->para();
    if (!p) continue;
    // A flag and not out.empty(), so that an empty first paragraph still counts: an empty one
    // followed by "b" gives a line break and then "b".
    if (!first) out += '\n';
    out += p->plain_text();
    first = false;
  }
  return out;
}

// Makes sure each Continue cell has a merged cell above it; Restart and plain cells are left as
// they are. A column marked None, Continue, Continue becomes None, Restart, Continue. Commands
// that change rows, columns or spans call it last, before placing the caret.
void repair_vmerge(doc::Table& table) {
  // Top to bottom, so that a repaired cell counts as the top of the cells
  // below it.
  for (size_t r = 0; r < table.rows.size(); ++r) {
    uint64_t col = 0;
    for (size_t k = 0; k < table.rows[r].cells.size(); ++k) {
      doc::Cell& cell = table.rows[r].cells[k];
      // Rows are matched by grid column, not by cell index: under a row with spans 2 and 1, the
      // third cell of a row of single cells stands below the second cell.
      const uint64_t start = col;
      col += cell.span();
      if (cell.props.vmerge != doc::VMerge::Continue) continue;
      // The first row has nothing above it, so a Continue there is always replaced.
      if (r > 0) {
        auto above = table.cell_at_grid(r - 1, start);
        if (above && table.rows[r - 1].cells[*above].props.vmerge != doc::VMerge::None) continue;
      }
      // On the last row this asks for a row past the end and counts on getting nothing back, which
      // makes the cell plain.
      auto below = table.cell_at_grid(r + 1, start);
      const bool continued = below && table.rows[r + 1].cells[*below].props.vmerge == doc::VMerge::Continue;
      // The cell becomes the top of a merge only if the one below continues it; a merge of a
      // single cell would be pointless, so it is plain otherwise.
      cell.props.vmerge = continued ? doc::VMerge::Restart : doc::VMerge::None;
    }
  }
}

// Reads the whole text as one number or gives nothing. Characters in drop are removed wherever
// they stand: with "," dropped, "-1,234.5" gives -1234.5, while "12 pt" fails on what is left
// over. Outer spaces go before the dropping, so a space behind a dropped leading character makes
// it fail.
std::optional<double> read_number(std::string_view text, std::string_view drop) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  std::string kept;
  kept.reserve(text.size());
  for (char ch : text) {
    if (drop.find(ch) == std::string_view::npos) kept += ch;
  }
  std::string_view s = kept;
  bool negative = false;
  // The sign is read by hand because from_chars doesn't accept a leading plus.
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // from_chars would also take "inf", "nan" and a second sign; a number
  // starts with a digit or a point.
  if (s.empty() || !((s.front() >= '0' && s.front() <= '9') || s.front() == '.')) return std::nullopt;
  double value = 0;
  // The general format takes exponents too, so "1e3" is 1000, and the decimal mark is a point in
  // every locale.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  // Fails on a lone point, on characters left after the number and on values out of range for a
  // double, such as "1e999".
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return negative ? -value : value;
}

// Keeps the placed items that are table cells, in the order they come, and skips the other kinds.
std::vector<CellBox> cell_boxes(std::span<const layout::page::Placed> items) {
  std::vector<CellBox> out;
  for (const layout::page::Placed& placed : items) {
    if (const auto* c = std::get_if<layout::page::Cell>(&placed.item)) {
      out.push_back(CellBox{c->path, c->story, c->rect, c->row, c->cell});
    }
  }
  return out;
}

std::vector<CellBox> page_cell_boxes(const layout::page::PageList& pages, uint64_t page) {
  // A page number past the end gives no boxes, not an error.
  if (page >= pages.size()) return {};
  return cell_boxes(pages[page].items);
}

// Reads the stored span directly and holds it between 1 and 63, so 0 counts as 1 and 200 as 63.
uint32_t eff_span(const doc::Cell& cell) { return std::clamp<uint32_t>(cell.props.span, 1, 63); }

}  // namespace brivel::engine::cmd::table
