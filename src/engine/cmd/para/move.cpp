// Moving the selected paragraphs past their neighbour: within one block
// list (a story or a table cell), or in Outline view as units of a shown
// block with the blocks hidden under it.

#include "engine/cmd/para/para.h"

#include "doc/document/document.h"
#include "engine/cmd/outline/outline.h"
#include "engine/cmd/para/handlers.h"
#include "engine/cmd/positions.h"
#include "engine/session.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace brivel::engine::cmd::para {
namespace {

bool ends_section(const doc::BlockList& list, size_t i) {
  const doc::Paragraph* para = list[i]->para();
  return para && para->section;
}

// Checks the rotated range [lo, hi] of `list`.
[[nodiscard]] CmdResult<void> check_range(const doc::BlockList& list, size_t lo, size_t hi) {
  if (hi >= list.size() || lo > hi + 1) return std::unexpected(CmdError::failed("bad range"));
  for (size_t i = lo; i <= hi; ++i) {
    if (ends_section(list, i)) {
      return std::unexpected(CmdError::failed("paragraphs don't move across a section break"));
    }
  }
  return {};
}

// Rotates [lo, hi] of the list so that the block at `middle` comes first.
void rotate(doc::BlockList& list, size_t lo, size_t middle, size_t hi) {
  std::vector<Arc<doc::Block>> blocks;
  blocks.reserve(hi - lo + 1);
  for (size_t i = lo; i <= hi; ++i) blocks.push_back(std::as_const(list)[i]);
  std::rotate(blocks.begin(), blocks.begin() + static_cast<ptrdiff_t>(middle - lo), blocks.end());
  for (size_t i = lo; i <= hi; ++i) list[i] = std::move(blocks[i - lo]);
}

doc::Pos with_block(const doc::Pos& pos, size_t block, uint64_t off) {
  doc::Pos out = pos;
  out.path = pos.path.with_last(static_cast<uint32_t>(block));
  out.off = off;
  return out;
}

json::Value finish(Session& session, const doc::Pos& anchor, const doc::Pos& focus) {
  session.sel = Selection{session.doc.clamp(anchor), session.doc.clamp(focus)};
  session.goal_x.reset();
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> move_plain(Session& session, Move direction) {
  const auto [start, end] = session.sel.ordered();
  const bool one_list = start.story == end.story && start.path.size() == end.path.size() &&
                        std::equal(start.path.indices.begin(), start.path.indices.end() - (start.path.empty() ? 0 : 1),
                                   end.path.indices.begin());
  if (!one_list) {
    return std::unexpected(CmdError::failed("select paragraphs in one place (not across table cells) to move them"));
  }
  const size_t first = start.path.last();
  size_t last = end.path.last();
  if (last > first && end.off == 0) last -= 1;

  auto container = session.doc.container_mut(start.story, start.path);
  if (!container) return std::unexpected(CmdError::from(container.error()));
  doc::BlockList& list = **container;
  const bool down = direction == Move::Down;
  size_t neighbour = 0;
  size_t lo = 0;
  size_t hi = 0;
  if (down) {
    neighbour = last + 1;
    if (neighbour >= list.size()) return std::unexpected(CmdError::failed("already at the bottom"));
    lo = first;
    hi = last + 1;
  } else {
    if (first == 0) return std::unexpected(CmdError::failed("already at the top"));
    neighbour = first - 1;
    lo = first - 1;
    hi = last;
  }
  if (neighbour < list.size() && std::as_const(list)[neighbour]->is_table()) return std::unexpected(CmdError::failed("a table is in the way"));
  if (auto checked = check_range(list, lo, hi); !checked) return std::unexpected(checked.error());
  // Down, the neighbour goes to the front; up, to the back.
  rotate(list, lo, down ? hi : lo + 1, hi);

  const size_t size = list.size();
  const auto moved = [&](const doc::Pos& pos) {
    if (pos.story != start.story || pos.path.size() != start.path.size() || pos.path.empty()) return pos;
    const size_t b = pos.path.last();
    if (b >= first && b <= last) return with_block(pos, down ? b + 1 : b - 1, pos.off);
    if (b == last + 1) {
      if (!down) return with_block(pos, last, 0);
      if (last + 2 < size) return with_block(pos, last + 2, 0);
      return with_block(pos, last + 1, std::numeric_limits<uint64_t>::max());
    }
    return pos;
  };
  return finish(session, moved(session.sel.anchor), moved(session.sel.focus));
}

[[nodiscard]] CmdResult<json::Value> move_shown(Session& session, Move direction) {
  const auto [first, last] = *outline::selected_blocks(session);
  const std::vector<uint8_t> lv = outline::levels(session);
  const layout::outline::HiddenBlocks hid = outline::hidden_blocks(session, lv);
  const size_t n = lv.size();
  // The unit: the selection with the blocks hidden under its last heading.
  size_t hi = last;
  while (hi + 1 < n && hid[hi + 1]) ++hi;

  size_t lo = 0;
  size_t range_hi = 0;
  size_t middle = 0;
  ptrdiff_t shift = 0;
  if (direction == Move::Up) {
    std::optional<size_t> p;
    for (size_t j = std::min(first, n); j-- > 0;) {
      if (!hid[j]) {
        p = j;
        break;
      }
    }
    if (!p) return std::unexpected(CmdError::failed("already at the top"));
    lo = *p;
    range_hi = hi;
    middle = first;
    shift = -static_cast<ptrdiff_t>(first - *p);
  } else {
    if (hi + 1 >= n) return std::unexpected(CmdError::failed("already at the bottom"));
    size_t q = hi + 1;
    while (q + 1 < n && hid[q + 1]) ++q;
    lo = first;
    range_hi = q;
    middle = hi + 1;
    shift = static_cast<ptrdiff_t>(q - hi);
  }

  auto container = session.doc.container_mut(doc::StoryRef::body(), doc::Path::top(static_cast<uint32_t>(first)));
  if (!container) return std::unexpected(CmdError::from(container.error()));
  doc::BlockList& list = **container;
  if (auto checked = check_range(list, lo, range_hi); !checked) return std::unexpected(checked.error());
  rotate(list, lo, middle, range_hi);

  const size_t target = static_cast<size_t>(static_cast<ptrdiff_t>(hi) + shift);
  const auto moved = [&](const doc::Pos& pos) {
    const size_t b = pos.path[0];
    if (b >= first && b <= hi) return with_block(pos, static_cast<size_t>(static_cast<ptrdiff_t>(b) + shift), pos.off);
    if (target + 1 < list.size()) return doc::Pos::body(static_cast<uint32_t>(target + 1), 0);
    return outline::block_end(session.doc, target);
  };
  return finish(session, moved(session.sel.anchor), moved(session.sel.focus));
}

}  // namespace

CmdResult<json::Value> move_paras(Session& session, Move direction) {
  const Selection& sel = session.sel;
  const bool top_level = sel.anchor.story.is_body() && sel.focus.story.is_body() && sel.anchor.path.size() == 1 &&
                         sel.focus.path.size() == 1;
  if (session.view.mode == ViewMode::Outline && top_level) return move_shown(session, direction);
  return move_plain(session, direction);
}

CmdResult<json::Value> move_up(Session& session, const json::Value&) { return move_paras(session, Move::Up); }

CmdResult<json::Value> move_down(Session& session, const json::Value&) { return move_paras(session, Move::Down); }

}  // namespace brivel::engine::cmd::para
