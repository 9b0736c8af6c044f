#include "layout/table/column_widths.h"

#include "layout/page/layout_cache.h"

#include "doc/document/document.h"
#include "doc/table/table.h"

#include <algorithm>
#include <cmath>

namespace brivel::layout::table {

uint64_t column_count(const doc::Table& table) {
  uint64_t widest = table.grid.size();
  for (const doc::Row& row : table.rows) {
    uint64_t w = 0;
    for (const doc::Cell& cell : row.cells) w += cell.span();
    widest = std::max(widest, w);
  }
  return std::max<uint64_t>(widest, 1);
}

std::pair<float, float> default_side_margins(const doc::Table&, const doc::TableStyleProps*) {
  return {DEFAULT_SIDE_MARGIN, DEFAULT_SIDE_MARGIN};
}

std::optional<std::vector<ColumnMeasure>> column_content(page::Ctx&, const doc::Table&, const doc::TableStyleProps*,
                                                         uint64_t) {
  // FIXME: content measuring follows.
  return std::nullopt;
}

ColumnWidths column_widths(page::Ctx&, const doc::Table& table, float available, const doc::TableStyleProps*,
                           uint64_t) {
  ColumnWidths out;
  const uint64_t n = column_count(table);
  out.widths.assign(n, available / static_cast<float>(n));
  out.edges.push_back(0);
  for (float w : out.widths) {
    out.width += w;
    out.edges.push_back(out.width);
  }
  return out;
}

std::vector<ColumnMeasure> measure_table_columns(const doc::Document&, const doc::Table& table) {
  return std::vector<ColumnMeasure>(std::min(column_count(table), MAX_MEASURED_COLUMNS));
}

std::vector<float> autofit_widths(std::span<const ColumnMeasure> columns, float) {
  return std::vector<float>(columns.size(), 0.0f);
}

}  // namespace brivel::layout::table
