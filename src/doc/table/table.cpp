/*
 * Builds tables and edits their grid, keeping the column widths and the cells of the rows in step.
 * A cell does not store its column: cell_at_grid and grid_col find it by adding effective spans
 * from the left, so an edit that adds or removes a grid column also adjusts a cell in each row
 * that reaches it. Positions use the effective span, while edits write the stored one. merge joins
 * cells within each row through merge_right first, then gathers the content of the lower rows in
 * the top cell.
 */
#include "doc/table/table.h"

#include "doc/block/block.h"

#include <algorithm>
#include <cmath>

namespace brivel::doc {

namespace {

Arc<Block> empty_paragraph_block() { return Arc<Block>(Block{Paragraph()}); }

// Only the text counts: a paragraph with formatting but no text is empty, while a block that is
// not a paragraph never is.
bool is_empty_paragraph(const Arc<Block>& b) {
  const Paragraph* p = b->para();
  return p && p->text.empty();
}

// A stored span with 0 counting as 1, uncapped (merging adds these).
uint64_t stored_span_or_one(const Cell& c) { return c.props.span == 0 ? 1 : c.props.span; }

uint32_t saturate_u32(uint64_t v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v); }

}  // namespace

Row::Row(const Row&) = default;
Row::Row(Row&&) noexcept = default;
Row& Row::operator=(const Row&) = default;
Row& Row::operator=(Row&&) noexcept = default;
Row::~Row() = default;
bool operator==(const Row&, const Row&) = default;

Table::Table(const Table&) = default;
Table::Table(Table&&) noexcept = default;
Table& Table::operator=(const Table&) = default;
Table& Table::operator=(Table&&) noexcept = default;
Table::~Table() = default;
bool operator==(const Table&, const Table&) = default;

Cell Cell::empty() {
  Cell c;
  // CellProps starts with span 0, which counts as 1 but compares unequal to it.
  c.props.span = 1;
  c.blocks.push_back(empty_paragraph_block());
  return c;
}

uint32_t Cell::span() const {
  if (props.span == 0) return 1;
  return std::min(props.span, MAX_GRID_COLS);
}

Table Table::make(uint32_t rows, uint32_t cols, float width) {
  uint32_t n = rows == 0 ? 1 : std::min(rows, MAX_TABLE_ROWS);
  uint32_t m = cols == 0 ? 1 : std::min(cols, MAX_GRID_COLS);
  float w = width / static_cast<float>(m);
  // This must come before the max, which would return a NaN first argument unchanged. The minimum
  // can widen the table: 100 points over 20 columns gives 5 each, raised to 6, so 120 in all.
  if (std::isnan(w)) w = MIN_NEW_COL_WIDTH;
  w = std::max(w, MIN_NEW_COL_WIDTH);
  Table t;
  t.props.style = "TableGrid";
  t.grid.assign(m, w);
  t.rows.reserve(n);
  for (uint32_t r = 0; r < n; ++r) {
    Row row;
    for (uint32_t c = 0; c < m; ++c) {
      Cell cell = Cell::empty();
      cell.props.width = w;
      row.cells.push_back(std::move(cell));
    }
    t.rows.push_back(std::move(row));
  }
  return t;
}

void Table::insert_row(size_t at, size_t model) {
  size_t n = rows.size();
  if (n == 0 || n >= MAX_TABLE_ROWS) return;
  // A model past the end falls back to the last row.
  const Row& src = rows[std::min(model, n - 1)];
  Row row;
  row.props = src.props;
  row.props.header = false;
  // The model's tracked insertion or deletion is its own, not the new row's.
  row.props.ins.reset();
  row.props.del.reset();
  for (const Cell& c : src.cells) {
    Cell cell = Cell::empty();
    cell.props = c.props;
    // A copied Restart would begin a second merged cell. Continue is kept, so a row modelled on
    // the middle of a merged cell stays part of it.
    if (cell.props.vmerge == VMerge::Restart) cell.props.vmerge = VMerge::None;
    row.cells.push_back(std::move(cell));
  }
  // `src` points into `rows`, so the new row is complete before this insertion can move the rows.
  rows.insert(rows.begin() + static_cast<ptrdiff_t>(std::min(at, n)), std::move(row));
}

void Table::delete_row(size_t row) {
  if (row < rows.size()) rows.erase(rows.begin() + static_cast<ptrdiff_t>(row));
}

void Table::insert_col(size_t at) {
  size_t g = grid.size();
  if (g >= MAX_GRID_COLS) return;
  size_t p = std::min(at, g);
  // The new column takes the width of the column it pushes right, or of the last one when
  // appended.
  float width = g == 0 ? DEFAULT_COL_WIDTH : grid[std::min(p, g - 1)];
  grid.insert(grid.begin() + static_cast<ptrdiff_t>(p), width);
  // Each row gains one column in one of three ways. With spans 2 and 1, inserting at 1 falls
  // inside the first cell and widens it to 3; at 2 a new cell goes before the second; at 3 one is
  // appended.
  for (Row& row : rows) {
    uint64_t s = 0;
    bool done = false;
    for (size_t k = 0; k < row.cells.size(); ++k) {
      Cell& cell = row.cells[k];
      if (s >= p) {
        Cell fresh = Cell::empty();
        fresh.props.width = width;
        row.cells.insert(row.cells.begin() + static_cast<ptrdiff_t>(k), std::move(fresh));
        done = true;
        break;
      }
      if (s < p && p < s + cell.span()) {
        // Only a cell with an effective span of 2 or more has `p` strictly inside it, so a stored
        // 0 does not get here.
        cell.props.span = saturate_u32(uint64_t{cell.props.span} + 1);
        done = true;
        break;
      }
      s += cell.span();
    }
    if (!done) {
      Cell fresh = Cell::empty();
      fresh.props.width = width;
      row.cells.push_back(std::move(fresh));
    }
  }
}

void Table::delete_col(size_t col) {
  size_t g = grid.size();
  // The last remaining column is kept.
  if (col >= g || g < 2) return;
  grid.erase(grid.begin() + static_cast<ptrdiff_t>(col));
  for (size_t r = 0; r < rows.size(); ++r) {
    auto k = cell_at_grid(r, col);
    if (!k) continue;
    Cell& cell = rows[r].cells[*k];
    // The stored span shrinks, not the effective one: a stored 70 (which
    // counts as 63) becomes 69.
    if (cell.span() > 1) cell.props.span -= 1;
    else rows[r].cells.erase(rows[r].cells.begin() + static_cast<ptrdiff_t>(*k));
  }
  // Rows that lost their only cell go too, after the loop so that its row indices stay valid.
  std::erase_if(rows, [](const Row& row) { return row.cells.empty(); });
}

std::optional<size_t> Table::cell_at_grid(size_t row, size_t col) const {
  if (row >= rows.size()) return std::nullopt;
  uint64_t s = 0;
  const auto& cells = rows[row].cells;
  for (size_t k = 0; k < cells.size(); ++k) {
    // `s` is the column just past cell k. With spans 2 and 1, columns 0 and 1 give cell 0, column
    // 2 gives cell 1 and column 3 gives nothing.
    s += cells[k].span();
    if (s > col) return k;
  }
  return std::nullopt;
}

uint64_t Table::grid_col(size_t row, size_t cell) const {
  if (row >= rows.size()) return 0;
  const auto& cells = rows[row].cells;
  uint64_t s = 0;
  for (size_t k = 0; k < std::min(cell, cells.size()); ++k) s += cells[k].span();
  return s;
}

uint64_t Table::cols() const {
  uint64_t widest = grid.size();
  for (const Row& row : rows) {
    uint64_t s = 0;
    for (const Cell& c : row.cells) s += c.span();
    widest = std::max(widest, s);
  }
  return widest;
}

// With enough grid columns under the cell, the parts share them and the grid stays as it is.
// Otherwise new grid lines are cut through the whole table. The content stays in the first part.
void Table::split_cell(size_t row, size_t cell, uint32_t parts) {
  uint32_t k = parts == 0 ? 1 : std::min(parts, MAX_GRID_COLS);
  if (row >= rows.size() || cell >= rows[row].cells.size() || k < 2) return;
  uint32_t s = rows[row].cells[cell].span();
  if (k <= s) {
    Cell& c = rows[row].cells[cell];
    std::optional<float> width;
    if (c.props.width) width = *c.props.width / static_cast<float>(k);
    c.props.width = width;
    // The first part keeps what the others leave: span 4 in 3 parts gives 2, 1 and 1.
    c.props.span = s - k + 1;
    std::vector<Cell> fresh;
    for (uint32_t j = 1; j < k; ++j) {
      Cell n = Cell::empty();
      n.props.width = width;
      fresh.push_back(std::move(n));
    }
    auto& cells = rows[row].cells;
    cells.insert(cells.begin() + static_cast<ptrdiff_t>(cell) + 1, std::make_move_iterator(fresh.begin()),
                 std::make_move_iterator(fresh.end()));
    return;
  }
  const uint64_t g0 = grid_col(row, cell);
  uint64_t e = g0 + s;
  while (grid.size() < e && grid.size() < MAX_GRID_COLS) grid.push_back(DEFAULT_COL_WIDTH);
  // The cell ends beyond 63 columns. The widths appended stay: the row being
  // split covers those columns.
  if (grid.size() < e) return;
  // The cuts are placed by adding widths, so each width under the cell must be finite and
  // positive.
  for (uint64_t c = g0; c < e; ++c) {
    if (!(std::isfinite(grid[c]) && grid[c] > 0)) grid[c] = DEFAULT_COL_WIDTH;
  }
  float total = 0;
  for (uint64_t c = g0; c < e; ++c) total += grid[c];
  auto width_of = [&](uint64_t c) { return c < grid.size() ? grid[c] : 0.0f; };

  std::vector<uint64_t> boundaries;
  // Each cut lies at j/k of the total width. For columns of 72 and 36 in 3 parts, the cut at 36
  // halves the first column, and the cut at 72 then meets an existing line and reuses it.
  for (uint32_t j = 1; j < k; ++j) {
    float x = (static_cast<float>(j) * total) / static_cast<float>(k);
    float acc = 0;
    for (uint64_t c = g0; c < e; ++c) {
      if (c > g0 && std::fabs(x - acc) <= GRID_LINE_SNAP) {
        boundaries.push_back(c);
        break;
      }
      float w = width_of(c);
      if (acc + w - GRID_LINE_SNAP > x) {
        // A cut too near the line on its left, or one that needs a column in a full grid, is
        // dropped, so fewer parts may result.
        if (x <= acc + GRID_LINE_SNAP || grid.size() >= MAX_GRID_COLS) break;
        grid[c] = x - acc;
        grid.insert(grid.begin() + static_cast<ptrdiff_t>(c) + 1, w - (x - acc));
        // The cell over the divided column grows by one in each row that reaches it, which keeps
        // the other rows aligned. The split cell grows too, until its span is set anew below.
        for (size_t r = 0; r < rows.size(); ++r) {
          auto covering = cell_at_grid(r, c);
          if (!covering) continue;
          CellProps& p = rows[r].cells[*covering].props;
          p.span = saturate_u32(uint64_t{p.span == 0 ? 1u : p.span} + 1);
        }
        ++e;
        boundaries.push_back(c + 1);
        break;
      }
      acc += w;
    }
  }
  boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());
  // The parts: from g0 over each boundary beyond the previous one to e.
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  uint64_t from = g0;
  for (uint64_t b : boundaries) {
    // Skipping these keeps each range at least one column wide, so no part gets span 0.
    if (b <= from || b >= e) continue;
    ranges.push_back({from, b});
    from = b;
  }
  ranges.push_back({from, e});
  auto sum = [&](uint64_t a, uint64_t b) {
    float w = 0;
    for (uint64_t c = a; c < b; ++c) w += width_of(c);
    return w;
  };
  auto& cells = rows[row].cells;
  Cell& first = cells[cell];
  first.props.span = saturate_u32(ranges[0].second - ranges[0].first);
  first.props.width = sum(ranges[0].first, ranges[0].second);
  // These insertions can move the cells, so `first` must not be used from here on.
  for (size_t j = 1; j < ranges.size(); ++j) {
    Cell n = Cell::empty();
    n.props.span = saturate_u32(ranges[j].second - ranges[j].first);
    n.props.width = sum(ranges[j].first, ranges[j].second);
    cells.insert(cells.begin() + static_cast<ptrdiff_t>(cell + j), std::move(n));
  }
}

void Table::merge_right(size_t row, size_t first, size_t last) {
  if (row >= rows.size() || first >= last || last >= rows[row].cells.size()) return;
  auto& cells = rows[row].cells;
  std::vector<Cell> taken(std::make_move_iterator(cells.begin() + static_cast<ptrdiff_t>(first) + 1),
                          std::make_move_iterator(cells.begin() + static_cast<ptrdiff_t>(last) + 1));
  cells.erase(cells.begin() + static_cast<ptrdiff_t>(first) + 1, cells.begin() + static_cast<ptrdiff_t>(last) + 1);
  Cell& target = cells[first];
  // Stored spans are added without the cap: 70 and 1 give 71, which still counts as 63.
  uint64_t span = stored_span_or_one(target);
  for (Cell& c : taken) {
    span += stored_span_or_one(c);
    for (Arc<Block>& b : c.blocks) {
      if (!is_empty_paragraph(b)) target.blocks.push_back(std::move(b));
    }
  }
  target.props.span = saturate_u32(span);
  // A leading empty paragraph goes only if other blocks follow, so this step cannot leave the cell
  // without a block.
  if (target.blocks.size() >= 2 && is_empty_paragraph(target.blocks.front())) target.blocks.erase(target.blocks.begin());
}

void Table::merge(size_t r0, size_t r1, size_t c0, size_t c1) {
  size_t n = rows.size();
  size_t last = n == 0 ? 0 : std::min(r1, n - 1);
  if (n > 0) {
    for (size_t r = r0; r <= last; ++r) {
      if (rows[r].cells.empty()) continue;
      auto a = cell_at_grid(r, c0);
      auto b = cell_at_grid(r, c1);
      if (!a || !b) continue;
      // Only cells to the right of *a are removed, so *a still names the merged cell afterwards.
      // Cells that reach beyond c0 or c1 are taken whole.
      merge_right(r, *a, *b);
      // Rows 1 to 3 become Restart, Continue, Continue; a merge within one row needs no mark.
      VMerge v = r0 == r1 ? VMerge::None : r == r0 ? VMerge::Restart : VMerge::Continue;
      rows[r].cells[*a].props.vmerge = v;
    }
  }
  if (!(r1 > r0 && r0 < n && !rows[r0].cells.empty())) return;
  auto t = cell_at_grid(r0, c0);
  if (!t) return;
  BlockList collected;
  for (size_t r = r0 + 1; r <= last; ++r) {
    auto k = cell_at_grid(r, c0);
    if (!k) continue;
    Cell& c = rows[r].cells[*k];
    BlockList blocks = std::move(c.blocks);
    // The list is cleared first because a moved-from list need not be empty. The covered cell then
    // keeps one empty paragraph.
    c.blocks.clear();
    c.blocks.push_back(empty_paragraph_block());
    for (Arc<Block>& b : blocks) {
      if (!is_empty_paragraph(b)) collected.push_back(std::move(b));
    }
  }
  auto& top = rows[r0].cells[*t].blocks;
  // The collected blocks follow the top cell's own, in row order.
  for (Arc<Block>& b : collected) top.push_back(std::move(b));
}

}  // namespace brivel::doc
