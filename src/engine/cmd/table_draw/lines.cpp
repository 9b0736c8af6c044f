// Splitting cells along a pen line: a horizontal line divides one row into
// two, a vertical line divides the crossed cells into two columns.

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/table/table.h"
#include "engine/cmd/table_draw/handlers.h"
#include "engine/session.h"
#include "layout/page/placed.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace brivel::engine::cmd::table_draw {
namespace {

// Edits a table along the pen's line. Both splits hand the page's cell boxes and a crossing test
// to crossed, which settles on one table and lists its crossed cells; they then work out the edit
// on a read-only view, take the mutable table and end in finish. Row and cell indices come from
// the laid-out page, so they are checked against the document's own counts before use. Refusals of
// the line itself come before the first change, so a refused line leaves the table as it was.
struct Crossed {
  doc::StoryRef story;
  doc::Path path;
  /// (row, cell, rectangle), sorted by (row, cell), without repeats.
  std::vector<std::tuple<uint32_t, uint32_t, geom::Rect>> cells;
  // Every box of the chosen table on this page, crossed or not; split_rows reads the drawn top and
  // bottom of the row from them.
  std::vector<CellBox> boxes;
};

using Test = std::function<bool(const geom::Rect&)>;

// The point (mx, my) is the middle of the line. The innermost table holding it is chosen first,
// and the test then only picks cells within that table, so a line never edits a table and one
// nested in it together.
std::optional<Crossed> crossed(std::vector<CellBox> boxes, float mx, float my, const Test& crosses) {
  std::optional<CellBox> chosen = table_at(boxes, mx, my);
  if (!chosen) {
    // The middle may lie in no box although the line does cross cells. Then the deepest crossed
    // table is taken, and the later box among equally deep ones.
    for (const CellBox& b : boxes) {
      if (crosses(b.rect) && (!chosen || b.path.size() >= chosen->path.size())) chosen = b;
    }
  }
  if (!chosen) return std::nullopt;
  Crossed out{chosen->story, chosen->path, {}, {}};
  for (const CellBox& b : boxes) {
    if (b.story == out.story && b.path == out.path) {
      out.boxes.push_back(b);
      if (crosses(b.rect)) out.cells.emplace_back(b.row, b.cell, b.rect);
    }
  }
  // A cell may have more than one box that passes. The stable sort keeps such boxes in page order,
  // so the removal of repeats below keeps the first one's rectangle.
  std::stable_sort(out.cells.begin(), out.cells.end(), [](const auto& a, const auto& b) {
    return std::pair(std::get<0>(a), std::get<1>(a)) < std::pair(std::get<0>(b), std::get<1>(b));
  });
  out.cells.erase(std::unique(out.cells.begin(), out.cells.end(),
                              [](const auto& a, const auto& b) {
                                return std::get<0>(a) == std::get<0>(b) && std::get<1>(a) == std::get<1>(b);
                              }),
                  out.cells.end());
  return out;
}

// Copies the properties but not the content. Span and vertical merge come along too, so callers
// overwrite whichever of them must differ in the new cell.
doc::Cell empty_like(const doc::Cell& from) {
  doc::Cell c = doc::Cell::empty();
  c.props = from.props;
  return c;
}

}  // namespace

CmdResult<json::Value> split_rows(Session& session, const layout::page::PageList& pages, uint64_t page,
                                  const HorizontalStroke& line) {
  // The line must run more than 3 pt inside the top and bottom edges and cover at least half the
  // cell's width. A cell 80 wide and 20 high at y 100 needs y between 103 and 117 and 40 pt of
  // overlap.
  const Test test = [&](const geom::Rect& b) {
    return line.y > b.y + 3 && line.y < b.y + b.h - 3 &&
           std::min(line.right, b.x + b.w) - std::max(line.left, b.x) >= 0.5f * b.w;
  };
  const auto found = crossed(pen_boxes(session, pages, page), (line.left + line.right) / 2, line.y, test);
  if (!found || found->cells.empty()) return std::unexpected(fail("the line doesn't cross a table cell"));
  const uint32_t r = std::get<0>(found->cells.front());
  for (const auto& c : found->cells) {
    if (std::get<0>(c) != r) return std::unexpected(fail("draw the line within one row"));
  }
  float top = INFINITY;
  float bottom = -INFINITY;
  for (const CellBox& b : found->boxes) {
    if (b.row != r) continue;
    top = std::min(top, b.rect.y);
    bottom = std::max(bottom, b.rect.y + b.rect.h);
  }
  const doc::Table* seen = session.doc.table(found->story, found->path);
  if (!seen) return std::unexpected(fail("the table isn't there any more"));
  // One row is about to be added, so a table of 32766 rows may still grow to 32767 but no further.
  if (seen->rows.size() > 32766) return std::unexpected(fail("the table has too many rows"));
  std::set<uint32_t> crossed_cells;
  for (const auto& c : found->cells) crossed_cells.insert(std::get<1>(c));
  // The new row gives crossed cells no vertical merge, which would cut a merge running through
  // them in two. Cells that aren't crossed may be merged, as the loop below carries their merge
  // on.
  if (r < seen->rows.size()) {
    const doc::Row& row = seen->rows[r];
    for (uint32_t k : crossed_cells) {
      if (k < row.cells.size() && row.cells[k].props.vmerge != doc::VMerge::None) {
        return std::unexpected(
            fail("splitting a vertically merged cell across rows isn't supported; erase its merge first"));
      }
    }
  }
  auto t = session.doc.table_mut(found->story, found->path);
  if (!t) return std::unexpected(CmdError::from(t.error()));
  doc::Table& table = **t;
  // The bounds test above merely skips the merge check, so a row index past the end has to be
  // refused here before it is used.
  if (r >= table.rows.size()) return std::unexpected(fail("the row isn't there any more"));

  doc::Row& row = table.rows[r];
  doc::Row added;
  added.props = row.props;
  // The other row properties carry over, but the lower half doesn't become a header row along with
  // the upper one.
  added.props.header = false;
  // The drawn height is shared out at the line: a row drawn from y 100 to 140 and cut at 115 gets
  // 15 and 25. Exact stays exact, any other rule becomes at-least, and each part stays within 1 to
  // 1584 pt.
  if (top < bottom && std::isfinite(top) && std::isfinite(bottom)) {
    const doc::HeightRule rule =
        row.props.height_rule == doc::HeightRule::Exact ? doc::HeightRule::Exact : doc::HeightRule::AtLeast;
    row.props.height = std::clamp(line.y - top, 1.0f, 1584.0f);
    row.props.height_rule = rule;
    added.props.height = std::clamp(bottom - line.y, 1.0f, 1584.0f);
    added.props.height_rule = rule;
  }
  // The new row repeats each cell and its span, so both rows cover the same grid columns. A
  // crossed cell gets a separate empty cell below it; any other must still look whole, so its
  // lower part continues a vertical merge that the upper part starts unless it already belongs to
  // one.
  for (uint32_t k = 0; k < row.cells.size(); ++k) {
    doc::Cell c = empty_like(row.cells[k]);
    if (crossed_cells.contains(k)) {
      c.props.vmerge = doc::VMerge::None;
    } else {
      c.props.vmerge = doc::VMerge::Continue;
      if (row.cells[k].props.vmerge == doc::VMerge::None) row.cells[k].props.vmerge = doc::VMerge::Restart;
    }
    added.cells.push_back(std::move(c));
  }
  // The insertion may move the rows in memory, so row must not be used after it.
  table.rows.insert(table.rows.begin() + r + 1, std::move(added));
  return finish(session, found->story, found->path, r + 1, std::get<1>(found->cells.front()));
}

// Finds where the line falls in the table's grid, then either splits the crossed cells at a grid
// edge that already exists or divides one grid column in two, which touches the rows that aren't
// crossed as well.
CmdResult<json::Value> split_columns(Session& session, const layout::page::PageList& pages, uint64_t page,
                                     const VerticalStroke& line) {
  const Test test = [&](const geom::Rect& b) {
    return line.x > b.x + 3 && line.x < b.x + b.w - 3 &&
           std::min(line.bottom, b.y + b.h) - std::max(line.top, b.y) >= 0.5f * b.h;
  };
  const auto found = crossed(pen_boxes(session, pages, page), line.x, (line.top + line.bottom) / 2, test);
  if (!found || found->cells.empty()) return std::unexpected(fail("the line doesn't cross a table cell"));
  const doc::Table* seen = session.doc.table(found->story, found->path);
  if (!seen) return std::unexpected(fail("the table isn't there any more"));

  // Running sums of the column widths: a grid of 100 and 50 gives 0, 100, 150. Negative widths
  // count as 0, so the edges never decrease.
  std::vector<float> edges{0};
  for (float g : seen->grid) edges.push_back(edges.back() + std::max(g, 0.0f));

  // The first crossed cell ties page coordinates to the grid: its grid edges are matched with the
  // sides of its drawn rectangle.
  const auto& [r0, c0, rect] = found->cells.front();
  uint64_t s = 0;
  uint64_t n = 1;
  if (r0 < seen->rows.size()) {
    const doc::Row& row = seen->rows[r0];
    s = start_col(row, c0);
    if (c0 < row.cells.size()) n = table::eff_span(row.cells[c0]);
  }
  const float left = s < edges.size() ? edges[s] : 0.0f;
  const float right = s + n < edges.size() ? edges[s + n] : edges.back();
  // The drawn width may differ from the grid's, so the position is carried over as a fraction. A
  // cell spanning grid 100 to 200, drawn 50 wide at x 72 and crossed at x 87, gives 100 + 100 * 15
  // / 50 = 130.
  const float g = left + (right - left) * ((line.x - rect.x) / std::max(rect.w, 1.0f));
  if (!std::isfinite(g) || g <= 0) return std::unexpected(fail("the line doesn't cross a table cell"));

  std::set<std::pair<uint32_t, uint32_t>> in;
  for (const auto& c : found->cells) in.emplace(std::get<0>(c), std::get<1>(c));

  // Each row of a vertical merge must have its cell among the crossed ones. Splitting only some
  // would leave the rows of one merged cell with different spans. Rows without a crossed box on
  // this page count as not crossed.
  for (const auto& [cr, cc, _] : found->cells) {
    const auto [first, last] = vgroup(seen->rows, cr, cc);
    const uint64_t col = cr < seen->rows.size() ? start_col(seen->rows[cr], cc) : 0;
    for (uint32_t t = first; t <= last && t < seen->rows.size(); ++t) {
      const auto k = covering(seen->rows[t], col);
      if (!k || !in.contains({t, static_cast<uint32_t>(*k)})) {
        return std::unexpected(fail("the line crosses only part of a merged cell; draw it across the whole cell"));
      }
    }
  }

  const size_t grid_len = seen->grid.size();
  std::optional<size_t> reuse;
  // An inner edge less than 3 pt away is used again instead of adding a sliver of a column. The
  // table's two outer edges are left out of the search.
  for (size_t k = 1; k < grid_len; ++k) {
    if (std::fabs(edges[k] - g) < 3) {
      reuse = k;
      break;
    }
  }
  // The grid column to divide, which is the first one ending past g, or the last one if none does.
  size_t a = grid_len == 0 ? 0 : grid_len - 1;
  if (!reuse) {
    for (size_t k = 0; k < grid_len; ++k) {
      if (edges[k + 1] > g) {
        a = k;
        break;
      }
    }
    // The limit matters only here, since splitting at an existing edge adds no grid column.
    if (grid_len >= 63) {
      return std::unexpected(CmdError::failed(fmt::format("a table can't have more than {} columns", 63)));
    }
  }

  auto t = session.doc.table_mut(found->story, found->path);
  if (!t) return std::unexpected(CmdError::from(t.error()));
  doc::Table& table = **t;

  if (reuse) {
    const size_t k = *reuse;
    bool split = false;
    for (const auto& [cr, cc] : in) {
      if (cr >= table.rows.size() || cc >= table.rows[cr].cells.size()) continue;
      doc::Row& row = table.rows[cr];
      const uint64_t f = start_col(row, cc);
      const uint64_t span = table::eff_span(row.cells[cc]);
      // Only a cell with the edge strictly inside it is split. One starting at column 1 with span
      // 3 and cut at edge 2 keeps span 1, and the new cell gets 1 + 3 - 2 = 2.
      if (f < k && k < f + span) {
        doc::Cell added = empty_like(row.cells[cc]);
        added.props.span = static_cast<uint32_t>(f + span - k);
        row.cells[cc].props.span = static_cast<uint32_t>(k - f);
        row.cells.insert(row.cells.begin() + cc + 1, std::move(added));
        split = true;
      }
    }
    // The crossed cells already end or start at this edge, so no span was changed.
    if (!split) return std::unexpected(fail("there's already a border there"));
  } else {
    const float e1 = a < edges.size() ? edges[a] : 0.0f;
    const float e2 = a + 1 < edges.size() ? edges[a + 1] : e1;
    // Both parts must be at least 3 pt wide. This also turns away lines next to the table's outer
    // edges, which the search above doesn't look at.
    if (g - e1 < 3 || e2 - g < 3) return std::unexpected(fail("there's already a border there"));
    if (a < table.grid.size()) {
      table.grid[a] = g - e1;
    } else {
      table.grid.push_back(g - e1);
    }
    table.grid.insert(table.grid.begin() + static_cast<std::ptrdiff_t>(std::min(a + 1, table.grid.size())), e2 - g);
    // The grid now has one column more, so each row reaching column a must cover one more. With a
    // at 2, a crossed cell starting at 1 with span 2 becomes spans 2 and 1; a cell that isn't
    // crossed becomes span 3 and keeps its place.
    for (uint32_t r = 0; r < table.rows.size(); ++r) {
      doc::Row& row = table.rows[r];
      const auto k = covering(row, a);
      if (!k) continue;
      const uint64_t f = start_col(row, *k);
      const uint64_t span = table::eff_span(row.cells[*k]);
      if (in.contains({r, static_cast<uint32_t>(*k)})) {
        doc::Cell added = empty_like(row.cells[*k]);
        added.props.span = static_cast<uint32_t>(span + f - a);
        row.cells[*k].props.span = static_cast<uint32_t>(a + 1 - f);
        row.cells.insert(row.cells.begin() + static_cast<std::ptrdiff_t>(*k) + 1, std::move(added));
      } else {
        row.cells[*k].props.span = static_cast<uint32_t>(span + 1);
      }
    }
  }
  table::sync_cell_widths(table);
  // The caret goes to the cell right of the first crossed one.
  return finish(session, found->story, found->path, r0, c0 + 1);
}

}  // namespace brivel::engine::cmd::table_draw
