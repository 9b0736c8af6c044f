#pragma once
// The table module: rows, columns and cells inserted and deleted, cells
// merged and split, tables split, formulas and sorting, the cell and table
// settings, properties, borders and AutoFit, conversion between tables and
// text, on the table that holds the caret; and quick tables. The table
// style commands live beside it (table_style.h).
//
// How it works
// ------------
// The caret is in a table when its path has at least four entries: the
// innermost table's path, then (row, cell, block). Cells are addressed by
// their index in their row, never by grid column. Every handler tests the
// caret itself, takes the table with Document::table_mut and leaves the
// caret with fix_caret; Session::run restores the snapshot on an error, so
// a handler that fails half-way needs no clean-up.
//
// The shared operations below are used by every table command module; each
// walks the one table it is given, never the whole story.

#include "doc/core/position.h"
#include "doc/core/story_ref.h"
#include "doc/table/table.h"
#include "engine/command.h"
#include "engine/page_layout.h"
#include "geom/geom.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::layout::page {
class PageList;
struct Placed;
}  // namespace brivel::layout::page

namespace brivel::engine::cmd::table {

/// The module's rows in their fixed order.
std::span<const CommandSpec> specs();

/// The reason a table command cannot run: none when the caret's path has at
/// least four entries, else "the cursor isn't in a table".
std::optional<std::string_view> in_table(const Session& session);

/// (row index, cell index).
using CellRef = std::pair<uint32_t, uint32_t>;

/// The cells of the caret's table that the selection covers, row by row: the
/// rectangle of cell indexes between the two ends; the later end's cell
/// alone when the ends lie in different tables; none when an end lies
/// outside every table. Spans and vertical merges play no part.
std::vector<CellRef> selected_cells(const Session& session);

/// What select_cells selects: the whole table (no row), a row, or one cell.
struct Target {
  std::optional<uint32_t> row;
  std::optional<uint32_t> cell;
};

/// Selects from the start of the target's first cell to the end of the last
/// paragraph (in reading order, nested tables included) of its last cell, in
/// the caret's story; leaves the selection alone when no table stands at the
/// path. Returns the selection.
json::Value select_cells(Session& session, const doc::Path& table_path, Target target);

/// Collapses the caret at the start of cell (row, cell) of the table at the
/// path, each index clamped to the last one; where no table stands there any
/// more, at the clamped position of the table's former path. Returns the
/// selection.
json::Value fix_caret(Session& session, const doc::Path& table_path, uint32_t row, uint32_t cell);

/// Gives every paragraph of the table at the path (nested tables included)
/// a fresh change stamp, in the caret's story. Fails with the model's error
/// when the table cannot be reached.
[[nodiscard]] CmdResult<void> touch_cells(Session& session, const doc::Path& table_path);

/// Sets each cell's preferred width to the sum of the grid widths it covers
/// (cut off at the grid's end); a cell starting beyond the grid, or whose sum
/// is not above 0, keeps its width.
void sync_cell_widths(doc::Table& table);

/// The plain text of the cell's paragraphs joined with "\n"; nested tables
/// contribute nothing.
std::string cell_text(const doc::Cell& cell);

/// Mends vertical merges left without a top: a "continue" cell with no
/// merged cell above it becomes "restart" when a "continue" follows below,
/// else "none". Structural changes (deleting rows, splitting, sorting) can
/// leave such cells, which readers and writers would treat as broken.
void repair_vmerge(doc::Table& table);

/// A cell's text read as a number: white space trimmed at both ends, every
/// character of `drop` removed, then a decimal number in the plain syntax
/// (sign, digits, point, exponent). Words such as "inf" or "nan" and values
/// beyond the double range are no numbers. Independent of the locale.
std::optional<double> read_number(std::string_view text, std::string_view drop);

/// AutoFit's column widths: the greatest content widths when they fit the
/// available width, the least ones when even those reach it (or the
/// greatest add up to no more than the least), else each least width plus
/// the same share of its slack. Widths and the available width are
/// clamped to 0..1584 pt first (not finite counts as 0; a greatest width
/// below its least is raised to it).
std::vector<float> autofit_widths(std::span<const ColumnExtent> columns, float available);

/// One laid-out table cell on one page, tied to its table by (story, path).
struct CellBox {
  /// The table's path (its length is the nesting depth).
  doc::Path path;
  doc::StoryRef story;
  geom::Rect rect;
  uint32_t row = 0;
  uint32_t cell = 0;
};

/// The cell boxes of a page's placed items, in their order.
std::vector<CellBox> cell_boxes(std::span<const layout::page::Placed> items);
/// The cell boxes of page `page`; none for a page that does not exist.
std::vector<CellBox> page_cell_boxes(const layout::page::PageList& pages, uint64_t page);

/// A cell's span as the grid sees it: 0 counts as 1, at most 63.
uint32_t eff_span(const doc::Cell& cell);

}  // namespace brivel::engine::cmd::table
