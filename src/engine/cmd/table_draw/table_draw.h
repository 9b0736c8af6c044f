#pragma once
// The table pen: strokes given in page points on the laid-out document.
//
// How it works
// ------------
// A point is a page index from 0 and x, y in points from the page's
// top-left corner. The page's placed cell items give one CellBox per laid-out
// cell, tied to its table by (story, table path). A stroke outside every
// table that spans at least 12 pt each way draws a one-cell table at the
// paragraph under its start; a straight line inside a table splits the
// cells it crosses (a horizontal line one row, a vertical line a column).
// The eraser merges the two cells on either side of the border nearest a
// point. Every edit ends in `finish`, which puts the caret in the changed
// cell and restamps the table so the next layout redraws it.

#include "doc/core/position.h"
#include "doc/core/story_ref.h"
#include "doc/table/table.h"
#include "engine/cmd/table/table.h"
#include "engine/command.h"
#include "geom/geom.h"

#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

namespace brivel::layout::page {
struct Page;
class PageList;
struct Placed;
}  // namespace brivel::layout::page

namespace brivel::engine::cmd::table_draw {

/// The module's rows: "table.draw", "table.eraser".
std::span<const CommandSpec> specs();

using table::CellBox;
using table::cell_boxes;

/// The box of the innermost table containing the point (edges included);
/// the last one among equally deep boxes.
std::optional<CellBox> table_at(std::span<const CellBox> boxes, float x, float y);

struct BoxStroke {
  geom::Rect rect;
};
struct VerticalStroke {
  float x, top, bottom;
};
struct HorizontalStroke {
  float y, left, right;
};
using PenStroke = std::variant<BoxStroke, VerticalStroke, HorizontalStroke>;

/// The stroke's meaning on the page: a box outside every table, a straight
/// line inside one, or nothing.
std::optional<PenStroke> stroke(const layout::page::PageList& pages, uint64_t page, float x0, float y0, float x1,
                                float y1);
/// The same among the given cell boxes of the stroke's page.
std::optional<PenStroke> stroke(std::span<const CellBox> boxes, float x0, float y0, float x1, float y1);

/// The cell boxes of the page that the pen takes for tables: all of them,
/// but with change tracking on none of a table deleted whole, which the
/// page still shows struck through and a reader does not see (a stroke
/// there is one outside every table).
std::vector<CellBox> pen_boxes(const Session& session, const layout::page::PageList& pages, uint64_t page);

/// The first and last row of the vertical merge group holding the cell.
std::pair<uint32_t, uint32_t> vgroup(std::span<const doc::Row> rows, uint32_t row, uint32_t cell);

/// Puts the caret at the start of the cell (indices clamped), restamps the
/// table and answers with the selection.
[[nodiscard]] CmdResult<json::Value> finish(Session& session, doc::StoryRef story, const doc::Path& table_path,
                                            uint32_t row, uint32_t cell);

/// The border under a point, for the eraser.
struct EraseTarget {
  doc::StoryRef story;
  doc::Path path;
  std::pair<uint32_t, uint32_t> first;
  std::pair<uint32_t, uint32_t> second;
  bool vertical = false;
  float distance = 0;
  size_t depth = 0;
};
std::optional<EraseTarget> erase_target(const layout::page::PageList& pages, uint64_t page, float x, float y);

}  // namespace brivel::engine::cmd::table_draw
