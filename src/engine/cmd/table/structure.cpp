// Inserting and deleting rows, columns, cells and tables; merging and
// splitting cells; splitting a table in two.

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/seen.h"
#include "engine/cmd/table/handlers.h"
#include "engine/cmd/table/table.h"
#include "engine/cmd/text_edit.h"
#include "engine/session.h"
#include "engine/p.h"
#include "base/try.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <set>

namespace brivel::engine::cmd::table {
namespace {

// The span of a cell for the grid arithmetic: 1 past the row's end.
uint64_t span_at(const doc::Table& t, size_t row, size_t cell) {
  if (row >= t.rows.size() || cell >= t.rows[row].cells.size()) return 1;
  return t.rows[row].cells[cell].span();
}

// The set folds the cells of one row into a single entry and keeps rows in ascending order, which
// del_row relies on when it walks them from the bottom up.
std::set<uint32_t> selected_rows(const Session& session) {
  std::set<uint32_t> rows;
  for (const CellRef& ref : selected_cells(session)) rows.insert(ref.first);
  return rows;
}

bool tracking(const Session& session) { return session.doc.settings.track_changes; }

// Adds as many rows as the selection touches, at least one, all next to the caret's row. With
// three rows selected, the caret in row 4 and below set, three rows go in from index 5 and the
// caret lands in row 5.
[[nodiscard]] CmdResult<json::Value> insert_row(Session& session, bool below) {
  const Caret at = TRY(caret(session));
  const size_t n = std::max<size_t>(1, selected_rows(session).size());
  // Taken before the table is reached for changing: a new revision changes
  // the document.
  const std::optional<uint32_t> revision =
      tracking(session) ? std::optional<uint32_t>(new_revision(session, doc::RevisionKind::Insert)) : std::nullopt;
  doc::Table* t = TRY(table_of(session, at));
  const uint32_t index = below ? at.row + 1 : at.row;
  // The marking loop goes by how much the row count grew, not by n, so it can't mark old rows if
  // fewer rows were added than asked for.
  const size_t before = t->rows.size();
  for (size_t k = 0; k < n; ++k) t->insert_row(index, at.row);
  // The new rows are the tracked insertion, whatever the row they copy was
  // marked with; untracked, they are plain rows.
  for (size_t k = index; k < index + (t->rows.size() - before) && k < t->rows.size(); ++k) {
    t->rows[k].props.ins = revision;
    t->rows[k].props.del.reset();
  }
  // A row put in at or inside a vertical merge can leave a Continue cell with no merged cell above
  // it.
  repair_vmerge(*t);
  return fix_caret(session, at.table, index, at.cell);
}

// Works in grid columns, since cell indexes don't line up between rows with different spans. For a
// caret cell that starts at grid column 2 and spans 3, left inserts at 2 and right at 5, past the
// whole cell.
[[nodiscard]] CmdResult<json::Value> insert_col(Session& session, bool right) {
  const Caret at = TRY(caret(session));
  doc::Table* t = TRY(table_of(session, at));
  const bool has_row = at.row < t->rows.size();
  const uint64_t g = has_row ? t->grid_col(at.row, at.cell) : 0;
  const uint64_t s = has_row ? span_at(*t, at.row, at.cell) : 1;
  const uint64_t index = right ? g + s : g;
  if (t->grid.size() < doc::MAX_GRID_COLS) {
    // A cell's span can reach past the grid, so the place is held to at most the grid's end, which
    // appends.
    const size_t place = static_cast<size_t>(std::min<uint64_t>(index, t->grid.size()));
    t->insert_col(place);
    // Keep the table's total width: every column gives up its share of the
    // new one.
    const float w = t->grid[place];
    float total = 0;
    for (float x : t->grid) total += x;
    // When the other columns add up to zero, the factor would be zero and wipe out the new
    // column's width too, so the widths stay as they are.
    if (total - w > 0) {
      // With three columns of 100 and a new one that comes in at 100, the total is 400 and the
      // factor 0.75, so four columns of 75 fill the old 300.
      const float factor = (total - w) / total;
      for (float& x : t->grid) x *= factor;
    }
    repair_vmerge(*t);
  }
  return fix_caret(session, at.table, at.row, right ? at.cell + 1 : at.cell);
}

// Shared by del_table and by del_row and del_col when they would leave nothing behind. With
// tracking on, the rows go through track_delete_rows; otherwise the block itself is taken out of
// the document.
[[nodiscard]] CmdResult<json::Value> remove_table(Session& session, const Caret& at) {
  if (tracking(session)) {
    const doc::Table* t = session.doc.table(at.story, at.table);
    if (!t) return std::unexpected(CmdError::failed("the cursor isn't in a table"));
    // An empty table has no rows to mark, and rows.size() - 1 below would wrap around.
    if (t->rows.empty()) return sel_result(session);
    TRY(track_delete_rows(session, at.story, at.table, 0, static_cast<uint32_t>(t->rows.size() - 1)));
    return fix_caret(session, at.table, at.row, 0);
  }
  auto removed = session.doc.remove_block(at.story, at.table);
  if (!removed) return std::unexpected(CmdError::from(removed.error()));
  // The table's old path may now name the block that followed it, or nothing, so it goes through
  // clamp before it becomes the caret.
  session.sel = Selection::caret(session.doc.clamp(doc::Pos{at.story, at.table, 0}));
  return sel_result(session);
}

}  // namespace

// The pointer leads into the session's document, which keeps ownership. Finish with it before
// adding or removing blocks, as split_table does.
CmdResult<doc::Table*> table_mut_of(Session& session, doc::StoryRef story, const doc::Path& path) {
  auto t = session.doc.table_mut(story, path);
  if (!t) return std::unexpected(CmdError::from(t.error()));
  return *t;
}

CmdResult<doc::Table*> table_of(Session& session, const Caret& at) {
  auto t = session.doc.table_mut(at.story, at.table);
  if (!t) return std::unexpected(CmdError::from(t.error()));
  return *t;
}

CmdResult<json::Value> insert_row_above(Session& session, const json::Value&) { return insert_row(session, false); }
CmdResult<json::Value> insert_row_below(Session& session, const json::Value&) { return insert_row(session, true); }
CmdResult<json::Value> insert_col_left(Session& session, const json::Value&) { return insert_col(session, false); }
CmdResult<json::Value> insert_col_right(Session& session, const json::Value&) { return insert_col(session, true); }

CmdResult<json::Value> del_row(Session& session, const json::Value&) {
  const Caret at = TRY(caret(session));
  const std::set<uint32_t> rows = selected_rows(session);
  doc::Table* t = TRY(table_of(session, at));
  if (rows.size() >= t->rows.size()) return remove_table(session, at);
  if (tracking(session)) {
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) TRY(track_delete_rows(session, at.story, at.table, *it, *it));
    return fix_caret(session, at.table, at.row, 0);
  }
  // Highest index first: deleting row 1 before row 2 would move row 2 up to 1, and the second call
  // would hit the wrong row.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) t->delete_row(*it);
  // If the deleted row held the top of a vertical merge, the next Continue cell takes over as
  // Restart, or becomes a plain cell when nothing continues below it.
  repair_vmerge(*t);
  return fix_caret(session, at.table, at.row, 0);
}

// Turns the selected cells into the set of grid columns they cover and deletes those from the
// whole table. Selecting one cell that starts at column 0 and spans 2 deletes columns 0 and 1.
CmdResult<json::Value> del_col(Session& session, const json::Value&) {
  const Caret at = TRY(caret(session));
  const std::vector<CellRef> cells = selected_cells(session);
  doc::Table* t = TRY(table_of(session, at));
  const uint64_t grid = t->grid.size();
  if (grid <= 1) return remove_table(session, at);
  std::set<uint64_t> cols;
  for (const auto& [row, cell] : cells) {
    const uint64_t start = t->grid_col(row, cell);
    const uint64_t end = std::min(start + span_at(*t, row, cell), grid);
    for (uint64_t g = start; g < end; ++g) cols.insert(g);
  }
  // With no usable selected cell, the caret cell's first grid column is the one to go.
  if (cols.empty()) cols.insert(t->grid_col(at.row, at.cell));
  if (cols.size() >= grid) return remove_table(session, at);
  // Stands after the whole-table cases, which remove_table handles under tracking too, and before
  // the first delete_col, so a failure leaves the table unchanged.
  TRY(refuse_untracked(session, "deleting a column"));
  for (auto it = cols.rbegin(); it != cols.rend(); ++it) t->delete_col(static_cast<size_t>(*it));
  if (t->rows.empty()) return remove_table(session, at);
  repair_vmerge(*t);
  return fix_caret(session, at.table, at.row, at.cell == 0 ? 0 : at.cell - 1);
}

CmdResult<json::Value> del_table(Session& session, const json::Value&) {
  const Caret at = TRY(caret(session));
  return remove_table(session, at);
}

// Deletes the caret's cell alone, however many are selected, and leaves a row's only cell in
// place.
CmdResult<json::Value> del_cells(Session& session, const json::Value&) {
  const Caret at = TRY(caret(session));
  doc::Table* t = TRY(table_of(session, at));
  if (at.row < t->rows.size()) {
    auto& cells = t->rows[at.row].cells;
    if (cells.size() >= 2 && at.cell < cells.size()) {
      TRY(refuse_untracked(session, "deleting a cell"));
      cells.erase(cells.begin() + at.cell);
      // The cells to the right move left by the erased cell's span, so merged cells may no longer
      // stand under their partners.
      repair_vmerge(*t);
    }
  }
  return fix_caret(session, at.table, at.row, 0);
}

CmdResult<json::Value> merge(Session& session, const json::Value&) {
  const Caret at = TRY(caret(session));
  const std::vector<CellRef> cells = selected_cells(session);
  if (cells.size() < 2) return std::unexpected(CmdError::failed("select two or more cells to merge"));
  uint32_t r0 = UINT32_MAX, r1 = 0, c0 = UINT32_MAX, c1 = 0;
  for (const auto& [row, cell] : cells) {
    r0 = std::min(r0, row);
    r1 = std::max(r1, row);
    c0 = std::min(c0, cell);
    c1 = std::max(c1, cell);
  }
  doc::Table* t = TRY(table_of(session, at));
  // The top row alone decides the grid columns; lower rows follow them
  // whatever their own cell boundaries.
  const uint64_t first = t->grid_col(r0, c0);
  // Inclusive end column. If the top row's cells span 2, 1 and 1 and the first two are selected,
  // first is 0 and last is 2 + 1 - 1 = 2.
  const uint64_t last = t->grid_col(r0, c1) + span_at(*t, r0, c1) - 1;
  t->merge(r0, r1, static_cast<size_t>(first), static_cast<size_t>(last));
  repair_vmerge(*t);
  return fix_caret(session, at.table, r0, c0);
}

CmdResult<json::Value> split(Session& session, const json::Value& params) {
  uint32_t n = 2;
  if (const json::Value* v = p::get(params, "columns")) {
    if (auto x = v->as_f64(); x && std::isfinite(*x) && *x >= 0) {
      const double whole = std::floor(*x);
      // Fractions are cut, so 3.7 gives 3 and 0.5 gives 1. The limit is checked while the value is
      // still a double, because casting one too large for uint32_t is undefined.
      n = whole < 1 ? 1 : whole > doc::MAX_GRID_COLS ? doc::MAX_GRID_COLS : static_cast<uint32_t>(whole);
    }
  }
  const Caret at = TRY(caret(session));
  doc::Table* t = TRY(table_of(session, at));
  t->split_cell(at.row, at.cell, n);
  repair_vmerge(*t);
  return fix_caret(session, at.table, at.row, at.cell);
}

// Moves the caret's row and those below it into a second table with the same properties and grid,
// and puts an empty paragraph between the two. With five rows and the caret in row 3, rows 0 to 2
// stay and rows 3 and 4 move.
CmdResult<json::Value> split_table(Session& session, const json::Value&) {
  const Caret at = TRY(caret(session));
  // Splitting here would leave the upper table without rows.
  if (at.row == 0) return std::unexpected(CmdError::failed("can't split at the first row"));
  doc::Table* t = TRY(table_of(session, at));
  doc::Table lower;
  lower.props = t->props;
  lower.grid = t->grid;
  const size_t from = std::min<size_t>(at.row, t->rows.size());
  lower.rows.assign(std::make_move_iterator(t->rows.begin() + static_cast<ptrdiff_t>(from)),
                    std::make_move_iterator(t->rows.end()));
  t->rows.erase(t->rows.begin() + static_cast<ptrdiff_t>(from), t->rows.end());
  // Block-level controls that close after the table now close after its
  // lower half.
  lower.controls.close = t->controls.close;
  t->controls.close = 0;
  repair_vmerge(*t);
  // The cut can run through a vertical merge. Continue cells in the lower table's first row have
  // nothing above them any more, so they start a merge of their own or become plain.
  repair_vmerge(lower);
  const doc::Path para_path = at.table.with_last(at.table.last() + 1);
  // The paragraph has to go in first: for a table at block 4 it takes index 5, and only then is 6
  // the place right after it for the lower table.
  auto para = session.doc.insert_block(at.story, para_path, doc::Block(doc::Paragraph()));
  if (!para) return std::unexpected(CmdError::from(para.error()));
  auto table = session.doc.insert_block(at.story, at.table.with_last(at.table.last() + 2), doc::Block(std::move(lower)));
  if (!table) return std::unexpected(CmdError::from(table.error()));
  session.sel = Selection::caret(doc::Pos{at.story, para_path, 0});
  return sel_result(session);
}

}  // namespace brivel::engine::cmd::table
