// Tracked moves: the cut that starts one, the paste that completes it, and
// their resolution.
#include "engine/cmd/moves/moves.h"

#include "doc/document/document.h"
#include "doc/edit/fragment.h"
#include "engine/cmd/seen.h"
#include "engine/cmd/text_edit.h"
#include "engine/session.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace brivel::engine::cmd::moves {
namespace {

using Names = std::set<std::string, std::less<>>;

bool sentence_end(char32_t c) { return c == U'.' || c == U'!' || c == U'?' || c == U'\u2026'; }
bool closing(char32_t c) { return c == U'"' || c == U'\'' || c == U')' || c == U'\u2019' || c == U'\u201D'; }

size_t word_count(std::string_view text, size_t at_least) {
  size_t words = 0;
  bool in_word = false;
  for (size_t i = 0; i < text.size() && words < at_least;) {
    const auto d = unicode::decode_utf8(text, i);
    const bool space = unicode::is_white_space(d.cp);
    if (!space && !in_word) ++words;
    in_word = !space;
    i += d.len;
  }
  return words;
}

void add_name(const std::optional<uint32_t>& rev, const std::vector<doc::Revision>& revisions, Names& out) {
  if (rev && *rev < revisions.size() && revisions[*rev].move_name) out.insert(*revisions[*rev].move_name);
}

bool named(const std::optional<uint32_t>& rev, const std::vector<doc::Revision>& revisions, const Names& names) {
  if (!rev || *rev >= revisions.size()) return false;
  const auto& name = revisions[*rev].move_name;
  return name && names.count(*name) > 0;
}

// Whether a row of the table, or of a table inside it, belongs to a move.
bool has_move_rows(const doc::Table& table, const std::vector<doc::Revision>& revisions, const Names& names,
                   int depth) {
  if (depth > 64) return false;
  for (const doc::Row& row : table.rows) {
    if (named(row.props.ins, revisions, names) || named(row.props.del, revisions, names)) return true;
    for (const doc::Cell& cell : row.cells) {
      for (const auto& block : cell.blocks) {
        const doc::Table* inner = block->table();
        if (inner && has_move_rows(*inner, revisions, names, depth + 1)) return true;
      }
    }
  }
  return false;
}

// The rows of the named moves in the tables of the list, at any depth:
// gone where their half is taken away, else unmarked; a table left without
// rows goes too.
void resolve_rows(doc::BlockList& blocks, const std::vector<doc::Revision>& revisions, const Names& names,
                  bool accept, int depth) {
  if (depth > 64) return;
  bool removed = false;
  for (size_t i = blocks.size(); i-- > 0;) {
    const doc::Table* seen = std::as_const(blocks)[i]->table();
    if (!seen || !has_move_rows(*seen, revisions, names, depth)) continue;
    bool touched = false;
    for (const doc::Row& row : seen->rows) {
      touched = touched || named(row.props.ins, revisions, names) || named(row.props.del, revisions, names);
    }
    // Reached for changing only when a move marks a row in it.
    doc::Table& table = *blocks[i].make_mut().table();
    if (touched) {
      std::erase_if(table.rows, [&](const doc::Row& row) {
        const bool ins = named(row.props.ins, revisions, names);
        const bool del = named(row.props.del, revisions, names);
        return answer_removes(ins, del, accept);
      });
      for (doc::Row& row : table.rows) {
        if (named(row.props.ins, revisions, names)) row.props.ins.reset();
        if (named(row.props.del, revisions, names)) row.props.del.reset();
      }
    }
    if (table.rows.empty()) {
      blocks.erase(std::as_const(blocks).begin() + static_cast<ptrdiff_t>(i));
      removed = true;
      continue;
    }
    for (doc::Row& row : table.rows) {
      for (doc::Cell& cell : row.cells) resolve_rows(cell.blocks, revisions, names, accept, depth + 1);
    }
  }
  // A list is never left empty, nor ending with a table.
  if (removed && (blocks.size() == 0 || std::as_const(blocks)[blocks.size() - 1]->is_table())) {
    blocks.push_back(doc::para_block(doc::Paragraph{}));
  }
}

}  // namespace

bool move_sized(std::string_view text) {
  // Trailing spaces and no-break spaces don't count.
  for (;;) {
    if (text.ends_with(' ')) {
      text.remove_suffix(1);
    } else if (text.ends_with("\xC2\xA0")) {
      text.remove_suffix(2);
    } else {
      break;
    }
  }
  if (text.empty()) return false;
  if (text.find('\n') != std::string_view::npos) return true;
  std::string_view body = text;
  while (!body.empty()) {
    const auto d = unicode::decode_utf8_before(body, body.size());
    if (!closing(d.cp)) break;
    body.remove_suffix(d.len);
  }
  if (body.empty()) return false;
  const auto last = unicode::decode_utf8_before(body, body.size());
  return sentence_end(last.cp) && word_count(text, 2) >= 2;
}

CmdResult<bool> cut_tracked(Session& session) {
  doc::Document& doc = session.doc;
  if (!doc.settings.track_changes) return false;
  const auto [s, e] = session.sel.ordered();
  if (s.story != e.story || s == e) return false;
  if (!move_sized(session.clipboard_text)) return false;
  const auto rev = static_cast<uint32_t>(doc.revisions.size());
  doc.revisions.push_back(doc::Revision::make(doc::RevisionKind::Delete, session.user_name, session.now_iso()));
  auto at = track_delete_as(session, s, e, rev);
  if (!at) return std::unexpected(std::move(at).error());
  session.sel = Selection::caret(*at);
  // Cutting only one's own insertions removes them: there is nothing left
  // for a paste to move.
  if (in_use(session.doc, rev)) {
    session.pending_move = review::PendingMove{rev, session.clipboard_text, session.user_name};
  }
  return true;
}

std::optional<uint32_t> take_paste(Session& session, const doc::Fragment& fragment) {
  std::optional<review::PendingMove> pending = std::move(session.pending_move);
  session.pending_move.reset();
  if (!pending) return std::nullopt;
  if (pending->author != session.user_name || pending->text != fragment.plain_text()) return std::nullopt;
  auto& revisions = session.doc.revisions;
  const uint32_t from = pending->from_revision;
  if (from >= revisions.size() || revisions[from].kind != doc::RevisionKind::Delete || revisions[from].move_name ||
      !in_use(session.doc, from)) {
    return std::nullopt;
  }
  std::string name = new_move_name(revisions);
  revisions[from].move_name = name;
  doc::Revision to = doc::Revision::make(doc::RevisionKind::Insert, session.user_name, revisions[from].date);
  to.move_name = std::move(name);
  revisions.push_back(std::move(to));
  return static_cast<uint32_t>(revisions.size() - 1);
}

Names names_in(const doc::Document& doc, const doc::Pos& start, const doc::Pos& end,
               const std::optional<doc::Path>& mark_path) {
  Names out;
  const std::vector<doc::Path> paths = doc.paths_between(start, end);
  for (size_t k = 0; k < paths.size(); ++k) {
    const doc::Paragraph* para = doc.para(start.story, paths[k]);
    if (!para) continue;
    const bool first = k == 0;
    const bool last = k + 1 == paths.size();
    const uint64_t from = first ? start.off : 0;
    const uint64_t to = last ? end.off : para->text.size();
    for (const doc::RunRange& run : para->run_ranges()) {
      const bool counts = from == to ? run.range.start <= from && from <= run.range.end
                                     : run.range.start < to && from < run.range.end;
      if (!counts) continue;
      add_name(run.props->ins, doc.revisions, out);
      add_name(run.props->del, doc.revisions, out);
    }
    if (!last || (mark_path && *mark_path == paths[k])) {
      add_name(para->mark->ins, doc.revisions, out);
      add_name(para->mark->del, doc.revisions, out);
    }
  }
  return out;
}

CmdResult<void> resolve(doc::Document& doc, const Names& names, bool accept) {
  if (names.empty()) return {};
  // Rows first, as accepting or rejecting everything does: a break
  // resolved after them joins what they stood between.
  resolve_rows(doc.body, doc.revisions, names, accept, 0);
  for (auto& [number, part] : doc.parts.mut()) resolve_rows(part.blocks, doc.revisions, names, accept, 0);
  std::vector<doc::StoryRef> stories{doc::StoryRef::body()};
  for (const auto& [number, part] : doc.parts) stories.push_back(doc::StoryRef::part(number));
  for (const doc::StoryRef story : stories) {
    const std::vector<doc::Path> paths = all_para_paths(doc, story);
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
      const doc::Paragraph* seen = doc.para(story, *it);
      if (!seen) continue;
      const std::vector<MoveSegment> segments = move_segments(*seen, doc.revisions, names);
      const bool mark_ins = named(seen->mark->ins, doc.revisions, names);
      const bool mark_del = named(seen->mark->del, doc.revisions, names);
      if (segments.empty() && !mark_ins && !mark_del) continue;
      const std::optional<doc::CharPropsRef> emptied =
          seen->text.empty() ? std::nullopt : std::optional(emptied_by_answer(*seen, accept));
      auto para = doc.para_mut(story, *it);
      if (!para) return std::unexpected(CmdError::from(para.error()));
      for (auto seg = segments.rbegin(); seg != segments.rend(); ++seg) {
        // What the move's own marks say, as every answer reads them: the
        // run's other marks stay for their own answers.
        const bool remove = answer_removes(seg->inserted, seg->deleted, accept);
        if (remove) {
          if (auto done = (*para)->delete_range(seg->start, seg->end); !done) {
            return std::unexpected(CmdError::from(done.error()));
          }
          continue;
        }
        const bool clear_ins = seg->inserted;
        const bool clear_del = seg->deleted;
        auto done = (*para)->format(seg->start, seg->end, [&](doc::CharProps& props) {
          if (clear_ins) props.ins.reset();
          if (clear_del) props.del.reset();
        });
        if (!done) return std::unexpected(CmdError::from(done.error()));
      }
      if (emptied && (*para)->text.empty()) (*para)->mark = *emptied;
      if (!mark_ins && !mark_del) continue;
      const bool join = answer_removes(mark_ins, mark_del, accept);
      if (join) {
        auto joined = remove_mark(doc, story, *it, accept);
        if (!joined) return std::unexpected(std::move(joined).error());
        if (*joined) continue;
      }
      auto again = doc.para_mut(story, *it);
      if (!again) return std::unexpected(CmdError::from(again.error()));
      doc::CharProps& mark = (*again)->mark.make_mut();
      if (mark_ins) mark.ins.reset();
      if (mark_del) mark.del.reset();
      (*again)->rev = doc::para::next_rev();
    }
  }
  return {};
}

CmdResult<bool> remove_mark(doc::Document& doc, doc::StoryRef story, const doc::Path& path, bool accept) {
  const doc::Paragraph* before = doc.para(story, path);
  const doc::ParaPropsRef own = before ? before->props : doc::ParaPropsRef();
  // Tables whose every row this answer removes (deleted ones on accepting,
  // inserted ones on rejecting) are not there for the reader, who sees the
  // two paragraphs around them joined once the break goes: the paragraph
  // is put past them and joined there, so that the join holds whichever
  // of the changes is answered first.
  const auto goes = [&](const doc::Block* block) {
    const doc::Table* table = block ? block->table() : nullptr;
    return table && removed_by(*table, accept);
  };
  doc::Path at = path;
  if (before && !path.empty() && !has_next_para(doc, story, path)) {
    doc::Path next = path.with_last(path.last() + 1);
    while (goes(doc.block(story, next))) next = next.with_last(next.last() + 1);
    if (next.last() > path.last() + 1 && doc.para(story, next)) {
      auto taken = doc.remove_block(story, path);
      if (!taken) return std::unexpected(CmdError::from(taken.error()));
      at = next.with_last(next.last() - 1);
      if (auto put = doc.insert_block(story, at, std::move(*taken)); !put) {
        return std::unexpected(CmdError::from(put.error()));
      }
    }
  }
  // A paragraph deleted whole under tracking took the next one's
  // properties when it was deleted, as a change of its own that keeps its
  // own for rejecting. Accepted, with nothing of its text left, it leaves
  // the next paragraph as that one is, with a change of that one's own
  // still to answer but without this one's: recorded on a paragraph
  // nobody touched it would be listed there.
  const doc::Paragraph* at_para = doc.para(story, at);
  const doc::Paragraph* next_para = at.empty() ? nullptr : doc.para(story, at.with_last(at.last() + 1));
  const auto plain = [](doc::ParaProps props) {
    props.fmt_change.reset();
    props.num_change.reset();
    return props;
  };
  // Text left that answering the same way removes later counts as gone
  // already: the joined paragraph is then what it is once that text goes,
  // as answering everything at once leaves it, whichever is answered first.
  const bool nothing_left = at_para && (at_para->text.empty() || text_removed_by(*at_para, accept));
  const bool took_next = accept && nothing_left && next_para && plain(*own) == plain(*next_para->props);
  const doc::ParaPropsRef kept = took_next ? next_para->props : own;
  // A paragraph going whole leaves the break of the one it joins.
  const bool next_break = nothing_left;
  const std::optional<doc::CharPropsRef> next_mark =
      next_break && next_para ? std::optional(next_para->mark) : std::nullopt;
  auto joined = join_next_para(doc, story, at);
  if (!joined) return joined;
  if (*joined) {
    // Otherwise the joined paragraph keeps this one's properties, even
    // when nothing of its text is left, and a break rejected gives back
    // the paragraph it was put into.
    auto para = doc.para_mut(story, at);
    if (!para) return std::unexpected(CmdError::from(para.error()));
    (*para)->props = kept;
    if (next_mark) (*para)->mark = *next_mark;
    return true;
  }
  const doc::Paragraph* para = doc.para(story, path);
  if (!para || path.empty()) return false;
  if (!para->text.empty()) {
    // Text is left that the paragraph cannot go without. When it is all
    // due to go the same way, the break goes later with the last of it,
    // as it goes when every change is answered at once; cleared now, an
    // empty paragraph would stay behind.
    doc::CharProps mark = *para->mark;
    if (!defer_removed_break(*para, accept, mark)) return false;
    auto changed = doc.para_mut(story, path);
    if (!changed) return std::unexpected(CmdError::from(changed.error()));
    (*changed)->mark.make_mut() = std::move(mark);
    (*changed)->rev = doc::para::next_rev();
    return true;
  }
  if (para->section) return false;
  const bool before_table = doc.block(story, path.with_last(path.last() + 1)) != nullptr;
  const doc::Block* previous = path.last() > 0 ? doc.block(story, path.with_last(path.last() - 1)) : nullptr;
  // The last paragraph of a cell or story stays when nothing but a table
  // comes before it: a list never ends with a table.
  if (!before_table && !(previous && previous->is_para())) return false;
  if (auto gone = doc.remove_block(story, path); !gone) return std::unexpected(CmdError::from(gone.error()));
  return true;
}

std::vector<doc::Path> all_para_paths(const doc::Document& doc, doc::StoryRef story) {
  std::vector<doc::Path> out;
  if (const doc::BlockList* top = doc.story(story)) para_paths_in(*top, doc::Path{}, out);
  return out;
}

void para_paths_in(const doc::BlockList& blocks, const doc::Path& prefix, std::vector<doc::Path>& out) {
  // An explicit stack, so that tables nested at any depth are reached
  // without deep recursion.
  struct Frame {
    const doc::BlockList* blocks;
    doc::Path prefix;
    size_t next;
  };
  std::vector<Frame> stack{{&blocks, prefix, 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next >= frame.blocks->size()) {
      stack.pop_back();
      continue;
    }
    const auto index = static_cast<uint32_t>(frame.next++);
    const auto& block = (*frame.blocks)[index];
    doc::Path path = frame.prefix;
    path.push(index);
    if (block->para()) {
      out.push_back(std::move(path));
    } else if (const doc::Table* table = block->table()) {
      // Cells are pushed last to first so that the first comes off first.
      std::vector<Frame> cells;
      for (uint32_t r = 0; r < table->rows.size(); ++r) {
        for (uint32_t c = 0; c < table->rows[r].cells.size(); ++c) {
          doc::Path cell = path;
          cell.push(r);
          cell.push(c);
          cells.push_back(Frame{&table->rows[r].cells[c].blocks, std::move(cell), 0});
        }
      }
      for (auto it = cells.rbegin(); it != cells.rend(); ++it) stack.push_back(std::move(*it));
    }
  }
}

}  // namespace brivel::engine::cmd::moves
