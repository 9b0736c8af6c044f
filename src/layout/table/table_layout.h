#pragma once
// A table laid out for a given width, independently of pages, and the
// cutting of one of its rows where a column ends.
//
// How this works. `layout_table` settles the column widths, places the
// table horizontally (alignment, indent, the first cell's border or margin
// as the document's compatibility mode wants), lays every cell's blocks out
// as a box (nested tables included, down to the box depth limit), resolves
// vertical merges and row height rules, and turns each row into placed
// items in row coordinates: fills, content, border rules and one cell
// marker per cell. Pagination places the rows, and asks `split_row` to cut
// one that does not fit: the cut falls at a line bottom, and the rest moves
// up so that it starts just above that line's successor.

#include "layout/page/layout_cache.h"
#include "layout/page/placed.h"

#include "doc/core/position.h"
#include "doc/core/story_ref.h"
#include "doc/fwd.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace brivel::layout::table {

/// One laid-out row: items with x from the table's left edge and y from the
/// row's top.
struct RowLayout {
  std::vector<page::Placed> items;
  float height = 0;
};

struct TableLayout {
  std::vector<RowLayout> rows;
  /// The table's left edge from the left of the available width (may be
  /// negative).
  float x = 0;
  float width = 0;
};

/// The least height of a row, and of the rest of a row that was cut.
inline constexpr float MIN_ROW_HEIGHT = 4;

/// Lays `table` (at `path` in `story`) out for the available `width`;
/// `depth` is 1 for a table in a story's own blocks and grows by one per
/// level of nesting. Never fails.
TableLayout layout_table(page::Ctx& ctx, const doc::StoryRef& story, const doc::Table& table, const doc::Path& path,
                         float width, uint64_t depth = 1);

/// The left margin of the first cell of the first row: its own, else the
/// table's, else its style's, else 5.4 pt.
float first_cell_left_margin(const page::Ctx& ctx, const doc::Table& table);

/// Cuts `row` for `available` height: (the part that stays, its height
/// `available`; the rest, moved up). None when nothing needs or can be cut:
/// the row then moves whole.
std::optional<std::pair<RowLayout, RowLayout>> split_row(const RowLayout& row, float available);

}  // namespace brivel::layout::table
