/*
 * Reads a document as it looks with its tracked deletions hidden, while the deleted text, breaks
 * and rows are still stored. A paragraph with a deleted break runs on into the next seen one, so
 * what a reader takes for one paragraph may be a chain of stored ones: joined_to_next decides a
 * single link, seen_first and seen_last find the ends, and the lookups of text, look, ranges and
 * words walk between them. SeenPara and SeenText map offsets between seen and stored text, for one
 * paragraph and for a chain. drop_unseen takes the deleted parts out of copied blocks.
 */
#include "engine/cmd/seen.h"

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/edit/fragment.h"
#include "engine/session.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <utility>

namespace brivel::engine::cmd {
namespace {

// The longest walk over deleted text a position takes: every step moves
// past at least one run or break, so this bounds only a malformed model.
constexpr int MAX_STEPS = 100'000;

// Whether the runs reaching past `off` are deleted. A run that straddles `off` counts as a whole:
// with `off` 3, a run of bytes 0 to 5 has to be deleted. A paragraph without runs gives true.
bool only_deleted_from(const doc::Paragraph& para, uint64_t off) {
  return std::ranges::all_of(para.run_ranges(), [&](const doc::RunRange& run) {
    return run.range.end <= off || run.props->del.has_value();
  });
}

}  // namespace

// What counts is whether the marks are there, not what they hold.
bool removed_by(const doc::RowProps& marks, bool accept) {
  return answer_removes(marks.ins.has_value(), marks.del.has_value(), accept);
}

// A table without rows is not removed; all_of alone would say yes to it.
bool removed_by(const doc::Table& table, bool accept) {
  return !table.rows.empty() &&
         std::ranges::all_of(table.rows, [&](const doc::Row& row) { return removed_by(row.props, accept); });
}

// Empty runs are passed over, as they hold no text an answer could take. A paragraph without text
// gives false: there is nothing to remove.
bool text_removed_by(const doc::Paragraph& para, bool accept) {
  return !para.text.empty() && std::ranges::all_of(para.runs, [&](const doc::Run& run) {
           return run.len == 0 || removed_by(*run.props, accept);
         });
}

// When the answer takes the paragraph's whole text, `mark` receives the insertion and deletion
// marks of the last run that holds text; its other properties stay. On false `mark` is untouched.
bool defer_removed_break(const doc::Paragraph& para, bool accept, doc::CharProps& mark) {
  const std::vector<doc::RunRange> runs = para.run_ranges();
  const auto last = std::ranges::find_if(runs.rbegin(), runs.rend(),
                                         [](const doc::RunRange& run) { return run.range.end > run.range.start; });
  if (last == runs.rend() || !text_removed_by(para, accept)) return false;
  mark.ins = last->props->ins;
  mark.del = last->props->del;
  return true;
}

// Looks at deletion marks alone, unlike removed_by, which also weighs insertions against an
// answer. A table without rows counts as seen.
bool unseen_table(const doc::Block& block) {
  const doc::Table* table = block.table();
  return table && !table->rows.empty() &&
         std::ranges::all_of(table->rows, [](const doc::Row& row) { return row.props.del.has_value(); });
}

// Whether a table around the path is deleted whole, at whatever depth. The path itself is not
// tested: [4, 0, 1, 2] tests the table [4], and [4] tests nothing.
bool in_unseen_table(const doc::Document& document, doc::StoryRef story, const doc::Path& path) {
  // A paragraph path runs [block, row, cell, block, ...]: its tables are
  // the prefixes of length 1, 4, 7, ...
  for (size_t len = 1; len < path.size(); len += 3) {
    const doc::Path table(std::vector<uint32_t>(path.indices.begin(), path.indices.begin() + static_cast<ptrdiff_t>(len)));
    const doc::Block* block = document.block(story, table);
    if (block && unseen_table(*block)) return true;
  }
  return false;
}

// Also true of a paragraph that has no text at all, so callers that need to know whether text was
// deleted test for empty text as well.
bool unseen_text(const doc::Paragraph& para) { return only_deleted_from(para, 0); }

// Both the break and the text have to be deleted. An empty paragraph with a deleted break
// qualifies; one with a live break still shows as an empty line.
bool unseen_para(const doc::Paragraph& para) { return para.mark->del.has_value() && unseen_text(para); }

// The nearest block strictly beyond `i` that is not passed over. Tables deleted whole are passed
// in either mode, unseen paragraphs only when `past` asks for it.
std::optional<size_t> seen_index(const doc::BlockList& list, size_t i, Toward side, Past past) {
  const auto passed = [&](size_t k) {
    const doc::Block& block = *list[k];
    if (unseen_table(block)) return true;
    const doc::Paragraph* para = block.para();
    return past == Past::TablesAndParas && para && unseen_para(*para);
  };
  if (side == Toward::After) {
    for (size_t k = i + 1; k < list.size(); ++k) {
      if (!passed(k)) return k;
    }
    return std::nullopt;
  }
  // The count goes down before the body runs, so the walk begins at i - 1 and ends after 0 without
  // wrapping. An `i` beyond the list is cut to its size: 5 in a list of 3 tries 2, 1, 0.
  for (size_t k = std::min(i, list.size()); k-- > 0;) {
    if (!passed(k)) return k;
  }
  return std::nullopt;
}

// Stays within the block list that holds `path`, so it does not leave a cell or story. The result
// may lead to a table as well as a paragraph; an empty path means there is none.
doc::Path seen_neighbour(const doc::Document& document, doc::StoryRef story, const doc::Path& path, Toward side,
                         Past past) {
  if (path.empty()) return {};
  const doc::BlockList* list = document.container(story, path);
  if (!list) return {};
  const std::optional<size_t> k = seen_index(*list, path.last(), side, past);
  return k ? path.with_last(static_cast<uint32_t>(*k)) : doc::Path{};
}

// Steps back over paragraphs inside tables deleted whole. A paragraph whose own text is deleted is
// still returned.
std::optional<doc::Path> seen_prev_para(const doc::Document& document, doc::StoryRef story, const doc::Path& path) {
  std::optional<doc::Path> at = document.prev_para(story, path);
  while (at && in_unseen_table(document, story, *at)) at = document.prev_para(story, *at);
  return at;
}

// The one link the chain walks are built on. A deleted break is not enough: the next seen block
// must be a paragraph, so a break before a seen table or at the end of a cell joins nothing. A
// table deleted whole in between does not interrupt the link.
bool joined_to_next(const doc::Document& document, doc::StoryRef story, const doc::Path& path) {
  const doc::Paragraph* para = document.para(story, path);
  if (!para || !para->mark->del || path.empty()) return false;
  const doc::Path next = seen_neighbour(document, story, path, Toward::After);
  return !next.empty() && document.para(story, next) != nullptr;
}

// Whether the stored paragraph is the first of its chain: nothing seen stands before it, or what
// does is a table or a paragraph that keeps its break.
bool starts_seen(const doc::Document& document, doc::StoryRef story, const doc::Path& path) {
  const doc::Path before = seen_neighbour(document, story, path, Toward::Before);
  return before.empty() || !joined_to_next(document, story, before);
}

// Walks back while the paragraph before runs on into this one. With the breaks of paragraphs 3 and
// 4 deleted, 5 leads to 3. The index falls with each step, so the walk ends.
doc::Path seen_first(const doc::Document& document, doc::StoryRef story, const doc::Path& path) {
  doc::Path first = path;
  for (doc::Path before = seen_neighbour(document, story, first, Toward::Before);
       !before.empty() && joined_to_next(document, story, before);
       before = seen_neighbour(document, story, first, Toward::Before)) {
    first = before;
  }
  return first;
}

// The counterpart of seen_first: with the breaks of 3 and 4 deleted, 3 leads to 5. joined_to_next
// has already found the neighbour each step moves to, so the new path is not empty.
doc::Path seen_last(const doc::Document& document, doc::StoryRef story, const doc::Path& path) {
  doc::Path last = path;
  while (joined_to_next(document, story, last)) last = seen_neighbour(document, story, last, Toward::After);
  return last;
}

// A chain shows the properties of its first stored paragraph. Where no paragraph is found the
// result is a default reference.
doc::ParaPropsRef seen_props(const doc::Document& document, doc::StoryRef story, const doc::Path& path) {
  const doc::Paragraph* first = document.para(story, seen_first(document, story, path));
  return first ? first->props : doc::ParaPropsRef();
}

// Judges the whole chain from its first paragraph, whichever member `path` names. One member with
// seen text settles it; a missing paragraph counts as empty.
bool seen_empty(const doc::Document& document, doc::StoryRef story, const doc::Path& path) {
  for (doc::Path at = seen_first(document, story, path);;) {
    const doc::Paragraph* para = document.para(story, at);
    if (!para) return true;
    if (!unseen_text(*para)) return false;
    if (!joined_to_next(document, story, at)) return true;
    at = seen_neighbour(document, story, at, Toward::After);
  }
}

// The pieces are put together without a separator, since the breaks between them are deleted.
std::string seen_para_text(const doc::Document& document, doc::StoryRef story, const doc::Path& path) {
  std::string out;
  for (doc::Path at = seen_first(document, story, path);;) {
    const doc::Paragraph* para = document.para(story, at);
    if (!para) return out;
    out += seen_text(*para, 0, para->text.size());
    if (!joined_to_next(document, story, at)) return out;
    at = seen_neighbour(document, story, at, Toward::After);
  }
}

// Tells a paragraph emptied by deletions from one that was empty anyway: either it stores text of
// its own, or several stored paragraphs make it up. A lone paragraph without text gives false.
bool reads_emptied(const doc::Document& document, doc::StoryRef story, const doc::Path& path) {
  const doc::Paragraph* para = document.para(story, path);
  if (!para || !seen_empty(document, story, path)) return false;
  return !para->text.empty() || seen_first(document, story, path) != seen_last(document, story, path);
}

// Whether nothing seen follows the position up to the end of its chain: first the rest of its own
// paragraph, then the joined ones whole.
bool seen_end(const doc::Document& document, const doc::Pos& pos) {
  const doc::Paragraph* para = document.para(pos.story, pos.path);
  if (!para) return true;
  if (!only_deleted_from(*para, pos.off)) return false;
  for (doc::Path at = pos.path; joined_to_next(document, pos.story, at);) {
    at = seen_neighbour(document, pos.story, at, Toward::After);
    // The link just tested guarantees a paragraph here, so the pointer is not null.
    if (!unseen_text(*document.para(pos.story, at))) return false;
  }
  return true;
}

// The look of the first run that holds more than bookmark, comment and permission markers, which a
// reader does not see. If there is none, the first run's look serves, and without runs the default
// one.
doc::CharProps first_text_look(const doc::Paragraph& para) {
  const std::vector<uint64_t> offsets = para.object_offsets();
  // Pairs offsets with objects by rank: the offset at index n belongs to objects[n]. An offset
  // that is no object's, such as a letter's, gives false.
  const auto marker_at = [&](uint64_t k) {
    const auto at = std::find(offsets.begin(), offsets.end(), k);
    const auto n = static_cast<size_t>(at - offsets.begin());
    if (at == offsets.end() || n >= para.objects.size()) return false;
    const doc::InlineObject& o = para.objects[n];
    return o.is<doc::InlineObject::BookmarkStart>() || o.is<doc::InlineObject::BookmarkEnd>() ||
           o.is<doc::InlineObject::CommentStart>() || o.is<doc::InlineObject::CommentEnd>() ||
           o.is<doc::InlineObject::PermStart>() || o.is<doc::InlineObject::PermEnd>();
  };
  for (const doc::RunRange& run : para.run_ranges()) {
    bool markers = run.range.end > run.range.start;
    // An object takes as many bytes as its anchor, hence the step. In a run of a bookmark start
    // and "Hi" the first step finds a marker and the second a letter, so the run is chosen.
    for (uint64_t k = run.range.start; markers && k < run.range.end; k += doc::OBJECT_ANCHOR.size()) {
      markers = marker_at(k);
    }
    if (!markers && run.range.end > run.range.start) return *run.props;
  }
  return para.runs.empty() ? doc::CharProps{} : *para.runs.front().props;
}

// The look of the break once the paragraph's text is gone. A break with a tracked formatting
// change keeps its properties as they are; otherwise they are derived from the first text.
doc::CharProps emptied_look(const doc::Paragraph& para) {
  if (para.mark->fmt_change) return *para.mark;
  return para.emptied_mark(first_text_look(para));
}

// Accepting gives the break its emptied look, while rejecting leaves the stored one.
doc::CharPropsRef emptied_by_answer(const doc::Paragraph& para, bool accept) {
  return accept ? doc::CharPropsRef(emptied_look(para)) : para.mark;
}

// For a chain the last paragraph's break decides, as it is the one left after joining. Without
// text of its own that paragraph lost none, so its break is taken unchanged.
doc::CharProps emptied_look(const doc::Document& document, doc::StoryRef story, const doc::Path& path) {
  const doc::Paragraph* last = document.para(story, seen_last(document, story, path));
  if (!last) return {};
  return last->text.empty() ? *last->mark : emptied_look(*last);
}

std::optional<doc::CharProps> seen_text_look(const doc::Document& document, doc::StoryRef story,
                                             const doc::Path& path) {
  for (doc::Path at = seen_first(document, story, path);;) {
    const doc::Paragraph* para = document.para(story, at);
    if (!para) return std::nullopt;
    // SeenPara cuts the deleted text out first; otherwise a deleted run at the front would give
    // its look.
    if (!unseen_text(*para)) return first_text_look(SeenPara(*para).para());
    if (!joined_to_next(document, story, at)) return std::nullopt;
    at = seen_neighbour(document, story, at, Toward::After);
  }
}

doc::CharProps seen_break(const doc::Document& document, doc::StoryRef story, const doc::Path& path,
                          doc::Path* from) {
  // As drop_unseen joins the paragraphs: a deleted break leaves the first
  // one's break where text of it is left, else the next one's.
  for (doc::Path at = seen_first(document, story, path);;) {
    const doc::Paragraph* para = document.para(story, at);
    if (!para) return {};
    // Set before the returns below, so the caller learns which stored paragraph supplied the
    // break. In the emptied case that is the chain's last one, where emptied_look also reads.
    if (from) *from = at;
    if (!unseen_text(*para)) return *para->mark;
    if (!joined_to_next(document, story, at)) return emptied_look(document, story, at);
    at = seen_neighbour(document, story, at, Toward::After);
  }
}

// Returns the look of the seen text before the position; the look of the text after it goes to
// `after`, which is filled even when nothing stands before. Both searches stay within the chain.
std::optional<doc::CharProps> seen_typing_look(const doc::Document& document, const doc::Pos& pos,
                                               std::optional<doc::CharProps>* after) {
  // The first seen text from the position on, through the paragraphs its
  // deleted break joins it to.
  std::optional<doc::CharProps> next;
  for (doc::Pos at = pos; !next;) {
    const doc::Paragraph* para = document.para(at.story, at.path);
    if (!para) break;
    for (const doc::RunRange& run : para->run_ranges()) {
      // The run must reach past the offset: for a run of bytes 0 to 5, offset 4 finds it and
      // offset 5 does not. Empty and deleted runs are skipped.
      if (run.range.end > at.off && run.range.end > run.range.start && !run.props->del) {
        next = *run.props;
        break;
      }
    }
    if (next || !joined_to_next(document, at.story, at.path)) break;
    at = doc::Pos{at.story, seen_neighbour(document, at.story, at.path, Toward::After), 0};
  }
  if (after) *after = next;
  // The seen character before it, back through the paragraphs joined to
  // this one by their deleted breaks.
  doc::Path path = pos.path;
  uint64_t upto = pos.off;
  for (int step = 0; step < MAX_STEPS; ++step) {
    const doc::Paragraph* para = document.para(pos.story, path);
    if (!para) break;
    const doc::CharProps* found = nullptr;
    for (const doc::RunRange& run : para->run_ranges()) {
      if (run.range.start >= upto) break;
      // Later runs overwrite earlier ones, so the nearest seen run before the offset remains. With
      // seen bytes 0 to 3 and deleted bytes 3 to 6, a caret at 6 gets the look of the first run.
      if (run.range.end > run.range.start && !run.props->del) found = run.props;
    }
    if (found) return *found;
    // Stops at the start of the chain, so that the look is not taken from the paragraph a reader
    // sees above.
    if (path.empty() || starts_seen(document, pos.story, path)) break;
    path = seen_neighbour(document, pos.story, path, Toward::Before);
    // An earlier paragraph of the chain lies wholly before the position, so its runs count up to
    // the end.
    upto = UINT64_MAX;
  }
  return std::nullopt;
}

namespace {

// Whether a reader sees nothing between the two positions: every paragraph
// there holds only deleted text (or lies in a table deleted whole).
bool nothing_seen(const doc::Document& document, const doc::Pos& from, const doc::Pos& to) {
  for (const doc::Path& path : document.paths_between(from, to)) {
    if (in_unseen_table(document, from.story, path)) continue;
    const doc::Paragraph* para = document.para(from.story, path);
    if (!para) return false;
    // The first and last paragraphs are cut at the two positions; those between count whole.
    const uint64_t upto = path == to.path ? to.off : para->text.size();
    const uint64_t after = path == from.path ? from.off : 0;
    for (const doc::RunRange& run : para->run_ranges()) {
      // A run that only touches a limit does not overlap: from offset 2, a run ending at 2 is
      // passed over, while one of bytes 0 to 5 counts as seen unless deleted.
      if (run.range.start < upto && after < run.range.end && !run.props->del) return false;
    }
  }
  return true;
}

}  // namespace

// A range covers a seen paragraph even if it misses deleted text at the edges: with bytes 0 to 4
// deleted, a start at 4 still takes the paragraph whole. Ends in different stories give false.
bool seen_whole(const doc::Document& document, const doc::Pos& start, const doc::Pos& end, const doc::Path& path) {
  const doc::Pos first{start.story, seen_first(document, start.story, path), 0};
  const doc::Path last_path = seen_last(document, start.story, path);
  const doc::Paragraph* last = document.para(start.story, last_path);
  if (!last || start.story != end.story) return false;
  const doc::Pos last_end{start.story, last_path, last->text.size()};
  return (start <= first || nothing_seen(document, first, start)) &&
         (last_end <= end || nothing_seen(document, end, last_end));
}

namespace {

// A range widened to whole seen paragraphs, with the paragraphs it covers.
struct Widened {
  doc::Pos start;
  doc::Pos end;
  // Includes paragraphs in tables deleted whole and those joined to an earlier one; the callers
  // filter them as they need.
  std::vector<doc::Path> paths;
};

// Works in two steps: an end that shows no text of its last seen paragraph is drawn back first,
// then both ends grow to the limits of their chains. Ends in different stories come back
// unchanged.
Widened widened(const doc::Document& document, doc::Pos start, doc::Pos end) {
  std::vector<doc::Path> targets = document.para_paths_in(start, end);
  if (targets.empty() || start.story != end.story) return {start, end, std::move(targets)};
  // An end where the paragraph a reader sees there starts (only deleted
  // text before it, in paragraphs joined to it by deleted marks) leaves
  // that paragraph out, as an end at a paragraph's start does untracked.
  // That paragraph is the one holding the end, which the list above may
  // have left out already (an end at its start).
  if (targets.size() > 1) {
    const doc::Path seen_start = seen_first(document, end.story, end.path);
    // The chains must differ, or a range within one seen paragraph would lose it. Example:
    // paragraph 1 is fully deleted and joined to 2, and the range runs from 0 to the start of 2.
    // The last chain starts at 1, nothing is seen before the end, and the range then ends with the
    // text of 0.
    if (seen_start != seen_first(document, start.story, targets.front()) &&
        nothing_seen(document, doc::Pos{end.story, seen_start, 0}, end) && targets.back() >= seen_start) {
      while (!targets.empty() && targets.back() >= seen_start) targets.pop_back();
      // The loop may have taken the whole list, and the code below reads its first and last
      // elements.
      if (targets.empty()) return {start, end, std::move(targets)};
      const doc::Paragraph* para = document.para(end.story, targets.back());
      end = doc::Pos{end.story, targets.back(), para ? para->text.size() : 0};
    }
  }
  const doc::Path first = seen_first(document, start.story, targets.front());
  const doc::Path last = seen_last(document, end.story, targets.back());
  // An end moves only if its paragraph is not already the outer one of the chain. A start at
  // offset 3 of the first paragraph stays at 3.
  if (first != targets.front()) start = doc::Pos{start.story, first, 0};
  if (last != targets.back()) {
    const doc::Paragraph* para = document.para(end.story, last);
    end = doc::Pos{end.story, last, para ? para->text.size() : 0};
  }
  // The paragraphs are those up to the last one kept, whatever offset the
  // end has there: an empty last paragraph ends at its start, and is in
  // the range all the same.
  std::vector<doc::Path> paths = document.paths_between(start, end);
  while (!paths.empty() && paths.back() > last) paths.pop_back();
  return {start, end, std::move(paths)};
}

}  // namespace

std::pair<doc::Pos, doc::Pos> seen_range(const doc::Document& document, doc::Pos start, doc::Pos end) {
  Widened range = widened(document, std::move(start), std::move(end));
  return {std::move(range.start), std::move(range.end)};
}

std::vector<doc::Path> seen_range_paths(const doc::Document& document, const doc::Pos& start, const doc::Pos& end) {
  Widened range = widened(document, start, end);
  std::erase_if(range.paths,
                [&](const doc::Path& path) { return in_unseen_table(document, range.start.story, path); });
  // The move has to be spelled out: returning a member of a local would copy the vector.
  return std::move(range.paths);
}

// Gives one path for a seen paragraph, that of its first stored one, where seen_range_paths keeps
// the joined ones too.
std::vector<doc::Path> seen_paths(const doc::Document& document, const doc::Pos& start, const doc::Pos& end) {
  const Widened range = widened(document, start, end);
  std::vector<doc::Path> out;
  for (const doc::Path& path : range.paths) {
    if (starts_seen(document, range.start.story, path) && !in_unseen_table(document, range.start.story, path)) {
      out.push_back(path);
    }
  }
  return out;
}

// Moves a position over deleted text and deleted breaks in the given direction until neither
// applies, so it rests beside seen text or at an edge of the chain.
doc::Pos past_unseen(const doc::Document& document, doc::Pos at, Toward side) {
  const bool forward = side == Toward::After;
  for (int step = 0; step < MAX_STEPS; ++step) {
    const doc::Paragraph* para = document.para(at.story, at.path);
    if (!para) return at;
    bool moved = false;
    for (const doc::RunRange& run : para->run_ranges()) {
      if (!run.props->del) continue;
      // A run is left by its far edge, and the edge moved to no longer matches it, so the walk
      // cannot stick. Forward, deleted runs 2 to 4 and 4 to 6 are crossed in one pass from 2;
      // backward from 6 they take two passes, as the runs are read in text order.
      if (forward && run.range.start <= at.off && at.off < run.range.end) {
        at.off = run.range.end;
        moved = true;
      } else if (!forward && run.range.start < at.off && at.off <= run.range.end) {
        at.off = run.range.start;
        moved = true;
      }
    }
    if (moved) continue;
    if (at.path.empty()) return at;
    // At the end of the text the deleted break is the next thing to cross, and the walk goes on at
    // the start of the joined paragraph.
    if (forward && at.off >= para->text.size() && joined_to_next(document, at.story, at.path)) {
      at = doc::Pos{at.story, seen_neighbour(document, at.story, at.path, Toward::After), 0};
      continue;
    }
    if (!forward && at.off == 0) {
      const doc::Path before = seen_neighbour(document, at.story, at.path, Toward::Before);
      if (!before.empty() && joined_to_next(document, at.story, before)) {
        // joined_to_next has found a paragraph at `before`, so it can be read without a test.
        at = doc::Pos{at.story, before, document.para(at.story, before)->text.size()};
        continue;
      }
    }
    return at;
  }
  return at;
}

namespace {

// Edits the list in place: first inside the blocks, then dropping tables left without rows, then
// joining paragraphs. Tables nested deeper than the limit keep their contents as they are.
void drop_unseen_in(std::vector<doc::Block>& blocks, int depth) {
  if (depth > 64) return;
  for (doc::Block& block : blocks) {
    if (doc::Paragraph* para = block.para()) {
      std::vector<doc::ByteRange> gone;
      for (const doc::RunRange& run : para->run_ranges()) {
        if (run.props->del) gone.push_back(run.range);
      }
      // A paragraph whose whole text goes keeps the break accepting leaves
      // it, whatever pieces the text goes in.
      const std::optional<doc::CharProps> emptied =
          !para->text.empty() && unseen_text(*para) ? std::optional(emptied_look(*para)) : std::nullopt;
      // Goes from the back so that the ranges still to come stay valid: with 0 to 2 and 4 to 6,
      // deleting the first one first would shift the second. `emptied` is worked out before, while
      // the runs and their looks are still there.
      for (auto it = gone.rbegin(); it != gone.rend(); ++it) (void)para->delete_range(it->start, it->end);
      if (emptied) para->mark = doc::CharPropsRef(*emptied);
    } else if (doc::Table* table = block.table()) {
      std::erase_if(table->rows, [](const doc::Row& row) { return row.props.del.has_value(); });
      for (doc::Row& row : table->rows) {
        for (doc::Cell& cell : row.cells) {
          // The blocks are copied out of their Arc, trimmed and wrapped anew, so the ones the cell
          // held are not changed in place.
          std::vector<doc::Block> inner;
          for (const Arc<doc::Block>& b : std::as_const(cell.blocks)) inner.push_back(*b);
          drop_unseen_in(inner, depth + 1);
          cell.blocks.clear();
          for (doc::Block& b : inner) cell.blocks.push_back(doc::make_block(std::move(b)));
        }
      }
    }
  }
  // Done before the joining below, which looks at the direct neighbour: once a table is gone, the
  // paragraphs around it can meet, as joined_to_next has it.
  std::erase_if(blocks, [](const doc::Block& b) {
    const doc::Table* t = b.table();
    return t && t->rows.empty();
  });
  // A deleted break joins its paragraph with the next, which keeps the
  // first one's properties, as accepting the deletion does; so does the
  // break left, which is the first one's where text of it is left (marked
  // inserted or deleted as the next one's is), else the next one's.
  for (size_t k = blocks.size(); k-- > 0;) {
    doc::Paragraph* para = blocks[k].para();
    if (!para || !para->mark->del) continue;
    if (k + 1 < blocks.size() && blocks[k + 1].is_para()) {
      doc::Paragraph next = std::move(*blocks[k + 1].para());
      doc::CharPropsRef next_mark = next.mark;
      if (!para->text.empty()) {
        doc::CharProps kept = *para->mark;
        kept.ins = next_mark->ins;
        kept.del = next_mark->del;
        next_mark = doc::CharPropsRef(std::move(kept));
      }
      // The section break goes with the deleted mark that ends it.
      OptBox<doc::SectionProps> next_section = next.section;
      // The next paragraph's break and section were set aside above, as the append takes its
      // contents over.
      para->append(std::move(next));
      para->mark = next_mark;
      para->section = std::move(next_section);
      blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(k + 1));
    } else if (k + 1 < blocks.size() && para->text.empty() && !para->section) {
      // Emptied and deleted with its break before a table, the paragraph
      // goes, as accepting the deletion removes it.
      blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(k));
    } else {
      // The break has no paragraph to join, and the block stays: it is the last one, or it stands
      // before a table with text or a section break left. It therefore becomes an ordinary break.
      para->mark.make_mut().del.reset();
    }
  }
}

}  // namespace

void drop_unseen(std::vector<doc::Block>& blocks) { drop_unseen_in(blocks, 0); }

// Copies the stored range, drops what a reader does not see, then mends the first and last
// paragraphs, whose properties may come from parts of a chain outside the range.
doc::Fragment seen_copy(const doc::Document& document, const doc::Pos& start, const doc::Pos& end) {
  doc::Fragment fragment = document.copy_range(start, end);
  drop_unseen(fragment.blocks);
  // Dropping may leave no blocks, and front() and back() below need one.
  if (fragment.blocks.empty() || start.story != end.story) return fragment;
  // A copy that starts in a paragraph joined to the ones before it by
  // deleted breaks starts in the paragraph those make up, with the
  // properties it shows.
  if (doc::Paragraph* first = fragment.blocks.front().para(); first && document.para(start.story, start.path)) {
    first->props = seen_props(document, start.story, start.path);
  }
  // A copy that ends at the start of a paragraph ends with an empty piece
  // of it, carrying its properties as the paragraph reads, and the break
  // taking all its text leaves: the look of its first seen text, or, where
  // it reads empty, the break accepting leaves it.
  if (end.off == 0 && start.path != end.path) {
    const doc::Paragraph* cut_from = document.para(end.story, end.path);
    // Text in the last block means the empty end piece was joined to the paragraph before it,
    // which keeps its own properties.
    if (doc::Paragraph* last = fragment.blocks.back().para(); last && last->text.empty() && cut_from) {
      last->props = seen_props(document, end.story, end.path);
      const std::optional<doc::CharProps> look = seen_text_look(document, end.story, end.path);
      doc::CharProps mark = look ? cut_from->emptied_mark(*look) : emptied_look(document, end.story, end.path);
      // The look says nothing reliable about how the break itself is tracked, so its insertion and
      // deletion marks are carried over from the copy.
      mark.ins = last->mark->ins;
      mark.del = last->mark->del;
      last->mark = doc::CharPropsRef(std::move(mark));
    }
  }
  return fragment;
}

// Builds the pieces that map seen offsets to stored ones. For "abcdef" with "cd" deleted they are
// seen 0, stored 0, length 2 and seen 2, stored 4, length 2.
SeenPara::SeenPara(const doc::Paragraph& para) : m_para(&para), m_length(para.text.size()) {
  uint64_t seen = 0;
  uint64_t covered = 0;
  std::vector<doc::ByteRange> gone;
  const auto keep = [&](uint64_t from, uint64_t to) {
    if (to <= from) return;
    // Runs that differ merely in look follow each other in the stored text and share one piece; a
    // new piece begins after a deletion.
    if (!m_pieces.empty() && m_pieces.back().stored + m_pieces.back().len == from) {
      m_pieces.back().len += to - from;
    } else {
      m_pieces.push_back(Piece{seen, from, to - from});
    }
    seen += to - from;
  };
  for (const doc::RunRange& run : para.run_ranges()) {
    const uint64_t end = std::min<uint64_t>(run.range.end, m_length);
    if (run.props->del) {
      if (end > run.range.start) gone.push_back(doc::ByteRange{run.range.start, end});
    } else {
      keep(run.range.start, end);
    }
    covered = std::max(covered, end);
  }
  // Text past the runs has no deletion mark: a reader sees it.
  keep(covered, m_length);
  // With nothing deleted the given paragraph is used without a copy, so it has to outlive this
  // object.
  if (gone.empty()) return;
  m_copy = para;
  for (auto it = gone.rbegin(); it != gone.rend(); ++it) (void)m_copy->delete_range(it->start, it->end);
  // From here m_para points into the object's own copy and no longer at the caller's paragraph.
  m_para = &*m_copy;
}

// The stored offset of the seen byte `v`. Where text was deleted at that place it lies behind the
// deletion: in "abcdef" without "cd", 2 gives 4. From the end of the seen text on it is the stored
// length.
uint64_t SeenPara::start_of(uint64_t v) const {
  // The last piece starting at or before v.
  const auto it = std::upper_bound(m_pieces.begin(), m_pieces.end(), v,
                                   [](uint64_t x, const Piece& p) { return x < p.seen; });
  if (it == m_pieces.begin()) return m_length;
  const Piece& p = *std::prev(it);
  return v < p.seen + p.len ? p.stored + (v - p.seen) : m_length;
}

// The stored offset just behind the seen byte before `v`, hence ahead of a deletion at that place:
// 2 gives 2 in the same example, where start_of gives 4. Ranges end here so as not to take in
// deleted text after them.
uint64_t SeenPara::end_of(uint64_t v) const {
  if (v == 0) return start_of(0);
  const auto it = std::upper_bound(m_pieces.begin(), m_pieces.end(), v - 1,
                                   [](uint64_t x, const Piece& p) { return x < p.seen; });
  if (it == m_pieces.begin()) return m_length;
  const Piece& p = *std::prev(it);
  return v - 1 < p.seen + p.len ? p.stored + (v - p.seen) : m_length;
}

// Seen text between two stored offsets: in "abcdef" with "cd" deleted, 1 to 5 gives "be". The size
// of the text from 0 to an offset is that offset's seen counterpart, which the word lookups use.
std::string seen_text(const doc::Paragraph& para, uint64_t from, uint64_t to) {
  std::string out;
  to = std::min<uint64_t>(to, para.text.size());
  uint64_t covered = from;
  for (const doc::RunRange& run : para.run_ranges()) {
    const uint64_t a = std::max(run.range.start, from);
    const uint64_t b = std::min(run.range.end, to);
    if (a < b && !run.props->del) out.append(para.text, a, b - a);
    covered = std::max(covered, std::min(run.range.end, to));
  }
  // Text past the last run carries no deletion mark and is added as seen, as SeenPara does.
  if (covered < to) out.append(para.text, covered, to - covered);
  return out;
}

bool unseen_mark(const doc::InlineObject& object) {
  return object.is<doc::InlineObject::BookmarkStart>() || object.is<doc::InlineObject::BookmarkEnd>() ||
         object.is<doc::InlineObject::CommentStart>() || object.is<doc::InlineObject::CommentEnd>() ||
         object.is<doc::InlineObject::PermStart>() || object.is<doc::InlineObject::PermEnd>();
}

namespace {

// A paragraph of exactly this text, object anchors included, so that its
// offsets are offsets into the text (inserting the text would leave the
// anchors out and shift every offset after one).
doc::Paragraph text_only(const std::string& text) {
  doc::Paragraph para;
  para.text = text;
  if (!text.empty()) para.runs.push_back({text.size(), {}});
  return para;
}

}  // namespace

// The word is sought in the seen text and its limits are mapped back to stored positions. Without
// a paragraph, seen text or a usable range, both results are the caret.
std::pair<doc::Pos, doc::Pos> seen_word(const doc::Document& document, const doc::Pos& caret, bool with_space) {
  const doc::Paragraph* here = document.para(caret.story, caret.path);
  if (!here) return {caret, caret};
  const doc::Path last = seen_last(document, caret.story, caret.path);
  if (last == caret.path && starts_seen(document, caret.story, caret.path)) {
    // A paragraph of its own: its text, with its objects, as stored.
    const SeenPara seen(*here);
    const std::string& text = seen.para().text;
    if (text.empty()) return {caret, caret};
    // The caret becomes a seen offset first, since word_at works on the paragraph without its
    // deletions.
    const doc::ByteRange word = seen.para().word_at(seen_text(*here, 0, caret.off).size());
    if (word.start > word.end || word.end > text.size()) return {caret, caret};
    const uint64_t end = with_space ? word.end
                                    : word.start + unicode::trim_end(std::string_view(text).substr(
                                                       word.start, word.end - word.start))
                                                       .size();
    // The two ends are mapped differently on purpose. In "foo", a deleted "bar" and " x", the word
    // "foo" ends at stored offset 3, not behind the deletion at 6. A word that trimming empties
    // gives two equal positions.
    return {doc::Pos{caret.story, caret.path, seen.start_of(word.start)},
            doc::Pos{caret.story, caret.path, end > word.start ? seen.end_of(end) : seen.start_of(word.start)}};
  }
  // The text of the whole seen paragraph: a word runs on over a deleted
  // break, as the paragraphs it joins read as one.
  const SeenText seen(document, doc::Pos{caret.story, last, 0});
  // No value means the caret's paragraph lies further back than SeenText reads; the caret is then
  // returned.
  const std::optional<uint64_t> v = seen.seen_of(caret.path, caret.off);
  const std::string& text = seen.text();
  if (!v || text.empty()) return {caret, caret};
  const doc::Paragraph joined = text_only(text);
  const doc::ByteRange word = joined.word_at(*v);
  if (word.start > word.end || word.end > text.size()) return {caret, caret};
  const uint64_t end =
      with_space ? word.end
                 : word.start + unicode::trim_end(std::string_view(text).substr(word.start, word.end - word.start)).size();
  const SeenText::At from = seen.start_of(word.start);
  const SeenText::At to = end > word.start ? seen.end_of(end) : from;
  return {doc::Pos{caret.story, seen.paths()[from.para], from.off},
          doc::Pos{caret.story, seen.paths()[to.para], to.off}};
}

// Works on the joined text of the chain, as a sentence may run on over a deleted break.
std::pair<doc::Pos, doc::Pos> seen_sentence(const doc::Document& document, const doc::Pos& caret) {
  const doc::Paragraph* here = document.para(caret.story, caret.path);
  if (!here) return {caret, caret};
  const doc::Path last = seen_last(document, caret.story, caret.path);
  const SeenText seen(document, doc::Pos{caret.story, last, 0});
  const std::optional<uint64_t> v = seen.seen_of(caret.path, caret.off);
  // With no seen text, or a caret outside the paragraphs read, the stored paragraph's own sentence
  // is used.
  if (!v || seen.text().empty()) {
    const doc::ByteRange range = here->sentence_at(caret.off);
    return {doc::Pos{caret.story, caret.path, range.start}, doc::Pos{caret.story, caret.path, range.end}};
  }
  const doc::Paragraph joined = text_only(seen.text());
  const doc::ByteRange range = joined.sentence_at(*v);
  if (range.end <= range.start) return {caret, caret};
  const SeenText::At from = seen.start_of(range.start);
  const SeenText::At to = seen.end_of(range.end);
  return {doc::Pos{caret.story, seen.paths()[from.para], from.off}, doc::Pos{caret.story, seen.paths()[to.para], to.off}};
}

std::pair<doc::Pos, doc::Pos> seen_paragraph(const doc::Document& document, const doc::Pos& pos) {
  const doc::Path first = seen_first(document, pos.story, pos.path);
  const doc::Path last = seen_last(document, pos.story, pos.path);
  const doc::Paragraph* para = document.para(pos.story, last);
  const doc::Pos start{pos.story, first, 0};
  if (!para) return {start, pos};
  // The paragraph ends where the next one in the same block list starts;
  // the last paragraph of a cell or story ends at its text's end.
  const std::optional<doc::Path> next = document.next_para(pos.story, last);
  const auto& here = last.indices;
  // Same depth and same indexes up to the last mean the same list. From [2, 0, 1, 0] to [2, 0, 2,
  // 0] the cell changes, so the end stays in the first cell.
  if (next && !here.empty() && next->indices.size() == here.size() &&
      std::equal(here.begin(), here.end() - 1, next->indices.begin())) {
    return {start, doc::Pos{pos.story, *next, 0}};
  }
  return {start, doc::Pos{pos.story, last, para->text.size()}};
}

// The stored offset is turned into a seen one, moved to the word's edge and mapped back: a start
// with start_of, an end with end_of, so that deleted text outside the word stays out.
uint64_t seen_word_edge(const doc::Paragraph& para, uint64_t off, Toward side) {
  const SeenPara seen(para);
  const uint64_t at = seen_text(para, 0, off).size();
  if (side == Toward::Before) return seen.start_of(seen.para().word_start(at));
  return seen.end_of(seen.para().word_end(at));
}

// Reads the chain backwards from the position's paragraph; paragraphs joined after it are not
// read. Callers that want the whole chain therefore pass its last paragraph.
SeenText::SeenText(const doc::Document& document, const doc::Pos& pos) : m_story(pos.story) {
  const doc::Paragraph* para = document.para(pos.story, pos.path);
  if (!para) {
    // The path is listed even when it leads to no paragraph, so the list of paths is not left
    // empty.
    m_paths.push_back(pos.path);
    return;
  }
  m_length = para->text.size();
  // The paragraphs that run on into the position's, nearest first (a
  // sentence's start lies within a few).
  std::vector<std::pair<doc::Path, const doc::Paragraph*>> read{{pos.path, para}};
  for (doc::Path at = pos.path; read.size() < MAX_PARAS;) {
    at = seen_neighbour(document, pos.story, at, Toward::Before);
    if (at.empty() || !joined_to_next(document, pos.story, at)) break;
    read.emplace_back(at, document.para(pos.story, at));
  }
  // The list is nearest first; reading it from the back gives document order and puts the
  // position's own paragraph last.
  for (size_t k = read.size(); k-- > 0;) {
    const doc::Paragraph& p = *read[k].second;
    const auto index = static_cast<uint32_t>(m_paths.size());
    m_paths.push_back(read[k].first);
    for (const doc::RunRange& r : p.run_ranges()) {
      if (r.props->del) continue;
      const uint64_t end = std::min<uint64_t>(r.range.end, p.text.size());
      for (uint64_t o = r.range.start; o < end; ++o) {
        m_text.push_back(p.text[o]);
        // One entry for each byte of text, so the index in m_at is the seen offset, and the
        // entries are ordered by paragraph, then offset, as the binary searches below need.
        m_at.push_back(At{index, o});
      }
    }
  }
}

// An offset in deleted text gives the next seen byte: in "abcdef" without "cd" the stored offsets
// are 0, 1, 4, 5, so 3 gives 2. Behind the last byte it is the size of the seen text.
uint64_t SeenText::seen_of(uint64_t off) const {
  const At key{own_para(), off};
  const auto it = std::lower_bound(m_at.begin(), m_at.end(), key, [](const At& a, const At& b) {
    return a.para < b.para || (a.para == b.para && a.off < b.off);
  });
  return static_cast<uint64_t>(it - m_at.begin());
}

// The same for a paragraph named by its path; none if that paragraph was not read.
std::optional<uint64_t> SeenText::seen_of(const doc::Path& path, uint64_t off) const {
  const auto found = std::find(m_paths.begin(), m_paths.end(), path);
  if (found == m_paths.end()) return std::nullopt;
  const At key{static_cast<uint32_t>(found - m_paths.begin()), off};
  const auto it = std::lower_bound(m_at.begin(), m_at.end(), key, [](const At& a, const At& b) {
    return a.para < b.para || (a.para == b.para && a.off < b.off);
  });
  return static_cast<uint64_t>(it - m_at.begin());
}

// At the end of the seen text this is the stored end of the position's paragraph, behind deleted
// text there.
SeenText::At SeenText::start_of(uint64_t v) const { return v < m_at.size() ? m_at[v] : At{own_para(), m_length}; }

SeenText::At SeenText::end_of(uint64_t v) const {
  if (v == 0) return start_of(0);
  const At last = m_at[std::min<uint64_t>(v, m_at.size()) - 1];
  // One past the seen byte before `v`, in that byte's paragraph: a range ending at a joined break
  // ends in the earlier paragraph, not at the start of the next.
  return At{last.para, last.off + 1};
}

std::optional<SeenText::Range> SeenText::range(uint64_t a, uint64_t b) const {
  const At from = start_of(a);
  const At to = end_of(b);
  // The range must lie in one stored paragraph. An empty range at a deletion gives none as well:
  // in "abcdef" without "cd", 2 to 2 starts at 4 and ends at 2.
  if (from.para != to.para || from.off > to.off) return std::nullopt;
  return Range{doc::Pos{m_story, m_paths[from.para], 0}, from.off, to.off, from.para == own_para()};
}

// Moves a position out of a table deleted whole: to the end of the paragraph before it, else to
// the start of the one after. Any other position comes back unchanged.
doc::Pos seen_place(const doc::Document& document, const doc::Pos& pos) {
  // The tables holding a paragraph are the prefixes of its path of length
  // 1, 4, 7, ...: the first deleted whole is the outermost.
  for (size_t len = 1; len < pos.path.size(); len += 3) {
    const doc::Path table(
        std::vector<uint32_t>(pos.path.indices.begin(), pos.path.indices.begin() + static_cast<ptrdiff_t>(len)));
    const doc::Block* block = document.block(pos.story, table);
    if (!block || !unseen_table(*block)) continue;
    const doc::Path before = seen_neighbour(document, pos.story, table, Toward::Before);
    if (const doc::Paragraph* p = before.empty() ? nullptr : document.para(pos.story, before)) {
      return doc::Pos{pos.story, before, p->text.size()};
    }
    const doc::Path after = seen_neighbour(document, pos.story, table, Toward::After);
    if (!after.empty() && document.para(pos.story, after)) return doc::Pos{pos.story, after, 0};
    // Neither neighbour is a paragraph, so there is no seen place to give.
    return pos;
  }
  return pos;
}

// Measured from the start of the chain, so deleted text and joined paragraphs before the position
// do not count against it.
bool seen_from_start(const doc::Document& document, const doc::Pos& pos) {
  const doc::Path first = seen_first(document, pos.story, pos.path);
  return nothing_seen(document, doc::Pos{pos.story, first, 0}, pos);
}

// The seen runs that overlap the range, cut to it. Offsets stay stored ones, so gaps between the
// results are deletions.
std::vector<doc::RunRange> seen_runs(const doc::Paragraph& para, uint64_t from, uint64_t to) {
  std::vector<doc::RunRange> out;
  for (doc::RunRange run : para.run_ranges()) {
    if (run.range.start >= to || run.range.end <= from || run.props->del) continue;
    run.range.start = std::max(run.range.start, from);
    run.range.end = std::min(run.range.end, to);
    out.push_back(std::move(run));
  }
  return out;
}

// Takes the blocks of a list one by one in order and keeps the state of the chain between calls. A
// table deleted whole leaves that state alone, so a chain runs on across it, while a seen table
// closes it.
SeenList::Read SeenList::next(const doc::Block& block) {
  if (unseen_table(block)) return Read{true, false};
  const doc::Paragraph* para = block.para();
  if (!para) {
    m_open = false;
    return Read{};
  }
  const bool starts = !m_open;
  // The properties shown are those of the chain's first paragraph; joined ones do not replace
  // them.
  if (starts) m_shown = para->props;
  m_open = para->mark->del.has_value();
  return Read{false, starts};
}

// Keeps a pointer to the session's document, so the session has to outlive this object.
Seen::Seen(const Session& session) : m_document(&session.doc) {}

// Null both where there is no paragraph and where it lies in a table deleted whole.
const doc::Paragraph* Seen::para(doc::StoryRef story, const doc::Path& path) const {
  const doc::Paragraph* para = m_document->para(story, path);
  return para && !in_unseen_table(*m_document, story, path) ? para : nullptr;
}

std::string Seen::text(const doc::Pos& from, uint64_t to) const {
  const doc::Paragraph* para = m_document->para(from.story, from.path);
  return para ? seen_text(*para, from.off, to) : std::string();
}

}  // namespace brivel::engine::cmd
