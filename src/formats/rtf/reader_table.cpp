// Table rows: RTF describes a row by its cell definitions (`\trowd` …
// `\cellx`) and then its cells' paragraphs, each cell ended by `\cell` and
// the row by `\row`. Rows in a run form one table. A table inside a cell
// has its paragraphs marked with its depth (`\itap2` and deeper), its cells
// ended by `\nestcell` and each row by a `\nesttableprops` group holding
// the row's definition and `\nestrow`; it ends where a paragraph of a
// shallower depth ends, and becomes a block of the enclosing cell.

#include "formats/rtf/reader_state.h"

#include <algorithm>
#include <functional>

namespace brivel::formats::rtf {

void Reader::table_word(const Word& word, size_t depth) {
  switch (word.w) {
    case W::Cell:
      end_cell(1);
      return;
    case W::Row:
      end_row(1);
      return;
    case W::Nestcell: {
      const size_t nested = nested_depth();
      if (nested > MAX_TABLE_DEPTH) {
        // Too deep to keep as a table: the cell's paragraphs join the
        // deepest cell kept.
        count(&ReadReport::nested_cells);
        end_para(MAX_TABLE_DEPTH);
      } else {
        end_cell(nested);
      }
      return;
    }
    case W::Nestrow:
      // Outside its definition group: a row without definitions.
      if (nested_depth() <= MAX_TABLE_DEPTH) end_row(nested_depth());
      return;
    default:
      break;
  }
  TableLevel& table = table_at(depth);
  switch (word.w) {
    case W::Trowd:
      table.defs.clear();
      table.header_row = false;
      table.pending_background.reset();
      table.pending_vertical = Merge::None;
      table.pending_horizontal = Merge::None;
      return;
    case W::Trhdr:
      table.header_row = true;
      return;
    case W::Clcbpat:
      table.pending_background = colour(word.n());
      return;
    case W::Clmgf:
      table.pending_horizontal = Merge::First;
      return;
    case W::Clmrg:
      table.pending_horizontal = Merge::Continue;
      return;
    case W::Clvmgf:
      table.pending_vertical = Merge::First;
      return;
    case W::Clvmrg:
      table.pending_vertical = Merge::Continue;
      return;
    case W::Cellx: {
      CellDef def{table.pending_background, word.n(), table.pending_vertical, table.pending_horizontal};
      table.pending_background.reset();
      table.pending_vertical = Merge::None;
      table.pending_horizontal = Merge::None;
      if (table.defs.size() < MAX_CELLS) table.defs.push_back(def);
      return;
    }
    default:
      return;
  }
}

size_t Reader::nested_depth() const { return static_cast<size_t>(std::max<int32_t>(m_st.itap, 2)); }

void Reader::nested_row_word(const Word& word) {
  // The definition describes the row just filled, of the table as deep as
  // the group's paragraph state says; past the depth kept there is none.
  const size_t nested = nested_depth();
  if (nested > MAX_TABLE_DEPTH) return;
  switch (word.w) {
    case W::Nestrow:
      end_row(nested);
      return;
    case W::Trowd:
    case W::Trhdr:
    case W::Clcbpat:
    case W::Clmgf:
    case W::Clmrg:
    case W::Clvmgf:
    case W::Clvmrg:
    case W::Cellx:
      table_word(word, nested);
      return;
    default:
      return;
  }
}

TableLevel& Reader::table_at(size_t depth) {
  depth = std::clamp<size_t>(depth, 1, MAX_TABLE_DEPTH);
  while (m_tables.size() < depth) m_tables.emplace_back();
  return m_tables[depth - 1];
}

void Reader::close_deeper(size_t depth) {
  while (m_tables.size() > std::max<size_t>(depth, 1)) close_innermost();
}

void Reader::end_cell(size_t depth) {
  // Every \cell ends a paragraph, even right after a \par.
  end_para(depth);
  if (m_stop) return;
  TableLevel& table = table_at(depth);
  std::vector<model::FBlock> blocks = std::move(table.cell_blocks);
  table.cell_blocks.clear();
  if (table.row.size() >= MAX_CELLS) return;
  model::Cell cell;
  cell.blocks = std::move(blocks);
  table.row.push_back(std::move(cell));
}

void Reader::end_row(size_t depth) {
  // Text after the last \cell is one more cell.
  if (m_has_content) end_cell(depth);
  if (m_stop) return;
  close_deeper(depth);
  TableLevel& table = table_at(depth);
  std::vector<model::Cell> cells = std::move(table.row);
  table.row.clear();
  std::vector<model::Cell> row;
  row.reserve(cells.size());
  std::optional<std::vector<int32_t>> edges(std::in_place);
  for (size_t i = 0; i < cells.size(); ++i) {
    model::Cell& cell = cells[i];
    const CellDef* def = i < table.defs.size() ? &table.defs[i] : nullptr;
    if (!def) edges.reset();
    cell.shading = def ? def->background : std::nullopt;
    cell.header = table.header_row;
    if (def && def->vertical == Merge::First) cell.rowspan = 2;
    else if (def && def->vertical == Merge::Continue) cell.covered = true;
    if (def && def->horizontal == Merge::Continue && !row.empty()) {
      // A continuation widens the cell before it; its own content goes.
      row.back().colspan = std::min<uint32_t>(row.back().colspan + 1, model::MAX_FLOW_COLS);
      if (edges && !edges->empty()) edges->back() = def->right;
      continue;
    }
    row.push_back(std::move(cell));
    if (edges) edges->push_back(def->right);
  }
  if (edges && std::ranges::adjacent_find(*edges, std::greater_equal<>()) != edges->end()) edges.reset();
  if (!row.empty() && table.rows.size() < MAX_ROWS) {
    table.rows.push_back(std::move(row));
    table.row_edges.push_back(std::move(edges));
  }
}

void Reader::spans_from_edges(TableLevel& table) {
  // A cell merged across columns is usually written as one wider cell of
  // its row, not with merge words: when one row has every edge that any row
  // has, those edges are the table's columns, and each cell spans the
  // columns up to its own edge.
  // Edges closer than this (twips) are one.
  constexpr int32_t TOLERANCE = 10;
  std::vector<int32_t> all;
  for (const auto& edges : table.row_edges) {
    if (edges) all.insert(all.end(), edges->begin(), edges->end());
  }
  if (all.empty()) return;
  std::ranges::sort(all);
  std::vector<int32_t> columns{all.front()};
  for (const int32_t edge : all) {
    if (int64_t{edge} - columns.back() > TOLERANCE) columns.push_back(edge);
  }
  if (columns.size() > model::MAX_FLOW_COLS) return;
  // Where every row divides the table alike, the spans stand as they are;
  // and only a row that has every edge makes the columns: rows whose edges
  // cross each other stay as they are.
  const bool differ = std::ranges::any_of(table.row_edges, [&](const auto& edges) {
    return edges && edges->size() != columns.size();
  });
  const bool finest = std::ranges::any_of(table.row_edges, [&](const auto& edges) {
    return edges && edges->size() == columns.size();
  });
  if (!differ || !finest) return;
  const auto column_after = [&](int32_t edge) {
    size_t k = 0;
    while (k < columns.size() && int64_t{columns[k]} + TOLERANCE < edge) ++k;
    return k + 1;
  };
  for (size_t r = 0; r < table.rows.size() && r < table.row_edges.size(); ++r) {
    if (!table.row_edges[r] || table.row_edges[r]->size() != table.rows[r].size()) continue;
    const std::vector<int32_t>& edges = *table.row_edges[r];
    std::vector<uint32_t> spans;
    size_t before = 0;
    for (const int32_t edge : edges) {
      const size_t after = column_after(edge);
      if (after <= before || after > columns.size()) break;
      spans.push_back(static_cast<uint32_t>(after - before));
      before = after;
    }
    if (spans.size() != table.rows[r].size()) continue;
    for (size_t i = 0; i < spans.size(); ++i) table.rows[r][i].colspan = spans[i];
  }
}

void Reader::close_innermost() {
  const size_t depth = m_tables.size();
  TableLevel& table = m_tables.back();
  if (!table.cell_blocks.empty()) {
    model::Cell cell;
    cell.blocks = std::move(table.cell_blocks);
    table.cell_blocks.clear();
    table.row.push_back(std::move(cell));
    end_row(depth);
  } else if (!table.row.empty()) {
    end_row(depth);
  }
  std::optional<model::FTable> made;
  if (!table.rows.empty()) {
    spans_from_edges(table);
    made.emplace();
    made->rows = std::move(table.rows);
  }
  table.rows.clear();
  table.row_edges.clear();
  if (depth == 1) {
    if (made) m_blocks.emplace_back(std::move(*made));
    return;
  }
  m_tables.pop_back();
  if (made) m_tables.back().cell_blocks.emplace_back(std::move(*made));
}

void Reader::close_table() {
  while (m_tables.size() > 1) close_innermost();
  close_innermost();
}

}  // namespace brivel::formats::rtf
