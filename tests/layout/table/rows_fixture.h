#pragma once
// Small tables for the tests of rows and cells: paragraphs of exactly 20 pt
// lines, cells without margins, fixed grids (no content measuring).

#include "layout/page/placed.h"

#include "table_fixture.h"

#include "doc/document/document.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>
#include <vector>

namespace brivel::layout::table::test {

/// A paragraph whose lines are exactly 20 pt, with no space around it.
inline doc::Paragraph line20(std::string_view text = "a line") {
  doc::Paragraph p = doc::Paragraph::with_text(text, {});
  p.props.make_mut().line_spacing = doc::LineSpacing{doc::LineSpacing::Rule::Exactly, 20};
  p.props.make_mut().space_before = 0;
  p.props.make_mut().space_after = 0;
  return p;
}

/// A cell of `lines` one-line paragraphs (none: no blocks at all).
inline doc::Cell cell_of(size_t lines, uint32_t span = 1) {
  doc::Cell c;
  c.props.span = span;
  for (size_t i = 0; i < lines; ++i) c.blocks.push_back(doc::para_block(line20()));
  return c;
}

/// A fixed table over `grid` with no style, no borders and cells without
/// margins; rows of `cells_per_row` cells of one line each.
inline doc::Table plain_table(std::vector<float> grid, size_t rows) {
  doc::Table t;
  t.grid = grid;
  t.props.fixed = true;
  t.props.cell_margins = doc::CellMargins{0.0f, 0.0f, 0.0f, 0.0f};
  for (size_t r = 0; r < rows; ++r) {
    doc::Row row;
    for (size_t c = 0; c < grid.size(); ++c) row.cells.push_back(cell_of(1));
    t.rows.push_back(std::move(row));
  }
  return t;
}

/// The items of kind T among `items`.
template <typename T>
std::vector<T> of_kind(const std::vector<page::Placed>& items) {
  std::vector<T> out;
  for (const page::Placed& p : items)
    if (const auto* x = page::item_as<T>(p)) out.push_back(*x);
  return out;
}

inline doc::Border single(float width) { return doc::Border{doc::BorderStyle::Single, width, std::nullopt, 0}; }

}  // namespace brivel::layout::table::test
