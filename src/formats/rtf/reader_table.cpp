// Table rows: RTF describes a row by its cell definitions (`\trowd` …
// `\cellx`) and then its cells' paragraphs, each cell ended by `\cell` and
// the row by `\row`. Rows in a run form one flat table; a nested table's
// paragraphs stay in the enclosing cell.

#include "formats/rtf/reader_state.h"

#include <algorithm>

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
  for (size_t i = 0; i < cells.size(); ++i) {
    model::Cell& cell = cells[i];
    const CellDef* def = i < m_defs.size() ? &m_defs[i] : nullptr;
    cell.shading = def ? def->background : std::nullopt;
    cell.header = m_header_row;
    if (def && def->vertical == Merge::First) cell.rowspan = 2;
    else if (def && def->vertical == Merge::Continue) cell.covered = true;
    if (def && def->horizontal == Merge::Continue && !row.empty()) {
      // A continuation widens the cell before it; its own content goes.
      row.back().colspan = std::min<uint32_t>(row.back().colspan + 1, model::MAX_FLOW_COLS);
      continue;
    }
    row.push_back(std::move(cell));
  }
  if (!row.empty() && m_rows.size() < MAX_ROWS) m_rows.push_back(std::move(row));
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
  model::FTable table;
  table.rows = std::move(m_rows);
  m_rows.clear();
  m_blocks.emplace_back(std::move(table));
}

}  // namespace brivel::formats::rtf
