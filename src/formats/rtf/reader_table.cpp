// Table rows: RTF describes a row by its cell definitions (`\trowd` …
// `\cellx`) and then its cells' paragraphs, each cell ended by `\cell` and
// the row by `\row`. Rows in a run form one flat table; a nested table's
// paragraphs stay in the enclosing cell.

#include "formats/rtf/reader_state.h"

#include <algorithm>
#include <functional>

namespace brivel::formats::rtf {

void Reader::table_word(const Word& word) {
  switch (word.w) {
    case W::Trowd:
      m_defs.clear();
      m_header_row = false;
      m_pending_background.reset();
      m_pending_vertical = Merge::None;
      m_pending_horizontal = Merge::None;
      return;
    case W::Trhdr:
      m_header_row = true;
      return;
    case W::Clcbpat:
      m_pending_background = colour(word.n());
      return;
    case W::Clmgf:
      m_pending_horizontal = Merge::First;
      return;
    case W::Clmrg:
      m_pending_horizontal = Merge::Continue;
      return;
    case W::Clvmgf:
      m_pending_vertical = Merge::First;
      return;
    case W::Clvmrg:
      m_pending_vertical = Merge::Continue;
      return;
    case W::Cellx: {
      CellDef def{m_pending_background, word.n(), m_pending_vertical, m_pending_horizontal};
      m_pending_background.reset();
      m_pending_vertical = Merge::None;
      m_pending_horizontal = Merge::None;
      if (m_defs.size() < MAX_CELLS) m_defs.push_back(def);
      return;
    }
    case W::Cell:
      end_cell();
      return;
    case W::Row:
      end_row();
      return;
    default:
      return;
  }
}

void Reader::end_cell() {
  // Every \cell ends a paragraph, even right after a \par.
  end_para(true);
  if (m_stop) return;
  std::vector<model::FBlock> blocks = std::move(m_cell_blocks);
  m_cell_blocks.clear();
  if (m_row.size() >= MAX_CELLS) return;
  model::Cell cell;
  cell.blocks = std::move(blocks);
  m_row.push_back(std::move(cell));
}

void Reader::end_row() {
  // Text after the last \cell is one more cell.
  if (m_has_content) end_cell();
  if (m_stop) return;
  std::vector<model::Cell> cells = std::move(m_row);
  m_row.clear();
  std::vector<model::Cell> row;
  row.reserve(cells.size());
  std::optional<std::vector<int32_t>> edges(std::in_place);
  for (size_t i = 0; i < cells.size(); ++i) {
    model::Cell& cell = cells[i];
    const CellDef* def = i < m_defs.size() ? &m_defs[i] : nullptr;
    if (!def) edges.reset();
    cell.shading = def ? def->background : std::nullopt;
    cell.header = m_header_row;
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
  if (!row.empty() && m_rows.size() < MAX_ROWS) {
    m_rows.push_back(std::move(row));
    m_row_edges.push_back(std::move(edges));
  }
}

void Reader::spans_from_edges() {
  // A cell merged across columns is usually written as one wider cell of
  // its row, not with merge words: when one row has every edge that any row
  // has, those edges are the table's columns, and each cell spans the
  // columns up to its own edge.
  // Edges closer than this (twips) are one.
  constexpr int32_t TOLERANCE = 10;
  std::vector<int32_t> all;
  for (const auto& edges : m_row_edges) {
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
  const bool differ = std::ranges::any_of(m_row_edges, [&](const auto& edges) {
    return edges && edges->size() != columns.size();
  });
  const bool finest = std::ranges::any_of(m_row_edges, [&](const auto& edges) {
    return edges && edges->size() == columns.size();
  });
  if (!differ || !finest) return;
  const auto column_after = [&](int32_t edge) {
    size_t k = 0;
    while (k < columns.size() && int64_t{columns[k]} + TOLERANCE < edge) ++k;
    return k + 1;
  };
  for (size_t r = 0; r < m_rows.size() && r < m_row_edges.size(); ++r) {
    if (!m_row_edges[r] || m_row_edges[r]->size() != m_rows[r].size()) continue;
    const std::vector<int32_t>& edges = *m_row_edges[r];
    std::vector<uint32_t> spans;
    size_t before = 0;
    for (const int32_t edge : edges) {
      const size_t after = column_after(edge);
      if (after <= before || after > columns.size()) break;
      spans.push_back(static_cast<uint32_t>(after - before));
      before = after;
    }
    if (spans.size() != m_rows[r].size()) continue;
    for (size_t i = 0; i < spans.size(); ++i) m_rows[r][i].colspan = spans[i];
  }
}

void Reader::close_table() {
  if (!m_cell_blocks.empty()) {
    model::Cell cell;
    cell.blocks = std::move(m_cell_blocks);
    m_cell_blocks.clear();
    m_row.push_back(std::move(cell));
    end_row();
  } else if (!m_row.empty()) {
    end_row();
  }
  if (m_rows.empty()) return;
  spans_from_edges();
  model::FTable table;
  table.rows = std::move(m_rows);
  m_rows.clear();
  m_row_edges.clear();
  m_blocks.emplace_back(std::move(table));
}

}  // namespace brivel::formats::rtf
