// Moving the selected paragraphs past their neighbour: within one block
// list (a story or a table cell), or in Outline view as units of a shown
// block with the blocks hidden under it.

#include "doc/edit/kept_anchors.h"
#include "engine/cmd/para/para.h"

#include "doc/document/document.h"
#include "doc/document/lookup.h"
#include "engine/cmd/outline/outline.h"
#include "engine/cmd/para/handlers.h"
#include "engine/cmd/moves/moves.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/seen.h"
#include "engine/cmd/text_edit.h"
#include "engine/session.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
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

// A comment's or bookmark's start or end: its key (the same for both
// markers of one) and whether it starts.
std::optional<std::pair<std::string, bool>> range_marker(const doc::InlineObject& o) {
  using IO = doc::InlineObject;
  if (const auto* c = o.as<IO::CommentStart>()) return std::pair{"c" + std::to_string(c->id), true};
  if (const auto* c = o.as<IO::CommentEnd>()) return std::pair{"c" + std::to_string(c->id), false};
  if (const auto* b = o.as<IO::BookmarkStart>()) return std::pair{"b" + b->name, true};
  if (const auto* b = o.as<IO::BookmarkEnd>()) return std::pair{"b" + b->name, false};
  return std::nullopt;
}

// A marker of the moved blocks, by its block and offset.
struct Crossing {
  size_t block = 0;
  uint64_t off = 0;
};

// The comment and bookmark markers of the moved paragraphs [first, last]
// whose partner stands in the blocks they move past, [lo, hi]: moving
// down, a start whose end stands below; moving up, an end whose start
// stands above. Taken along with their text, each would come after its
// partner's end or before its start. With `live_only`, markers marked
// deleted are passed over (they go when the deletion is accepted).
std::vector<Crossing> crossing_markers(const doc::BlockList& list, size_t first, size_t last, size_t lo, size_t hi,
                                       bool down, bool live_only) {
  std::vector<Crossing> out;
  std::set<std::string> partners;
  for (size_t i = lo; i <= hi && i < list.size(); ++i) {
    doc::edit::each_para(*list[i], 0, [&](const doc::Paragraph& p) {
      for (const doc::InlineObject& o : p.objects) {
        if (const auto marker = range_marker(o); marker && marker->second != down) partners.insert(marker->first);
      }
    });
  }
  if (partners.empty()) return out;
  for (size_t i = first; i <= last && i < list.size(); ++i) {
    const doc::Paragraph* p = list[i]->para();
    if (!p || p->objects.empty()) continue;
    const std::vector<uint64_t> anchors = p->object_offsets();
    for (size_t n = 0; n < anchors.size() && n < p->objects.size(); ++n) {
      const auto marker = range_marker(p->objects[n]);
      if (!marker || marker->second != down || !partners.contains(marker->first)) continue;
      if (live_only && p->props_at(anchors[n] + doc::OBJECT_ANCHOR.size()).del) continue;
      out.push_back(Crossing{i, anchors[n]});
    }
  }
  return out;
}

// Takes the markers out of their paragraphs (block indices as given,
// after `shift`), in text order, with the properties of their anchors.
[[nodiscard]] CmdResult<std::vector<std::pair<doc::InlineObject, doc::CharPropsRef>>> take_markers(
    doc::BlockList& list, const std::vector<Crossing>& markers, ptrdiff_t shift) {
  std::vector<std::pair<doc::InlineObject, doc::CharPropsRef>> taken(markers.size());
  for (size_t k = markers.size(); k-- > 0;) {
    const Crossing& c = markers[k];
    const auto at = static_cast<size_t>(static_cast<ptrdiff_t>(c.block) + shift);
    doc::Paragraph* p = at < list.size() ? list[at].make_mut().para() : nullptr;
    const auto found = p ? p->object_at(c.off) : std::nullopt;
    if (!found) return std::unexpected(failed("bad range"));
    uint64_t end = 0;
    for (const doc::Run& run : p->runs) {
      end += run.len;
      if (end > c.off) {
        taken[k].second = run.props;
        break;
      }
    }
    taken[k].first = *found->first;
    if (auto cut = p->delete_range(c.off, c.off + doc::OBJECT_ANCHOR.size()); !cut) {
      return std::unexpected(CmdError::from(cut.error()));
    }
    p->rev = doc::para::next_rev();
  }
  return taken;
}

// Moves the crossing markers, once the blocks have moved by `shift`, to
// where the moved paragraphs stood: the start of the block that followed
// them (now at `after`), or, where that is no paragraph, the end of the one
// before them (now at `before`, past the list's end when there is none). So each comment or bookmark keeps what it
// held of the blocks moved past, its start before its end, as a tracked
// move's text moved away leaves it once accepted.
[[nodiscard]] CmdResult<void> settle_crossing(doc::BlockList& list, const std::vector<Crossing>& markers,
                                              ptrdiff_t shift, size_t after, size_t before) {
  if (markers.empty()) return {};
  const auto para_at = [&](size_t i) { return i < list.size() && std::as_const(list)[i]->para() != nullptr; };
  const bool at_start = para_at(after);
  if (!at_start && !para_at(before)) return {};
  auto taken = take_markers(list, markers, shift);
  if (!taken) return std::unexpected(std::move(taken).error());
  doc::Paragraph* p = list[at_start ? after : before].make_mut().para();
  for (size_t k = 0; k < taken->size(); ++k) {
    // At the start each goes in before the ones already put; at the end
    // after them: either way they keep their order.
    auto& [object, props] = (*taken)[at_start ? taken->size() - 1 - k : k];
    if (auto put = p->insert_object(at_start ? 0 : p->text.size(), std::move(object), props); !put) {
      return std::unexpected(CmdError::from(put.error()));
    }
  }
  p->rev = doc::para::next_rev();
  return {};
}

// The text boxes the objects of the blocks show, in the order met (not
// those inside the boxes).
void push_boxes(const doc::Block& block, std::vector<uint32_t>& out) {
  doc::edit::each_para(block, 0, [&](const doc::Paragraph& p) {
    for (const doc::InlineObject& o : p.objects) {
      for (const uint32_t id : o.text_boxes()) out.push_back(id);
    }
  });
}

std::vector<uint32_t> boxes_shown(const std::vector<doc::Block>& blocks) {
  std::vector<uint32_t> out;
  for (const doc::Block& block : blocks) push_boxes(block, out);
  return out;
}

std::vector<uint32_t> boxes_shown(const doc::BlockList& blocks) {
  std::vector<uint32_t> out;
  for (const Arc<doc::Block>& block : blocks) push_boxes(*block, out);
  return out;
}

// Copied boxes are linked to nothing: each that copies a box linked to
// another box copied along is linked to that one's copy, so a chain moved
// whole is a chain in the copy too. `originals` and `copies` are the boxes
// shown before and after the copy was given boxes of its own, in one order;
// the boxes inside them are paired the same way. A box of a chain that
// reaches past what moves can't be in two chains, one in each half: the
// copy shows that box itself, shared as before, and the box's own copy
// goes again.
void relink_copies(doc::Document& d, std::vector<doc::Block>& moved, std::vector<uint32_t> originals,
                   std::vector<uint32_t> copies) {
  const doc::PartMap& parts = d.parts;
  std::map<uint32_t, uint32_t> copy_of;
  while (!originals.empty() && originals.size() == copies.size()) {
    std::vector<uint32_t> inner_originals;
    std::vector<uint32_t> inner_copies;
    for (size_t k = 0; k < originals.size(); ++k) {
      const auto original = parts.find(originals[k]);
      const auto copy = parts.find(copies[k]);
      if (original == parts.end() || copy == parts.end() || !copy_of.emplace(originals[k], copies[k]).second) {
        continue;
      }
      const std::vector<uint32_t> a = boxes_shown(original->second.blocks);
      const std::vector<uint32_t> b = boxes_shown(copy->second.blocks);
      // A box whose inner boxes could not all be copied pairs none of them.
      if (a.size() != b.size()) continue;
      inner_originals.insert(inner_originals.end(), a.begin(), a.end());
      inner_copies.insert(inner_copies.end(), b.begin(), b.end());
    }
    originals = std::move(inner_originals);
    copies = std::move(inner_copies);
  }
  std::map<uint32_t, uint32_t> shared;  // copy to original
  for (const auto& [original, copy] : copy_of) {
    const std::optional<std::vector<uint32_t>> chain = d.text_box_chain(original);
    if (chain && std::ranges::any_of(*chain, [&](uint32_t id) { return !copy_of.contains(id); })) {
      shared.emplace(copy, original);
    }
  }
  if (!shared.empty()) {
    for (doc::Block& block : moved) {
      doc::edit::each_para_mut(block, 0, [&](doc::Paragraph& p) {
        for (doc::InlineObject& o : p.objects) {
          for (std::optional<uint32_t>* slot : o.text_box_slots()) {
            if (const auto it = *slot ? shared.find(**slot) : shared.end(); it != shared.end()) *slot = it->second;
          }
        }
      });
    }
    // The copies nothing shows now, and the boxes copied inside them.
    std::set<uint32_t> shown;
    for (const auto& [id, part] : d.text_box_parts(std::span<const doc::Block>(moved))) shown.insert(id);
    for (auto it = copy_of.begin(); it != copy_of.end();) {
      if (shown.contains(it->second)) {
        ++it;
        continue;
      }
      d.parts.erase(it->second);
      it = copy_of.erase(it);
    }
  }
  for (const auto& [original, copy] : copy_of) {
    const std::optional<uint32_t> next = std::as_const(d).parts.at(original).body.next;
    const auto linked = next ? copy_of.find(*next) : copy_of.end();
    if (linked == copy_of.end() || linked->second == copy) continue;
    d.parts.mut().at(copy).body.next = linked->second;
  }
}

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

  // A comment's or bookmark's marker whose partner stands in what they
  // move past stays where it stood, unmarked, and the copy goes without
  // it: once accepted it stands where the paragraphs were, as untracked,
  // its start still before its end; rejected, where it was.
  const std::vector<Crossing> crossing = crossing_markers(*list, first, last, lo, hi, down, true);
  const auto crosses = [&](const doc::Path& path, uint64_t off) {
    return path.size() == base.size() && std::ranges::any_of(crossing, [&](const Crossing& c) {
             return c.block == path.last() && c.off == off;
           });
  };

  // The paragraphs as they read now: what the other half inserts.
  std::vector<doc::Block> moved;
  for (size_t i = first; i <= last; ++i) moved.push_back(*(*list)[i]);
  for (size_t k = crossing.size(); k-- > 0;) {
    doc::Paragraph* p = moved[crossing[k].block - first].para();
    if (auto cut = p->delete_range(crossing[k].off, crossing[k].off + doc::OBJECT_ANCHOR.size()); !cut) {
      return std::unexpected(CmdError::from(cut.error()));
    }
  }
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
    if (path.size() != base.size() || crosses(path, off)) continue;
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

  // The copy shows boxes of its own, as a file holds the text moved away
  // and the text moved in each with its own boxes: shared, the two would
  // be one box that an answer or a save can't tell apart. Boxes linked
  // within what moves stay linked in the copy.
  const std::vector<uint32_t> shown = boxes_shown(moved);
  const std::map<uint32_t, doc::Part> no_parts;
  d.adopt_text_boxes(moved, no_parts);
  relink_copies(d, moved, shown, boxes_shown(moved));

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
  const std::vector<Crossing> crossing = crossing_markers(list, first, last, neighbour, neighbour, down, false);
  // Down, the neighbour goes to the front; up, to the back.
  rotate(list, lo, down ? hi : lo + 1, hi);
  const size_t before = down ? first - 1 : last;  // none (past the end) for the first block
  if (auto settled = settle_crossing(list, crossing, down ? 1 : -1, down ? first : last + 1, before); !settled) {
    return std::unexpected(std::move(settled).error());
  }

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
  const bool down = direction == Move::Down;
  const std::vector<Crossing> crossing =
      down ? crossing_markers(list, first, hi, hi + 1, range_hi, true, false)
           : crossing_markers(list, first, hi, lo, first - 1, false, false);
  rotate(list, lo, middle, range_hi);
  const size_t before = down ? first - 1 : range_hi;  // none (past the end) for the first block
  if (auto settled = settle_crossing(list, crossing, shift, down ? first : range_hi + 1, before); !settled) {
    return std::unexpected(std::move(settled).error());
  }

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
