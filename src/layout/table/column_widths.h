#pragma once
// The widths of a table's grid columns.
//
// How this works. Before a table's rows are laid out its columns get their
// widths: the grid's widths when it lists one per column (else equal
// shares of the available width), scaled to the table's preferred width,
// held to 1.5 times the available width unless the layout is fixed, and,
// for tables that are not fixed, fitted to what the cells hold. The content
// of a column is measured as a pair: the least width its cells need (the
// longest unbreakable run) and the width its cells would take unbroken (the
// widest line), cell margins included. A cell spanning several columns
// spreads what it needs beyond them evenly over them.
//
// `column_content` measures through the layout context's paragraph cache
// during page layout; `measure_table_columns` measures a table on its own
// for the AutoFit command, without a context, and `autofit_widths` shares
// an available width out over such measures.

#include "layout/table/regions.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace brivel::doc {
class Document;
struct Table;
struct Row;
}  // namespace brivel::doc

namespace brivel::layout::page {
struct Ctx;
}  // namespace brivel::layout::page

namespace brivel::layout::table {

/// The side margin of cells when neither the table nor its style sets one.
inline constexpr float DEFAULT_SIDE_MARGIN = 5.4f;
/// The narrowest a column becomes.
inline constexpr float MIN_COLUMN_WIDTH = 4;
/// The width of a grid column whose stored width is not a number.
inline constexpr float FALLBACK_COLUMN_WIDTH = 72;
/// The most columns the standalone measurement counts.
inline constexpr uint64_t MAX_MEASURED_COLUMNS = 63;
/// The most paragraphs one standalone measurement lays out.
inline constexpr uint64_t MAX_MEASURED_PARAGRAPHS = 4000;
/// The largest width AutoFit works with, points (22 inches).
inline constexpr float MAX_AUTOFIT_WIDTH = 1584;

/// The content widths of one grid column, cell margins included, points.
struct ColumnMeasure {
  float min = 0;
  float max = 0;

  friend bool operator==(const ColumnMeasure&, const ColumnMeasure&) = default;
};

/// The settled columns of one table.
struct ColumnWidths {
  /// One width per grid column.
  std::vector<float> widths;
  /// 0 followed by the running sums of `widths` (one more than widths).
  std::vector<float> edges;
  /// The sum of the widths: the table's width.
  float width = 0;

  friend bool operator==(const ColumnWidths&, const ColumnWidths&) = default;
};

/// The number of grid columns: the larger of the grid's length and the
/// widest row (the grid columns it skips before and after its cells plus
/// the sum of its cells' clamped spans), at least 1.
uint64_t column_count(const doc::Table& table);

/// The grid column at which the first cell of `row` starts: the columns
/// the row skips before its cells, at most 63.
uint64_t first_column(const doc::Row& row);

/// The left and right margins cells take when they set none: the table's,
/// else the style's, else 5.4 pt each.
std::pair<float, float> default_side_margins(const doc::Table& table, const doc::TableStyleProps* style);

/// The content measure of every grid column of `table` (its own style
/// resolved, `table_style_of`, as `style`; nesting depth `depth`, 1 for a
/// table in a story), laid out
/// through `ctx`'s paragraph cache; none when no cell has any content
/// width. Measuring may advance `ctx`'s equation counter; the caller puts
/// it back. `texts`, when given, keeps the cells' text layers of `style`
/// for the caller (table layout lays the cells out with the same ones).
std::optional<std::vector<ColumnMeasure>> column_content(page::Ctx& ctx, const doc::Table& table,
                                                         const doc::TableStyleProps* style, uint64_t depth,
                                                         CellTexts* texts = nullptr);

/// The column widths of `table` in the available width `available`: the
/// width step of table layout. Leaves `ctx`'s equation counter as it was.
ColumnWidths column_widths(page::Ctx& ctx, const doc::Table& table, float available,
                           const doc::TableStyleProps* style, uint64_t depth, CellTexts* texts = nullptr);

/// The content measure of every grid column (at most 63) of a table of
/// `document`, measured on its own: no layout context, no cache, at most
/// 4000 paragraphs.
std::vector<ColumnMeasure> measure_table_columns(const doc::Document& document, const doc::Table& table);

/// One width per measure, in order, sharing `available` (clamped to
/// 0..1584) out: the maxima when they fit, the minima when even those do
/// not, else each minimum plus the same share of its slack.
std::vector<float> autofit_widths(std::span<const ColumnMeasure> columns, float available);

}  // namespace brivel::layout::table
