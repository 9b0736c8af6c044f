// The eraser: the border nearest a point, within 4 pt, removed by merging
// the two cells beside it.

#include "base/try.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/table/table.h"
#include "engine/cmd/table_draw/handlers.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"
#include "layout/page/placed.h"

#include <fmt/core.h>

#include <cmath>

namespace brivel::engine::cmd::table_draw {
namespace {

// The eraser turns a point on a page into a merge of two neighbouring cells. erase_target searches
// the laid-out cell boxes for the closest border shared by two cells of one table, and eraser
// checks that pair against the document before changing it. A vertical border joins the cells
// within their row; a horizontal one makes or extends a vertical merge and moves the lower cell's
// content to the top cell of that merge. Both ways end in finish with the cell that remains.
bool same_table(const CellBox& a, const CellBox& b) { return a.story == b.story && a.path == b.path; }

}  // namespace

std::optional<EraseTarget> erase_target(const layout::page::PageList& pages, uint64_t page, float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y) || page >= pages.size()) return std::nullopt;
  const std::vector<CellBox> boxes = table::page_cell_boxes(pages, page);
  std::optional<EraseTarget> best;
  const auto offer = [&](const CellBox& a, const CellBox& b, float distance, bool vertical) {
    // Distances within 0.01 pt count as equal, and then the deeper table wins. With an outer
    // border at 2.005 pt and a nested one at 2.0 pt the nested one is chosen, whichever is offered
    // first.
    if (distance > 4) return;
    const size_t depth = a.path.size();
    if (best && !(distance < best->distance - 0.01f ||
                  (std::fabs(distance - best->distance) <= 0.01f && depth > best->depth))) {
      return;
    }
    best = EraseTarget{a.story, a.path, {a.row, a.cell}, {b.row, b.cell}, vertical, distance, depth};
  };
  // A cell offers only its right and bottom borders, so a pair is always (left, right) or (upper,
  // lower), an order eraser relies on. Outer edges of a table have no neighbour and give no
  // target.
  for (const CellBox& a : boxes) {
    const float right = a.rect.x + a.rect.w;
    const float bottom = a.rect.y + a.rect.h;
    if (std::fabs(x - right) <= 4 && a.rect.y <= y && y <= bottom) {
      for (const CellBox& b : boxes) {
        // The gap test makes sure the boxes really meet: with a right edge at 100, a neighbour
        // starting at 101 is accepted and one at 102 is not.
        if (same_table(a, b) && b.row == a.row && b.cell == a.cell + 1 && std::fabs(b.rect.x - right) <= 1.5f) {
          offer(a, b, std::fabs(x - right), true);
          break;
        }
      }
    }
    if (std::fabs(y - bottom) <= 4 && a.rect.x <= x && x <= right) {
      for (const CellBox& b : boxes) {
        // The cell below is found by position, since its index may differ from the upper one's
        // when spans differ. Whether the two line up is left to eraser.
        if (same_table(a, b) && b.row == a.row + 1 && std::fabs(b.rect.y - bottom) <= 1.5f && b.rect.x <= x &&
            x <= b.rect.x + b.rect.w) {
          offer(a, b, std::fabs(y - bottom), false);
          break;
        }
      }
    }
  }
  return best;
}

CmdResult<json::Value> eraser(Session& session, const json::Value& params) {
  const uint64_t page = TRY(page_param(params));
  const float x = TRY(p::req_f32(params, "x"));
  const float y = TRY(p::req_f32(params, "y"));
  const std::shared_ptr<const PageLayout> laid = session.layout();
  const layout::page::DocLayout* layout = laid ? laid->doc_layout() : nullptr;
  if (!layout || page >= layout->pages.size()) {
    return std::unexpected(CmdError::bad_params(fmt::format("no page {}", page)));
  }
  const std::optional<EraseTarget> target = erase_target(layout->pages, page, x, y);
  if (!target) return std::unexpected(fail("there's no border between two cells there"));
  auto t = session.doc.table_mut(target->story, target->path);
  if (!t) return std::unexpected(CmdError::from(t.error()));
  doc::Table& table = **t;
  const auto [r1, c1] = target->first;
  const auto [r2, c2] = target->second;
  const auto exists = [&](uint32_t r, uint32_t c) { return r < table.rows.size() && c < table.rows[r].cells.size(); };
  // The indexes come from the layout but are used on the document's rows, so they must be tested
  // before the references below are taken.
  if (!exists(r1, c1) || !exists(r2, c2)) return std::unexpected(fail("the cells aren't there any more"));
  doc::Cell& upper = table.rows[r1].cells[c1];
  doc::Cell& lower = table.rows[r2].cells[c2];

  if (target->vertical) {
    // Joining cells in this row alone would leave the other rows of a vertical merge with
    // different spans.
    if (upper.props.vmerge != doc::VMerge::None || lower.props.vmerge != doc::VMerge::None) {
      return std::unexpected(fail("erasing a border beside a vertically merged cell isn't supported"));
    }
    table.merge_right(r1, c1, c2);
    // The joined cell covers the grid columns of both, so its width is derived again: columns of
    // 50 and 70 pt give 120.
    table::sync_cell_widths(table);
    return finish(session, target->story, target->path, r1, c1);
  }

  // A vertical merge needs the same grid columns in both rows. Cells that both start at column 2
  // but span 2 and 1 columns are refused.
  if (start_col(table.rows[r1], c1) != start_col(table.rows[r2], c2) || table::eff_span(upper) != table::eff_span(lower)) {
    return std::unexpected(fail("the cells above and below the border don't line up, so they can't be merged"));
  }
  if (lower.props.vmerge == doc::VMerge::Continue) return std::unexpected(fail("those cells are already merged"));
  // The upper cell may itself continue a merge, so the content has to go to the top row of its
  // group, not to the row beside the border.
  const uint32_t first = vgroup(table.rows, r1, c1).first;
  if (upper.props.vmerge == doc::VMerge::None) upper.props.vmerge = doc::VMerge::Restart;
  // A lower cell that headed its own merge brings it along: None, Restart, Continue becomes
  // Restart, Continue, Continue.
  lower.props.vmerge = doc::VMerge::Continue;

  doc::BlockList taken = std::move(lower.blocks);
  lower.blocks = doc::BlockList();
  // The covered cell keeps one empty paragraph so that it isn't left without a block.
  lower.blocks.push_back(Arc<doc::Block>(doc::Block(doc::Paragraph())));
  std::vector<Arc<doc::Block>> kept;
  for (size_t k = 0; k < taken.size(); ++k) {
    const doc::Block& b = *std::as_const(taken)[k];
    if (b.is_table() || (b.para() && !b.para()->text.empty())) kept.push_back(std::as_const(taken)[k]);
  }
  const uint64_t col = start_col(table.rows[r1], c1);
  // The top row may divide its columns differently, so the receiving cell is looked up by grid
  // column, not by c1.
  const std::optional<size_t> receiving = table.cell_at_grid(first, col);
  const size_t into = receiving.value_or(0);
  if (!kept.empty() && first < table.rows.size() && into < table.rows[first].cells.size()) {
    doc::BlockList& blocks = table.rows[first].cells[into].blocks;
    // A lone empty paragraph is dropped first, so the moved content doesn't start below a blank
    // line.
    if (blocks.size() == 1) {
      const doc::Block& only = *std::as_const(blocks)[0];
      if (only.para() && only.para()->text.empty()) blocks = doc::BlockList();
    }
    for (Arc<doc::Block>& b : kept) blocks.push_back(std::move(b));
  }
  return finish(session, target->story, target->path, first, static_cast<uint32_t>(into));
}

}  // namespace brivel::engine::cmd::table_draw
