// Moving the selected paragraphs past their neighbour: within one block
// list (a story or a table cell), or in Outline view as units of a shown
// block with the blocks hidden under it.

#include "doc/edit/kept_anchors.h"
#include "engine/cmd/para/para.h"

#include "doc/document/document.h"
#include "engine/cmd/outline/outline.h"
#include "engine/cmd/para/handlers.h"
#include "engine/cmd/moves/moves.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/seen.h"
#include "engine/cmd/text_edit.h"
#include "engine/session.h"

#include <algorithm>
#include <limits>
#include <optional>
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

CmdError failed(std::string_view message) { return CmdError::failed(std::string(message)); }

// Moving with change tracking on: the paragraphs are marked moved away
// where they stand and inserted, as the other half of the move, past the
// neighbouring paragraph, both halves under one move's revisions; so
// accepting gives the moved order and rejecting the order as it was. What
// moves and what it moves past are paragraphs as they read: paragraphs
// whose deleted break joins them to the next count as one. In Outline view
// the neighbour is a shown block with what is hidden under it, given as
// `unit` (its first and last block).
[[nodiscard]] CmdResult<json::Value> move_tracked(Session& session, const doc::Pos& start, size_t first, size_t last,
                                                  bool down,
                                                  std::optional<std::pair<size_t, size_t>> unit = std::nullopt) {
  doc::Document& d = session.doc;
  const doc::StoryRef story = start.story;
  const doc::Path& base = start.path;
  const doc::BlockList* list = d.container(story, base);
  if (!list) return std::unexpected(failed("bad range"));
  const auto para_at = [&](size_t i) -> const doc::Paragraph* {
    return i < list->size() ? (*list)[i]->para() : nullptr;
  };
  // A table deleted whole is not there for the reader: the paragraphs
  // around it read as neighbours, and one whose break is deleted joins the
  // paragraph after it.
  const auto unseen_table_at = [&](size_t i) { return i < list->size() && unseen_table(*(*list)[i]); };
  // The next block the reader sees after `i`; the list's size when none.
  const auto seen_after = [&](size_t i) { return seen_index(*list, i, Toward::After).value_or(list->size()); };
  // The block the reader sees before `i`; `i` itself when there is none.
  const auto seen_before = [&](size_t i) { return seen_index(*list, i, Toward::Before).value_or(i); };
  const auto extend_back = [&](size_t i) {
    return static_cast<size_t>(seen_first(d, story, base.with_last(static_cast<uint32_t>(i))).last());
  };
  const auto extend_forward = [&](size_t i) {
    return static_cast<size_t>(seen_last(d, story, base.with_last(static_cast<uint32_t>(i))).last());
  };
  first = extend_back(first);
  last = extend_forward(last);
  size_t lo = 0;
  size_t hi = 0;
  if (down) {
    lo = seen_after(last);
    if (lo >= list->size()) return std::unexpected(failed("already at the bottom"));
    hi = unit ? std::clamp(unit->second, lo, list->size() - 1) : lo;
    hi = extend_forward(hi);
    // The moved paragraphs go after the neighbour's last paragraph, not
    // after a table deleted whole that ends it.
    while (hi > lo && unseen_table_at(hi)) --hi;
  } else {
    hi = seen_before(first);
    if (hi == first) return std::unexpected(failed("already at the top"));
    lo = unit ? std::min(unit->first, hi) : hi;
    lo = extend_back(lo);
    // They take the place of the neighbour's first paragraph.
    while (lo < hi && unseen_table_at(lo)) ++lo;
  }
  const auto unseen_para_at = [&](size_t i) {
    const doc::Paragraph* p = para_at(i);
    return p && unseen_para(*p);
  };
  // Paragraphs deleted whole just before the neighbour (a table, whose
  // start no deleted break joins them to) are not there for a reader:
  // the moved paragraphs go before them too. Put after one, they would
  // end with its deleted break and leave its own, inserted, to stand as
  // an empty paragraph once accepted.
  if (!down) {
    while (lo > 0 && unseen_para_at(lo - 1)) --lo;
  }
  // Next to a table the paragraphs don't move, as untracked; but in
  // Outline view a table is a shown block like any other, which they pass
  // over (it does not move), as they do untracked.
  if (!unit && !para_at(down ? lo : hi)) return std::unexpected(failed("a table is in the way"));
  if (down) {
    // Paragraphs deleted whole before a table or at the end are not there
    // for a reader: what lies past them is in the way.
    bool all_unseen = true;
    for (size_t i = lo; i <= hi; ++i) all_unseen = all_unseen && (unseen_para_at(i) || unseen_table_at(i));
    if (all_unseen) {
      if (seen_after(hi) >= list->size()) return std::unexpected(failed("already at the bottom"));
      return std::unexpected(failed("a table is in the way"));
    }
  }
  for (size_t i = std::min(first, lo); i <= std::max(last, hi); ++i) {
    if (unseen_table_at(i)) continue;
    const doc::Paragraph* p = para_at(i);
    if (!p && i >= first && i <= last) return std::unexpected(untrackable("moving a table"));
    if (!p) continue;
    // A deleted break takes its section break with it once accepted.
    if (p->section && !p->mark->del) return std::unexpected(failed("paragraphs don't move across a section break"));
  }

  // Where they go in: after the neighbour's last paragraph, or, where the
  // neighbour ends with a table (or they go to the list's start, or past a
  // table or a section's end), before the paragraph there, which must be.
  // A paragraph that ends a section keeps its break, the section's end:
  // the moved paragraphs go after it as at the start of a list.
  const bool after_section_end = !down && lo > 0 && para_at(lo - 1) && para_at(lo - 1)->section;
  const bool after_para = down ? para_at(hi) != nullptr : lo > 0 && para_at(lo - 1) && !after_section_end;
  if (!after_para && !para_at(down ? hi + 1 : lo)) return std::unexpected(failed("a table is in the way"));

  // The paragraphs as they read now: what the other half inserts.
  std::vector<doc::Block> moved;
  for (size_t i = first; i <= last; ++i) moved.push_back(*(*list)[i]);
  drop_unseen(moved);
  const size_t after_neighbour = list->size() - 1 - hi;

  // Where they stand: from their start to the start of what follows, or,
  // for the last paragraphs of the list, from the end of the one before.
  const auto length = [&](size_t i) { return para_at(i)->text.size(); };
  doc::Pos from{story, base.with_last(static_cast<uint32_t>(first)), 0};
  doc::Pos to{story, base.with_last(static_cast<uint32_t>(last)), length(last)};
  // Up to the next paragraph, taking a table deleted whole between with them: what
  // stood before it then joins what follows it. Paragraphs deleted whole
  // there before a table or the end are not there for a reader, and
  // joining to them would leave an empty paragraph for one: then the
  // deletion runs from the end of the paragraph before instead.
  const size_t after = seen_after(last);
  const size_t past_unseen_paras = seen_index(*list, last, Toward::After, Past::TablesAndParas).value_or(list->size());
  if (para_at(after) && (past_unseen_paras == after || para_at(past_unseen_paras))) {
    to = doc::Pos{story, base.with_last(static_cast<uint32_t>(after)), 0};
  } else if (const size_t before = seen_before(first); before < first && para_at(before)) {
    from = doc::Pos{story, base.with_last(static_cast<uint32_t>(before)), length(before)};
  }
  // Marked from the end of the paragraph before, that paragraph stays as
  // it is: the paragraphs after it are what goes. A deletion from an empty
  // paragraph's end would read as taking that paragraph whole, with the
  // properties of what follows; it keeps its own (and so does the first
  // paragraph joined to it, which shows them).
  std::vector<std::pair<doc::Path, doc::ParaPropsRef>> kept;
  if (from.path != base.with_last(static_cast<uint32_t>(first))) {
    const doc::Path stays = from.path;
    for (const doc::Path& path : {seen_first(d, story, stays), stays}) {
      if (const doc::Paragraph* p = d.para(story, path)) kept.emplace_back(path, p->props);
    }
  }
  std::vector<doc::Revision>& revisions = d.revisions;
  const auto moved_from = static_cast<uint32_t>(revisions.size());
  revisions.push_back(doc::Revision::make(doc::RevisionKind::Delete, session.user_name, session.now_iso()));
  // A comment or bookmark reaching past what moves has one of its markers
  // in it. That marker goes with its text like any other character: it is
  // marked moved away here (a plain deletion would leave it standing) and
  // the copy carries it in, so accepting keeps the one where the text went
  // and rejecting the one where it stood.
  for (const auto& [path, off] : doc::kept_comment_anchors(d, from, to, true)) {
    if (path.size() != base.size()) continue;
    auto p = d.para_mut(story, path);
    if (!p) return std::unexpected(CmdError::from(p.error()));
    if (auto marked = (*p)->format(off, off + doc::OBJECT_ANCHOR.size(),
                                   [moved_from](doc::CharProps& props) { props.del = moved_from; });
        !marked) {
      return std::unexpected(CmdError::from(marked.error()));
    }
  }
  // Marked from their start to the end of the last, with a table after
  // them and nothing before (in Outline view, past that table), the last
  // break goes too: paragraphs deleted whole before a table go whole once
  // accepted, where an empty paragraph would stay.
  const bool whole_before_table = from.off == 0 && from.path == base.with_last(static_cast<uint32_t>(first)) &&
                                  to.path == base.with_last(static_cast<uint32_t>(last)) && after < list->size() &&
                                  !para_at(after);
  const size_t blocks = list->size();
  if (auto marked = track_delete_as(session, from, to, moved_from); !marked) {
    return std::unexpected(std::move(marked).error());
  }
  // (Unless the deletion took out paragraphs for real, the user's own new
  // ones, and with them the break.)
  list = d.container(story, base);
  if (whole_before_table && list && list->size() == blocks) {
    auto p = d.para_mut(story, to.path);
    if (!p) return std::unexpected(CmdError::from(p.error()));
    (*p)->mark.make_mut().del = moved_from;
    (*p)->rev = doc::para::next_rev();
  }
  for (const auto& [path, props] : kept) {
    auto p = d.para_mut(story, path);
    if (!p) return std::unexpected(CmdError::from(p.error()));
    if ((*p)->props == props) continue;
    (*p)->props = props;
    (*p)->rev = doc::para::next_rev();
  }
  // Its break too: the one that stays once accepted is the last moved
  // paragraph's.
  if (!kept.empty() && list && list->size() == blocks) {
    if (auto settled = settle_kept_break(session, story, from.path, to.path); !settled) {
      return std::unexpected(std::move(settled).error());
    }
  }
  uint32_t moved_to = 0;
  if (moves::in_use(d, moved_from)) {
    std::string name = moves::new_move_name(revisions);
    revisions[moved_from].move_name = name;
    doc::Revision half = doc::Revision::make(doc::RevisionKind::Insert, session.user_name, revisions[moved_from].date);
    half.move_name = std::move(name);
    revisions.push_back(std::move(half));
    moved_to = static_cast<uint32_t>(revisions.size() - 1);
  } else {
    // Only the user's own new text moved: it went for real, and the copy is
    // a plain insertion.
    moved_to = new_revision(session, doc::RevisionKind::Insert);
  }
  for (doc::Block& block : moved) {
    doc::Paragraph& p = *block.para();
    for (doc::Run& run : p.runs) {
      doc::CharProps& props = run.props.make_mut();
      props.ins = moved_to;
      props.del.reset();
      props.fmt_change.reset();
    }
    p.mark.make_mut().ins = moved_to;
    p.mark.make_mut().del.reset();
    // Nor an earlier state of its properties: the copy is new, and the
    // change it would carry is the one left where the paragraph stood (a
    // paragraph joined to it by a deleted break gives it the properties
    // it shows, with that paragraph's change). Rejected, that state would
    // come back on the paragraph the copy's break joins.
    if (p.props->fmt_change) p.props.make_mut().fmt_change.reset();
    p.rev = doc::para::next_rev();
  }

  list = d.container(story, base);
  if (!list) return std::unexpected(failed("bad range"));
  size_t at = 0;
  if (after_para) {
    // After a paragraph Q: Q's break becomes the inserted one and the last
    // moved paragraph ends with the break Q had, so rejecting joins
    // everything back onto Q.
    const size_t q = down ? list->size() - 1 - after_neighbour : lo - 1;
    auto target = d.para_mut(story, base.with_last(static_cast<uint32_t>(q)));
    if (!target) return std::unexpected(CmdError::from(target.error()));
    const std::optional<uint32_t> ins = (*target)->mark->ins;
    const std::optional<uint32_t> del = (*target)->mark->del;
    (*target)->mark.make_mut().ins = moved_to;
    (*target)->mark.make_mut().del.reset();
    (*target)->rev = doc::para::next_rev();
    doc::CharProps& mark = moved.back().para()->mark.make_mut();
    mark.ins = ins;
    mark.del = del;
    at = q + 1;
  } else {
    // At the start of the list (or just after a table) the first moved
    // paragraph takes the place where the paragraph there began: its
    // formatting there is a tracked change from that paragraph's, so that
    // rejecting gives it back its own.
    at = down ? list->size() - after_neighbour : lo;
    const doc::Paragraph* p = para_at(at);
    if (!p) return std::unexpected(failed("a table is in the way"));
    doc::ParaProps old = *p->props;
    std::optional<doc::PropChange<doc::ParaProps>> change = old.fmt_change;
    old.fmt_change.reset();
    if (!change) change = doc::PropChange<doc::ParaProps>{new_revision(session, doc::RevisionKind::Format), Box<doc::ParaProps>(std::move(old))};
    moved.front().para()->props.make_mut().fmt_change = std::move(change);
  }
  for (size_t k = 0; k < moved.size(); ++k) {
    const doc::Path path = base.with_last(static_cast<uint32_t>(at + k));
    if (auto put = d.insert_block(story, path, std::move(moved[k])); !put) {
      return std::unexpected(CmdError::from(put.error()));
    }
  }
  const doc::Pos caret{story, base.with_last(static_cast<uint32_t>(at)), 0};
  return finish(session, caret, caret);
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

  if (session.doc.settings.track_changes) return move_tracked(session, start, first, last, direction == Move::Down);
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

  if (session.doc.settings.track_changes) {
    // The same move as in the other views, recorded: the unit is marked
    // moved away and inserted past the neighbouring unit.
    const std::pair<size_t, size_t> neighbour =
        direction == Move::Up ? std::pair{lo, first - 1} : std::pair{hi + 1, range_hi};
    return move_tracked(session, doc::Pos::body(static_cast<uint32_t>(first), 0), first, hi,
                        direction == Move::Down, neighbour);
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
