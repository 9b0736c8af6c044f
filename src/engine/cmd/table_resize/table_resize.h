#pragma once
// Resizing a table by a mouse drag in page points: a column border moves,
// a row's bottom border sets that row's height, and the handle just beyond
// the bottom-right corner scales the table.
//
// How it works
// ------------
// The table's geometry comes from its cell boxes on the page: the x of
// every grid line (lines no box reaches are interpolated by the grid's
// weights) and each drawn row's top and bottom. The drag's start picks the
// nearest border or the handle within reach; the drag's extent becomes a
// plan of column widths and row heights. At-least rows are laid out again
// after the change: a row drawn taller than asked (its content or the
// layout's rounding) has its setting lowered by the excess, and put back
// when that made it no shorter.

#include "doc/core/position.h"
#include "doc/core/story_ref.h"
#include "engine/cmd/table/table.h"
#include "engine/command.h"
#include "geom/geom.h"

#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace brivel::layout::page {
struct Page;
class PageList;
}  // namespace brivel::layout::page

namespace brivel::engine::cmd::table_resize {

/// The module's one row: "table.resizeDrag".
std::span<const CommandSpec> specs();

using table::CellBox;

/// One table row as drawn on one page.
struct DrawnRow {
  /// Grid line indices where the row's cells start and end, in box order.
  std::vector<uint64_t> borders;
  uint32_t row = 0;
  float top = 0;
  float bottom = 0;
};

struct ResizePlan {
  std::vector<std::pair<uint32_t, float>> row_heights;
  std::optional<std::vector<float>> widths;
};

struct ResizeTarget {
  enum class Grab : uint8_t { ColumnBorder, RowBorder, Handle };
  Grab grab = Grab::Handle;
  /// The grid line (ColumnBorder) or the row (RowBorder).
  uint64_t index = 0;
  doc::StoryRef story;
  doc::Path path;
  std::vector<float> edges;
  std::vector<DrawnRow> rows;
  bool ends_here = false;

  std::vector<float> widths() const;
  ResizePlan plan(float dx, float dy, bool shift) const;
};

/// The geometry of every table with cells on the page.
std::vector<ResizeTarget> tables_on(const layout::page::PageList& pages, const Session& session, uint64_t page);

/// What a drag starting at (x, y) grabs within `reach`.
std::optional<ResizeTarget> resize_target(const layout::page::PageList& pages, const Session& session,
                                          uint64_t page, float x, float y, float reach);

}  // namespace brivel::engine::cmd::table_resize
