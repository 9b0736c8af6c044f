// The drag-resize command: the table's drawn geometry, what the drag
// grabbed, the plan, and the at-least correction.

#include "engine/cmd/table_resize/table_resize.h"

#include "base/try.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/table/table.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"
#include "layout/page/placed.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace brivel::engine::cmd::table_resize {
namespace {

// Resizes a table by a mouse drag on the laid-out page. resize_target finds what the drag's start
// grabbed, using tables_on and geometry to turn the page's cell boxes into column edges and row
// extents. ResizeTarget::plan then computes new widths and heights without changing the document,
// and resize_drag writes them. Rows that come out taller than asked get a second attempt, judged
// by laying the page out again. For that, touch has to follow each round of writes, before the
// next measure, so that the layout is made anew.
[[nodiscard]] CmdResult<json::Value> resize_drag(Session& session, const json::Value& params);

const std::array<CommandSpec, 1> SPECS = {{
    {"table.resizeDrag", "Resize Table by Dragging", "Table Layout › Cell Size", "",
     R"~({"page": n, "x": pt, "y": pt, "toX": pt, "toY": pt, "shift"?: bool, "reach"?: pt} (a mouse drag in page points, 0-based page, starting on a table border or the resize handle: a column border moves (the column to its right gives or takes the difference, so the table keeps its width; with shift, or on the table's right edge, only the column left of it changes); a row's bottom border sets that row's height; the handle just outside the bottom-right corner scales every column and the rows on that page. `reach` (default 3) is how near the start has to be.))~",
     always, resize_drag, true, RECORDED},
}};

// The boxes must not be empty and must all belong to this table, as the first one supplies story
// and path. Gives nothing for a table without columns, with more than 63, or whose outer edges no
// box on the page shows.
std::optional<ResizeTarget> geometry(const doc::Table& table, std::span<const CellBox> boxes) {
  const uint64_t n = table.cols();
  if (n == 0 || n > 63) return std::nullopt;
  ResizeTarget out;
  out.story = boxes.front().story;
  out.path = boxes.front().path;
  // One x for each grid edge, left empty until some cell on the page starts or ends there. An edge
  // covered by spanning cells in every drawn row stays empty and is worked out below.
  std::vector<std::optional<float>> edges(n + 1);
  for (const CellBox& b : boxes) {
    uint64_t s = 0;
    uint64_t span = 1;
    if (b.row < table.rows.size()) {
      const doc::Row& row = table.rows[b.row];
      s = table.grid_col(b.row, b.cell);
      if (b.cell < row.cells.size()) span = table::eff_span(row.cells[b.cell]);
    }
    // A row can reach past the grid, so its end is held to the last edge.
    const uint64_t e = std::min(s + span, n);
    // The first box to touch an edge sets it; later boxes don't move it.
    if (s <= n && !edges[s]) edges[s] = b.rect.x;
    if (!edges[e]) edges[e] = b.rect.x + b.rect.w;
    // The boxes of one row join into a single extent from the highest top to the lowest bottom.
    // The borders record which edges are really drawn in that row, and may repeat.
    auto it = std::find_if(out.rows.begin(), out.rows.end(), [&](const DrawnRow& r) { return r.row == b.row; });
    if (it != out.rows.end()) {
      it->top = std::min(it->top, b.rect.y);
      it->bottom = std::max(it->bottom, b.rect.y + b.rect.h);
      it->borders.push_back(s);
      it->borders.push_back(e);
    } else {
      out.rows.push_back(DrawnRow{{s, e}, b.row, b.rect.y, b.rect.y + b.rect.h});
    }
  }
  // Both ends must be known. This also ends the search for the next known edge further down, which
  // stops at n at the latest.
  if (!edges[0] || !edges[n]) return std::nullopt;
  const bool weighted = table.grid.size() == n;
  const auto weight = [&](uint64_t k) {
    // Unknown edges are spaced by the grid's widths. A width that isn't a positive finite number,
    // or a grid of the wrong length, counts as 1, which spaces them evenly.
    return weighted && std::isfinite(table.grid[k]) && table.grid[k] > 0 ? table.grid[k] : 1.0f;
  };
  out.edges.assign(n + 1, 0);
  uint64_t a = 0;
  float va = *edges[0];
  out.edges[0] = va;
  for (uint64_t i = 1; i <= n; ++i) {
    if (edges[i]) {
      // Never left of the edge before it, so no column comes out with a negative width.
      out.edges[i] = std::max(*edges[i], out.edges[i - 1]);
      a = i;
      va = out.edges[i];
      continue;
    }
    // The edge lies between the last known edge a and the next known edge b, and takes its share
    // of the distance by weight. With edge 0 at 72, edge 2 at 222 and grid widths 50 and 100, edge
    // 1 falls at 72 + 150 * 50 / 150 = 122.
    uint64_t b = i + 1;
    while (!edges[b]) ++b;
    float part = 0;
    float whole = 0;
    for (uint64_t k = a; k < b; ++k) {
      whole += weight(k);
      if (k < i) part += weight(k);
    }
    const float v = va + (*edges[b] - va) * (whole > 0 ? part / whole : 0.0f);
    out.edges[i] = std::max(v, out.edges[i - 1]);
  }
  std::sort(out.rows.begin(), out.rows.end(), [](const DrawnRow& x, const DrawnRow& y) { return x.row < y.row; });
  // True only if the table's last row is among those drawn on this page; resize_target offers the
  // corner handle only then.
  out.ends_here = !out.rows.empty() && out.rows.back().row + 1 == table.rows.size();
  return out;
}

// Every paragraph of the table gets a fresh stamp and the session counts a
// change, so the next layout draws the table anew.
void touch_blocks(doc::BlockList& blocks) {
  for (size_t k = 0; k < blocks.size(); ++k) {
    doc::Block& b = blocks[k].make_mut();
    if (doc::Paragraph* p = b.para()) {
      p->rev = doc::para::next_rev();
    } else if (doc::Table* t = b.table()) {
      // Nested tables are walked as well, so paragraphs at every depth get a new stamp.
      for (doc::Row& row : t->rows) {
        for (doc::Cell& cell : row.cells) touch_blocks(cell.blocks);
      }
    }
  }
}

[[nodiscard]] CmdResult<void> touch(Session& session, const ResizeTarget& target) {
  auto t = session.doc.table_mut(target.story, target.path);
  if (!t) return std::unexpected(CmdError::from(t.error()));
  for (doc::Row& row : (*t)->rows) {
    for (doc::Cell& cell : row.cells) touch_blocks(cell.blocks);
  }
  session.changes += 1;
  session.dirty = true;
  return {};
}

// (row, the tallest of its boxes) for each row of the target's table drawn
// on the page, in order of first appearance.
std::vector<std::pair<uint32_t, float>> drawn_heights(const layout::page::PageList& pages, uint64_t page,
                                                      const ResizeTarget& target) {
  std::vector<std::pair<uint32_t, float>> out;
  for (const CellBox& b : table::page_cell_boxes(pages, page)) {
    if (b.story != target.story || b.path != target.path) continue;
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& p) { return p.first == b.row; });
    if (it == out.end()) {
      out.emplace_back(b.row, b.rect.h);
    } else {
      it->second = std::max(it->second, b.rect.h);
    }
  }
  return out;
}

// Asks the session for its layout again, so it sees the heights written before the last touch. The
// list is empty without a layout and lacks rows that are no longer on this page.
std::vector<std::pair<uint32_t, float>> measure(Session& session, uint64_t page, const ResizeTarget& target) {
  const std::shared_ptr<const PageLayout> laid = session.layout();
  const layout::page::DocLayout* layout = laid ? laid->doc_layout() : nullptr;
  if (!layout) return {};
  return drawn_heights(layout->pages, page, target);
}

[[nodiscard]] CmdResult<json::Value> resize_drag(Session& session, const json::Value& params) {
  const std::optional<float> page_v = p::f32(params, "page");
  if (!page_v || *page_v < 0) return std::unexpected(CmdError::bad_params("`page` (number) is required"));
  // Cuts 2.7 to page 2. The cap keeps the value below 2^64, past which the conversion is
  // undefined.
  const uint64_t page = static_cast<uint64_t>(std::min(std::trunc(*page_v), 1.8e19f));
  const float x = TRY(p::req_f32(params, "x"));
  const float y = TRY(p::req_f32(params, "y"));
  const float to_x = TRY(p::req_f32(params, "toX"));
  const float to_y = TRY(p::req_f32(params, "toY"));
  const bool shift = p::boolean(params, "shift").value_or(false);
  const float reach = p::f32(params, "reach").value_or(3.0f);

  const std::shared_ptr<const PageLayout> laid = session.layout();
  const layout::page::DocLayout* layout = laid ? laid->doc_layout() : nullptr;
  if (!layout || page >= layout->pages.size()) {
    return std::unexpected(CmdError::bad_params(fmt::format("no page {}", page)));
  }
  const std::optional<ResizeTarget> target = resize_target(layout->pages, session, page, x, y, reach);
  if (!target) return std::unexpected(CmdError::failed("there's no table border or resize handle there"));
  // The plan works with the distance dragged, not the end point, so starting a little off the
  // border doesn't make it jump.
  const ResizePlan plan = target->plan(to_x - x, to_y - y, shift);
  // A drag of the handle too small to count plans nothing, and the document then stays untouched.
  if (!plan.widths && plan.row_heights.empty()) return sel_result(session);
  // A row's height is a row property like any other; the widths of the
  // column grid have no tracked earlier state, as for the width commands.
  if (plan.widths) TRY(refuse_untracked(session, "resizing a table's columns"));

  {
    auto t = session.doc.table_mut(target->story, target->path);
    if (!t) return std::unexpected(CmdError::from(t.error()));
    doc::Table& table = **t;
    if (plan.widths && plan.widths->size() == table.cols()) {
      table.grid = *plan.widths;
      // A stored total width, in points or percent, would no longer match the new columns, so both
      // are cleared and the grid decides.
      table.props.width.reset();
      table.props.width_pct.reset();
      table::sync_cell_widths(table);
    }
    for (const auto& [r, h] : plan.row_heights) {
      if (r >= table.rows.size()) continue;
      doc::RowProps& rp = table.rows[r].props;
      rp.height = h;
      // Exact rows stay exact. Any other rule becomes at-least, so that the row can still grow
      // with its content.
      if (rp.height_rule != doc::HeightRule::Exact) rp.height_rule = doc::HeightRule::AtLeast;
    }
  }
  TRY(touch(session, *target));
  if (plan.row_heights.empty()) return sel_result(session);

  // At-least rows may come out taller than asked; lower the setting by the
  // excess and keep it only when the row then draws shorter.
  const auto first = measure(session, page, *target);
  const auto find = [](const std::vector<std::pair<uint32_t, float>>& list, uint32_t r) -> std::optional<float> {
    for (const auto& [row, h] : list) {
      if (row == r) return h;
    }
    return std::nullopt;
  };
  struct Lowered {
    uint32_t row;
    float asked;
    float measured;
  };
  std::vector<Lowered> lowered;
  {
    auto t = session.doc.table_mut(target->story, target->path);
    if (!t) return std::unexpected(CmdError::from(t.error()));
    for (const auto& [r, h] : plan.row_heights) {
      if (r >= (*t)->rows.size()) continue;
      doc::RowProps& rp = (*t)->rows[r].props;
      const std::optional<float> m = find(first, r);
      // Only at-least rows are corrected, and only if they were drawn on this page more than 0.05
      // pt taller than asked.
      if (rp.height_rule != doc::HeightRule::AtLeast || !m || !(*m > h + 0.05f)) continue;
      // Lowers the setting by the excess: a row asked to be 20 and drawn at 26 is set to 14, but
      // never below 1.
      rp.height = std::max(h - (*m - h), 1.0f);
      lowered.push_back({r, h, *m});
    }
  }
  if (lowered.empty()) return sel_result(session);
  TRY(touch(session, *target));
  const auto second = measure(session, page, *target);
  {
    auto t = session.doc.table_mut(target->story, target->path);
    if (!t) return std::unexpected(CmdError::from(t.error()));
    for (const Lowered& l : lowered) {
      // A row missing from the second measurement counts as not having shrunk.
      const float m2 = find(second, l.row).value_or(l.measured);
      // If the lower setting made no difference, something else, such as the row's content, holds
      // the height, so the value asked for is put back.
      if (m2 >= l.measured - 0.05f && l.row < (*t)->rows.size()) (*t)->rows[l.row].props.height = l.asked;
    }
  }
  // Some heights may just have been put back, so the layout measured last could be out of date.
  TRY(touch(session, *target));
  return sel_result(session);
}

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

// Each width is the gap between two neighbouring edges, so n + 1 edges give n widths: 72, 122, 222
// give 50 and 100. They are drawn widths, not those stored in the grid.
std::vector<float> ResizeTarget::widths() const {
  std::vector<float> out;
  for (size_t k = 0; k + 1 < edges.size(); ++k) out.push_back(std::max(edges[k + 1] - edges[k], 0.0f));
  return out;
}

// Widths are set only when columns change, and row heights are listed only for rows that change;
// resize_drag uses this to decide what to write and whether tracking refuses the drag.
ResizePlan ResizeTarget::plan(float dx, float dy, bool shift) const {
  // A drag distance that isn't finite counts as no movement, since clamping wouldn't remove a NaN.
  if (!std::isfinite(dx)) dx = 0;
  if (!std::isfinite(dy)) dy = 0;
  dx = std::clamp(dx, -1584.0f, 1584.0f);
  dy = std::clamp(dy, -1584.0f, 1584.0f);
  std::vector<float> w = widths();
  ResizePlan out;
  switch (grab) {
    case Grab::ColumnBorder: {
      const uint64_t i = index;
      // The index counts edges, so border i is the right side of column i - 1. Edge 0 has no
      // column to its left and gives an empty plan.
      if (i < 1 || i - 1 >= w.size()) return out;
      // On the table's right edge there is no neighbour to take from, and with shift none is
      // wanted, so the table's total width changes with the column.
      if (i == w.size() || shift) {
        w[i - 1] = std::clamp(w[i - 1] + dx, 6.0f, 1584.0f);
      } else {
        // Keeps both columns at 6 pt or more: with widths 50 and 100, a drag of -60 is held to -44
        // and gives 6 and 144.
        const float lo = 6 - w[i - 1];
        // Two columns that share less than 12 pt can't both have 6, and the upper limit would fall
        // below the lower one, which std::clamp doesn't allow. The left column then gets its 6 and
        // the right one what remains.
        const float hi = std::max(w[i] - 6, lo);
        const float d = std::clamp(dx, lo, hi);
        w[i - 1] += d;
        w[i] -= d;
      }
      out.widths = std::move(w);
      return out;
    }
    case Grab::RowBorder:
      for (const DrawnRow& r : rows) {
        if (r.row == index) {
          // Starts from the drawn height rather than the stored one, so the border follows the
          // mouse: a row drawn 30 high and dragged down by 10 is asked to be 40.
          out.row_heights.emplace_back(r.row, std::clamp(r.bottom - r.top + dy, 4.0f, 1584.0f));
          break;
        }
      }
      return out;
    case Grab::Handle: {
      const float W = edges.empty() ? 0.0f : edges.back() - edges.front();
      const float H = rows.empty() ? 0.0f : rows.back().bottom - rows.front().top;
      // The scale is new size over old: a table 200 wide dragged by 50 gives 1.25. A size of 1 pt
      // or less isn't scaled, which also keeps zero out of the division.
      const float sx = W > 1 ? std::clamp((W + dx) / W, 0.01f, 100.0f) : 1.0f;
      const float sy = H > 1 ? std::clamp((H + dy) / H, 0.01f, 100.0f) : 1.0f;
      // A direction that hardly changes is left out of the plan. A handle dragged straight down
      // thus sets heights only and isn't refused for its columns under tracking.
      if (std::fabs(sx - 1) > 0.001f) {
        // Each column is held to its limits by itself, so the sum can differ from the width
        // dragged to when some column reaches one.
        for (float& v : w) v = std::clamp(v * sx, 6.0f, 1584.0f);
        out.widths = std::move(w);
      }
      if (std::fabs(sy - 1) > 0.001f) {
        for (const DrawnRow& r : rows) {
          out.row_heights.emplace_back(r.row, std::clamp((r.bottom - r.top) * sy, 4.0f, 1584.0f));
        }
      }
      return out;
    }
  }
  return out;
}

// Groups the page's boxes by story and path, in the order the tables first appear. Tables that the
// document doesn't hold or that have no usable geometry are left out.
std::vector<ResizeTarget> tables_on(const layout::page::PageList& pages, const Session& session, uint64_t page) {
  const std::vector<CellBox> boxes = table::page_cell_boxes(pages, page);
  std::vector<std::pair<doc::StoryRef, doc::Path>> keys;
  for (const CellBox& b : boxes) {
    if (std::find(keys.begin(), keys.end(), std::pair(b.story, b.path)) == keys.end()) {
      keys.emplace_back(b.story, b.path);
    }
  }
  std::vector<ResizeTarget> out;
  for (const auto& [story, path] : keys) {
    const doc::Table* table = session.doc.table(story, path);
    if (!table) continue;
    // Never empty, since each key was taken from one of these boxes; geometry depends on that.
    std::vector<CellBox> mine;
    for (const CellBox& b : boxes) {
      if (b.story == story && b.path == path) mine.push_back(b);
    }
    if (auto g = geometry(*table, mine)) out.push_back(std::move(*g));
  }
  return out;
}

std::optional<ResizeTarget> resize_target(const layout::page::PageList& pages, const Session& session,
                                          uint64_t page, float x, float y, float reach) {
  if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  // The reach is held between 0.5 and 24 pt, and one that isn't finite falls back to 3.
  const float r = std::isfinite(reach) ? std::clamp(reach, 0.5f, 24.0f) : 3.0f;
  std::optional<ResizeTarget> best;
  float best_d = 0;
  const auto offer = [&](const ResizeTarget& t, ResizeTarget::Grab grab, uint64_t index, float d) {
    // A new offer wins if it is closer by more than 0.01 pt, or about as close but in a more
    // deeply nested table. Otherwise the earlier offer stays, so the order of the offers below
    // matters.
    if (best && !(d < best_d - 0.01f || (std::fabs(d - best_d) <= 0.01f && t.path.size() > best->path.size()))) {
      return;
    }
    best = t;
    best->grab = grab;
    best->index = index;
    best_d = d;
  };
  for (const ResizeTarget& t : tables_on(pages, session, page)) {
    if (t.ends_here) {
      float hx = t.edges.empty() ? 1.0f : t.edges.back() + 1;
      float hy = t.rows.empty() ? 1.0f : t.rows.back().bottom + 1;
      if (!std::isfinite(hx)) hx = 0;
      if (!std::isfinite(hy)) hy = 0;
      // The handle is a 6 pt square set 1 pt outside the bottom-right corner and widened by half
      // the reach on each side. With the right edge at 300 and a reach of 3 it takes x from 299.5
      // to 308.5. It is offered first and at distance 0, so it beats the same table's borders.
      if (hx - r / 2 <= x && x <= hx + 6 + r / 2 && hy - r / 2 <= y && y <= hy + 6 + r / 2) {
        offer(t, ResizeTarget::Grab::Handle, 0, 0);
      }
    }
    const float left = t.edges.empty() ? 0.0f : t.edges.front();
    const float right = t.edges.empty() ? 0.0f : t.edges.back();
    const float top = t.rows.empty() ? 0.0f : t.rows.front().top;
    const float bottom = t.rows.empty() ? 0.0f : t.rows.back().bottom;
    if (y > bottom + r || x < left - r || x > right + r || y < top - r) continue;
    // Column borders are looked for only in the row at the start's height, and only where that row
    // has one: a cell spanning two columns offers no border between them. The loop begins at 1
    // because the table's left edge can't be dragged.
    for (const DrawnRow& row : t.rows) {
      if (!(row.top <= y && y <= row.bottom)) continue;
      for (uint64_t i = 1; i < t.edges.size(); ++i) {
        if (std::find(row.borders.begin(), row.borders.end(), i) == row.borders.end()) continue;
        const float d = std::fabs(x - t.edges[i]);
        if (d <= r) offer(t, ResizeTarget::Grab::ColumnBorder, i, d);
      }
      break;
    }
    // Row borders are matched by their bottom edges only, so the top edge of the table can't be
    // grabbed. On a near tie with a column border of the same table, the column border stays, as
    // it was offered first.
    if (left <= x && x <= right) {
      for (const DrawnRow& row : t.rows) {
        const float d = std::fabs(y - row.bottom);
        if (d <= r) offer(t, ResizeTarget::Grab::RowBorder, row.row, d);
      }
    }
  }
  return best;
}

}  // namespace brivel::engine::cmd::table_resize
