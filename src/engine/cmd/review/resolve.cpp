// Accepting and rejecting tracked changes: at the caret, in a selection,
// or everywhere.
#include "engine/cmd/review/review.h"

#include "doc/document/document.h"
#include "doc/document/lookup.h"
#include "engine/cmd/builtin_styles.h"
#include "engine/cmd/fmt_revisions/fmt_revisions.h"
#include "engine/cmd/moves/moves.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/review/rules.h"
#include "engine/cmd/seen.h"
#include "engine/cmd/text_edit.h"
#include "engine/session.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine::cmd::review {
namespace {

namespace fr = fmt_revisions;

template <typename T>
[[nodiscard]] CmdResult<T> fail(const doc::DocError& e) {
  return std::unexpected(CmdError::from(e));
}

// Whether resolving the paragraph whole would change anything.
bool has_changes(const doc::Paragraph& para) {
  if (para.props->fmt_change || para.props->num_change) return true;
  if (para.mark->ins || para.mark->del || para.mark->fmt_change) return true;
  if (para.section && (*para.section).fmt_change) return true;
  for (const doc::Run& run : para.runs) {
    if (run.props->ins || run.props->del || run.props->fmt_change) return true;
  }
  return false;
}

// A run's formatting with its changes resolved. A run that resolves to
// plain text shares the one empty record, which costs no allocation and
// compares with its plain neighbours by pointer; any other gets a record of
// its own.
doc::CharPropsRef resolved_run(const doc::CharPropsRef& props, bool accept) {
  if (!props->fmt_change) {
    doc::CharProps plain;
    plain.ins = props->ins;
    plain.del = props->del;
    if (*props == plain) return doc::CharPropsRef();
  }
  doc::CharPropsRef fresh = props;
  doc::CharProps& changed = fresh.make_mut();
  changed.ins.reset();
  changed.del.reset();
  fr::resolve_char(changed, accept);
  return fresh;
}

// Whether the break of a paragraph a reader sees emptied shows a look of
// its own, recorded as a change of its formatting, that the deleted text
// would not give it: accepting that change alone keeps the look only when
// the paragraph is emptied with it.
bool keeps_look_once_emptied(const doc::Paragraph& para) {
  return para.mark->fmt_change && !para.text.empty() && unseen_text(para) &&
         para.emptied_mark(first_text_look(para)).formatting() != para.mark->formatting();
}

// Makes `out`, a paragraph just made, the old one with every change of
// its text, of its own properties and of its mark resolved, in one pass:
// what resolving its runs one at a time from the last, then its mark,
// leaves. False, with `out` left unfinished, where only that road gives
// the answer: the mark is to be joined with the next paragraph (which
// changes the block list), the paragraph anchors objects (deleting them
// consults the whole story), or its runs are not plain (an empty run,
// lengths that do not add up to the text, a run starting inside a
// character).
bool resolve_whole_into(const doc::Paragraph& old, bool accept, doc::Paragraph& out) {
  if (!old.objects.empty() || old.text.find(doc::OBJECT_ANCHOR) != std::string::npos) return false;
  const uint64_t length = old.text.size();
  uint64_t total = 0;
  bool runs_change = false;
  bool all_removed = true;
  for (const doc::Run& run : old.runs) {
    if (run.len == 0 || run.len > length - total || !old.is_boundary(total)) return false;
    total += run.len;
    const doc::CharProps& props = *run.props;
    runs_change = runs_change || props.ins || props.del || props.fmt_change;
    all_removed = all_removed && removed_by(props, accept);
  }
  if (total != length) return false;

  // Every member of the paragraph is carried over below.
  static_assert(sizeof(doc::Paragraph) == 112, "a new paragraph member must be carried over here");
  out.props = old.props;
  out.mark = old.mark;
  out.section = old.section;
  if (old.props->fmt_change || old.props->num_change) fr::resolve_para(out.props.make_mut(), accept);
  if (!runs_change) {
    out.text = old.text;
    out.runs = old.runs;
  } else {
    out.text.reserve(old.text.size());
    out.runs.reserve(old.runs.size());
    const std::string_view text(old.text);
    uint64_t at = 0;
    for (const doc::Run& run : old.runs) {
      const doc::CharProps& props = *run.props;
      const uint64_t from = at;
      at += run.len;
      if (removed_by(props, accept)) continue;
      out.text.append(text.data() + from, run.len);
      const bool changed = props.ins || props.del || props.fmt_change;
      out.runs.push_back(changed ? doc::Run{run.len, resolved_run(run.props, accept)} : run);
    }
    if (all_removed) out.mark = emptied_by_answer(old, accept);
    out.normalize();
  }

  const bool section_change = out.section && (*out.section).fmt_change;
  if (out.mark->fmt_change || section_change) {
    fr::resolve_char(out.mark.make_mut(), accept);
    if (out.section) fr::resolve_section(*out.section, accept);
  }
  if (!out.mark->ins && !out.mark->del) return true;
  if (removed_by(*out.mark, accept)) return false;
  doc::CharProps& mark = out.mark.make_mut();
  mark.ins.reset();
  mark.del.reset();
  return true;
}

// Resolves every paragraph of a story, from the last to the first. The
// paragraphs of the story's own list that resolve alone are made afresh in
// one walk; the rest (joined marks, objects, tables and what they hold)
// then go one at a time, last first. Both give what going one at a time
// through all of them gives: a paragraph resolved alone touches nothing
// else, and a join only ever reaches the next paragraph, resolved by then
// either way.
[[nodiscard]] CmdResult<void> resolve_story(doc::Document& doc, doc::StoryRef story, bool accept) {
  doc::BlockList* list = doc.story_mut(story);
  if (!list) return {};
  std::vector<size_t> left;
  list->replace_from(0, [&](size_t i, const Arc<doc::Block>& block, std::optional<Arc<doc::Block>>& replacement) {
    const doc::Paragraph* para = block->para();
    if (!para) {
      left.push_back(i);
    } else if (has_changes(*para)) {
      // Made in place, in the block that will hold it.
      Arc<doc::Block> fresh = Arc<doc::Block>::make();
      if (resolve_whole_into(*para, accept, *fresh.make_mut().para())) {
        replacement = std::move(fresh);
      } else {
        left.push_back(i);
      }
    }
    return doc::BlockList::Walk::Next;
  });
  std::vector<doc::Path> paths;
  for (auto it = left.rbegin(); it != left.rend(); ++it) {
    const auto index = static_cast<uint32_t>(*it);
    const doc::Block* block = doc.block(story, doc::Path{index});
    if (!block) continue;
    paths.clear();
    if (const doc::Table* table = block->table()) {
      for (uint32_t r = 0; r < table->rows.size(); ++r) {
        for (uint32_t c = 0; c < table->rows[r].cells.size(); ++c) {
          doc::Path cell{index};
          cell.push(r);
          cell.push(c);
          moves::para_paths_in(table->rows[r].cells[c].blocks, cell, paths);
        }
      }
    } else {
      paths.push_back(doc::Path{index});
    }
    for (auto path = paths.rbegin(); path != paths.rend(); ++path) {
      const doc::Paragraph* para = doc.para(story, *path);
      if (!para || !has_changes(*para)) continue;
      const uint64_t len = para->text.size();
      if (auto done = resolve_para(doc, story, *path, 0, len, true, true, accept); !done) {
        return std::unexpected(std::move(done).error());
      }
    }
  }
  return {};
}

// Resolves the insertion or deletion of the row holding the paragraph at
// the path: the row goes (the table with its last row), or its marks are
// cleared. True when the row had one.
// Whether two revisions come from one edit: the same one, or alike (an
// edit read back from a file may have a revision for every piece).
bool same_edit(const doc::Document& doc, uint32_t a, uint32_t b) {
  if (a == b) return true;
  if (a >= doc.revisions.size() || b >= doc.revisions.size()) return false;
  const doc::Revision& x = doc.revisions[a];
  const doc::Revision& y = doc.revisions[b];
  return x.kind == y.kind && x.author == y.author && x.date == y.date && x.move_name == y.move_name;
}

[[nodiscard]] CmdResult<bool> resolve_row_at(doc::Document& doc, doc::StoryRef story, const doc::Path& table_path,
                                             uint32_t row, bool accept) {
  const doc::Table* table = doc.table(story, table_path);
  if (!table || row >= table->rows.size()) return false;
  const doc::RowProps& props = table->rows[row].props;
  if (!props.ins && !props.del) return false;
  const bool removed = removed_by(props, accept);
  if (!removed) {
    // The row stays, and so does what its cells gained or lost with it
    // (the same edit): the row's change is answered whole, as one step
    // answers it, wherever in the row the selection was.
    const std::optional<uint32_t> ins = props.ins;
    const std::optional<uint32_t> del = props.del;
    std::vector<doc::Path> paths;
    for (uint32_t c = 0; c < table->rows[row].cells.size(); ++c) {
      doc::Path cell = table_path;
      cell.push(row);
      cell.push(c);
      moves::para_paths_in(table->rows[row].cells[c].blocks, cell, paths);
    }
    const auto with_row = [&](const std::optional<uint32_t>& mark, const std::optional<uint32_t>& row_mark) {
      return mark && row_mark && same_edit(doc, *mark, *row_mark);
    };
    for (const doc::Path& path : paths) {
      const doc::Paragraph* here = doc.para(story, path);
      if (!here) continue;
      std::vector<doc::ByteRange> pieces;
      for (const doc::RunRange& run : here->run_ranges()) {
        if (with_row(run.props->ins, ins) || with_row(run.props->del, del)) pieces.push_back(run.range);
      }
      if (pieces.empty()) continue;
      auto para = doc.para_mut(story, path);
      if (!para) return fail<bool>(para.error());
      for (const doc::ByteRange& piece : pieces) {
        auto done = (*para)->format(piece.start, piece.end, [&](doc::CharProps& run) {
          if (with_row(run.ins, ins)) run.ins.reset();
          if (with_row(run.del, del)) run.del.reset();
        });
        if (!done) return fail<bool>(done.error());
      }
    }
    table = doc.table(story, table_path);
    if (!table) return false;
  }
  if (removed && table->rows.size() == 1) {
    if (auto gone = doc.remove_block(story, table_path); !gone) return fail<bool>(gone.error());
    return true;
  }
  auto changed = doc.table_mut(story, table_path);
  if (!changed) return fail<bool>(changed.error());
  doc::Table& t = **changed;
  if (removed) {
    t.delete_row(row);
  } else {
    t.rows[row].props.ins.reset();
    t.rows[row].props.del.reset();
  }
  return true;
}

[[nodiscard]] CmdResult<bool> resolve_row_mark(doc::Document& doc, doc::StoryRef story, const doc::Path& path,
                                               bool accept) {
  const auto cell_of = path.cell();
  if (path.size() < 4 || !cell_of) return false;
  return resolve_row_at(doc, story, cell_of->table, cell_of->row, accept);
}

// Resolves the insertion or deletion of every row around the paragraph at
// `paths[k]` that no paragraph before it in `paths` lies in: with the
// paragraphs taken from the last, the row's last one to be resolved. The
// innermost first, so that a row removed never moves one still to come.
[[nodiscard]] CmdResult<void> resolve_rows_ending(doc::Document& doc, doc::StoryRef story,
                                                 const std::vector<doc::Path>& paths, size_t k, bool accept) {
  const doc::Path& path = paths[k];
  // A paragraph path [block, row, cell, block, row, cell, ..., block]: its
  // rows are the prefixes of length 2, 5, ... up to its length less two.
  for (size_t len = path.size() >= 4 ? path.size() - 2 : 0; len >= 2; len -= 3) {
    const auto within = [&](const doc::Path& other) {
      return other.size() >= len && std::equal(path.indices.begin(), path.indices.begin() + static_cast<ptrdiff_t>(len),
                                                other.indices.begin());
    };
    if (k == 0 || !within(paths[k - 1])) {
      const doc::Path table(std::vector<uint32_t>(path.indices.begin(),
                                                  path.indices.begin() + static_cast<ptrdiff_t>(len) - 1));
      if (auto done = resolve_row_at(doc, story, table, path.indices[len - 1], accept); !done) {
        return std::unexpected(std::move(done).error());
      }
    }
    if (len < 5) break;
  }
  return {};
}


// What a collapsed selection resolves.
enum class At { Run, Mark, Para };

// Resolves one of the two marks of a piece inserted by one author and
// deleted by another, as its own change: the other mark, and any recorded
// formatting, stay for their own answer. Accepting the deletion or
// rejecting the insertion removes the piece (or joins at the mark); the
// other answers clear only this side's mark.
[[nodiscard]] CmdResult<void> resolve_side(doc::Document& doc, doc::StoryRef story, const ChangePiece& piece,
                                           bool accept) {
  const bool insertion = piece.side == ChangePiece::Side::Insertion;
  const bool remove = insertion != accept;
  auto found = doc.para_mut(story, piece.path);
  if (!found) return fail<void>(found.error());
  doc::Paragraph* para = *found;
  const auto clear = [insertion](doc::CharProps& props) {
    if (insertion) {
      props.ins.reset();
    } else {
      props.del.reset();
    }
  };
  if (piece.part == ChangePiece::Part::Text) {
    if (remove) {
      if (auto done = para->delete_range(piece.from, piece.to); !done) return fail<void>(done.error());
      return {};
    }
    if (auto done = para->format(piece.from, piece.to, clear); !done) return fail<void>(done.error());
    return {};
  }
  if (remove) {
    auto joined = moves::remove_mark(doc, story, piece.path, accept);
    if (!joined) return std::unexpected(std::move(joined).error());
    if (*joined) return {};
    // The last paragraph of its container: the mark stays, unmarked.
    auto again = doc.para_mut(story, piece.path);
    if (!again) return fail<void>(again.error());
    para = *again;
    para->mark.make_mut().ins.reset();
    para->mark.make_mut().del.reset();
  } else {
    clear(para->mark.make_mut());
  }
  para->rev = doc::para::next_rev();
  return {};
}

// Answers the listed formatting change holding the text [start.off, end)
// of one run: adjacent runs formatted in one edit with the same
// differences are one change, answered whole as the list shows it, wherever
// in it the caret stands (between two of its runs too). Only formatting is
// answered: an insertion or deletion in the same text is a change of its
// own. None when no such change is listed (then the run alone is).
std::optional<CmdResult<json::Value>> resolve_format_at(Session& session, const doc::Pos& start, uint64_t end,
                                                       bool accept) {
  doc::Document& doc = session.doc;
  if (start.path.empty()) return std::nullopt;
  std::optional<std::pair<uint64_t, uint64_t>> found;
  // A paragraph's own formatting change comes before its runs' in the
  // list, and may cover the run too: the last that covers it is the run's.
  for (const ChangeGroup& g : change_groups_near(doc, start.path[0])) {
    const Change& c = g.change;
    if (c.kind != "format" || c.start.path != start.path || c.end.path != start.path) continue;
    if (c.start.off <= start.off && end <= c.end.off && c.start.off < c.end.off) found.emplace(c.start.off, c.end.off);
  }
  if (!found) return std::nullopt;
  auto para = doc.para_mut(start.story, start.path);
  if (!para) return fail<json::Value>(para.error());
  auto done = (*para)->format(found->first, found->second,
                              [accept](doc::CharProps& props) { fr::resolve_char(props, accept); });
  if (!done) return fail<json::Value>(done.error());
  (*para)->rev = doc::para::next_rev();
  session.sel = Selection::caret(doc::Pos{start.story, start.path, found->first});
  session.clamp_selection();
  return sel_result(session);
}

}  // namespace

CmdResult<void> resolve_para(doc::Document& doc, doc::StoryRef story, const doc::Path& path, uint64_t from,
                             uint64_t to, bool include_mark, bool include_para, bool accept) {
  auto found = doc.para_mut(story, path);
  if (!found) return fail<void>(found.error());
  doc::Paragraph* para = *found;
  if (include_para && (para->props->fmt_change || para->props->num_change)) {
    fr::resolve_para(para->props.make_mut(), accept);
    para->rev = doc::para::next_rev();
  }
  const std::vector<ChangeSegment> pieces = change_segments(*para, from, to);
  // Resolving may empty the paragraph piece by piece, from the last: its
  // mark is then what taking the whole text away at once gives it, not
  // the formatting of a marker left till last.
  std::optional<doc::CharPropsRef> emptied;
  if (from == 0 && to == para->text.size() && !para->text.empty()) emptied = emptied_by_answer(*para, accept);
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
    const bool remove = answer_removes(it->inserted, it->deleted, accept);
    if (remove) {
      if (auto done = para->delete_range(it->start, it->end); !done) return fail<void>(done.error());
      continue;
    }
    if (!it->inserted && !it->deleted && !it->formatted) continue;
    auto done = para->format(it->start, it->end, [accept](doc::CharProps& props) {
      props.ins.reset();
      props.del.reset();
      fr::resolve_char(props, accept);
    });
    if (!done) return fail<void>(done.error());
  }
  if (emptied && para->text.empty()) para->mark = *emptied;
  if (!include_mark) return {};
  const bool section_change = para->section && (*para->section).fmt_change;
  if (accept && keeps_look_once_emptied(*para)) {
    // The deleted text goes with the look its break shows, as accepting
    // everything takes it: kept alone, the break would read its look from
    // that text again once the deletion is accepted (emptied_look).
    const doc::CharPropsRef mark = para->mark;
    if (auto done = para->delete_range(0, para->text.size()); !done) return fail<void>(done.error());
    para->mark = mark;
    para->rev = doc::para::next_rev();
  }
  if (para->mark->fmt_change || section_change) {
    fr::resolve_char(para->mark.make_mut(), accept);
    if (para->section) fr::resolve_section(*para->section, accept);
    para->rev = doc::para::next_rev();
  }
  if (!para->mark->ins && !para->mark->del) return {};
  if (removed_by(*para->mark, accept)) {
    auto joined = moves::remove_mark(doc, story, path, accept);
    if (!joined) return std::unexpected(std::move(joined).error());
    if (*joined) return {};
  }
  // The last paragraph of its container, or nothing to join: the mark stays.
  auto again = doc.para_mut(story, path);
  if (!again) return fail<void>(again.error());
  doc::CharProps& mark = (*again)->mark.make_mut();
  mark.ins.reset();
  mark.del.reset();
  (*again)->rev = doc::para::next_rev();
  return {};
}

CmdResult<bool> resolve_cell(doc::Document& doc, doc::StoryRef story, const doc::Path& path, bool accept) {
  if (path.size() < 4) return false;
  const auto cell_of = path.cell();
  if (!cell_of) return false;
  const doc::Table* table = doc.table(story, cell_of->table);
  if (!table || cell_of->row >= table->rows.size() || cell_of->cell >= table->rows[cell_of->row].cells.size()) {
    return false;
  }
  const doc::Row& row = table->rows[cell_of->row];
  if (!table->props.fmt_change && !row.props.fmt_change && !row.cells[cell_of->cell].props.fmt_change) return false;
  auto changed = doc.table_mut(story, cell_of->table);
  if (!changed) return fail<bool>(changed.error());
  doc::Table& t = **changed;
  fr::resolve_table(t, accept);
  fr::resolve_row(t.rows[cell_of->row], accept);
  fr::resolve_cell(t.rows[cell_of->row].cells[cell_of->cell], accept);
  return true;
}

CmdResult<void> resolve_group(doc::Document& doc, const ChangeGroup& group, bool accept) {
  const doc::StoryRef story = group.change.start.story;
  std::set<std::string, std::less<>> names;
  for (const ChangePiece& piece : group.pieces) {
    if (piece.rev < doc.revisions.size() && doc.revisions[piece.rev].move_name) {
      names.insert(*doc.revisions[piece.rev].move_name);
    }
  }
  // Paragraph by paragraph from the last, as the pieces of one paragraph
  // stand together: its text from the last piece, then its mark, then the
  // row it opens, so that nothing resolved moves what is still to come.
  for (size_t k = group.pieces.size(); k > 0;) {
    size_t first = k - 1;
    while (first > 0 && group.pieces[first - 1].path == group.pieces[k - 1].path) --first;
    const doc::Path& path = group.pieces[first].path;
    for (size_t i = k; i-- > first;) {
      const ChangePiece& piece = group.pieces[i];
      if (piece.part != ChangePiece::Part::Text) continue;
      if (piece.side != ChangePiece::Side::Both) {
        if (auto done = resolve_side(doc, story, piece, accept); !done) return done;
        continue;
      }
      if (auto done = resolve_para(doc, story, path, piece.from, piece.to, false, false, accept); !done) return done;
    }
    for (size_t i = first; i < k; ++i) {
      if (group.pieces[i].part != ChangePiece::Part::Mark) continue;
      if (group.pieces[i].side != ChangePiece::Side::Both) {
        if (auto done = resolve_side(doc, story, group.pieces[i], accept); !done) return done;
        continue;
      }
      const doc::Paragraph* para = doc.para(story, path);
      if (!para) return fail<void>(doc::DocError::no_paragraph(path.to_string()));
      const uint64_t len = para->text.size();
      if (auto done = resolve_para(doc, story, path, len, len, true, false, accept); !done) return done;
    }
    for (size_t i = first; i < k; ++i) {
      if (group.pieces[i].part != ChangePiece::Part::Row) continue;
      if (auto done = resolve_row_mark(doc, story, path, accept); !done) return std::unexpected(std::move(done).error());
    }
    k = first;
  }
  return moves::resolve(doc, names, accept);
}

CmdResult<json::Value> resolve_sel(Session& session, bool accept) {
  doc::Document& doc = session.doc;
  std::pair<doc::Pos, doc::Pos> ends = session.sel.ordered();
  doc::Pos& start = ends.first;
  doc::Pos& end = ends.second;
  const bool collapsed = start == end;
  // One listed insertion, deletion or move is resolved whole: the one whose
  // piece holds the caret, or the one the selection spans exactly (as the
  // walk selects it).
  // `known`, when given, is what change_groups_near gives there, taken
  // while the document is as it is now.
  const auto resolve_whole = [&](const auto& holds,
                                 const std::vector<ChangeGroup>* known = nullptr) -> std::optional<CmdResult<json::Value>> {
    if (!start.story.is_body()) return std::nullopt;
    // Whatever holds the selection's start is among the changes near it.
    const std::vector<ChangeGroup> found =
        known ? std::vector<ChangeGroup>{} : change_groups_near(doc, start.path.empty() ? 0 : start.path[0]);
    const std::vector<ChangeGroup>& groups = known ? *known : found;
    for (size_t k = 0; k < groups.size(); ++k) {
      const ChangeGroup& g = groups[k];
      if (g.pieces.empty() || !holds(g)) continue;
      const doc::Pos at = g.change.start;
      if (auto done = resolve_group(doc, g, accept); !done) return std::unexpected(std::move(done).error());
      session.sel = Selection::caret(at);
      session.clamp_selection();
      return sel_result(session);
    }
    return std::nullopt;
  };
  const auto has_piece = [&](const ChangeGroup& g, ChangePiece::Part part, uint64_t a) {
    return std::any_of(g.pieces.begin(), g.pieces.end(), [&](const ChangePiece& piece) {
      return piece.part == part && piece.path == start.path && (part != ChangePiece::Part::Text || (piece.from <= a && a < piece.to));
    });
  };
  std::optional<At> at;
  // The selection ends where a change inside it ends whose last piece is
  // the mark of the paragraph it ends in (no block follows that mark to end the change
  // at: a table, the end of the list): answered as a range, the range
  // takes that mark with it, as answering the change whole does.
  bool mark_at_end = false;
  if (!collapsed) {
    // A selection that spans one change exactly answers it whole (with its
    // pieces elsewhere, as the walk selects it); when any other change lies
    // inside it (a second author's deletion inside an insertion, the
    // formatting changes a deletion records for the paragraphs it joins,
    // several changes over just this range) the selection is answered as a
    // range instead, every change inside it with it, whichever way it was
    // made. Select All over a document that one deletion spans is such a
    // selection.
    const std::vector<ChangeGroup> near =
        start.story.is_body() ? change_groups_near(doc, start.path.empty() ? 0 : start.path[0])
                              : std::vector<ChangeGroup>{};
    // A selection reaching the end of its story holds the last break.
    const bool to_end = end == doc.end_of(start.story);
    const auto another_inside = [&](const ChangeGroup& g) {
      return std::any_of(near.begin(), near.end(), [&](const ChangeGroup& other) {
        if (&other == &g) return false;
        const doc::Pos& a = other.change.start;
        const doc::Pos& b = other.change.end;
        // A change covering no text at the selection's start (its
        // paragraph mark's formatting, a table's) goes with the range;
        // one at its end stays, as the range leaves the end's mark, but
        // for the story's last.
        return start <= a && b <= end && (a != b || a < end || to_end);
      });
    };
    if (auto done = resolve_whole(
            [&](const ChangeGroup& g) {
              return g.change.start == start && g.change.end == end && !another_inside(g);
            },
            start.story.is_body() ? &near : nullptr)) {
      return std::move(*done);
    }
    // A change covering no text at the selection's end (a break deleted
    // before a table, listed at the break) lies after it, not inside.
    const auto ends_with_mark = [&](const ChangeGroup& g) {
      return start <= g.change.start && g.change.start < end && g.change.end == end &&
             std::ranges::any_of(g.pieces, [&](const ChangePiece& piece) {
               return piece.part == ChangePiece::Part::Mark && piece.path == end.path;
             });
    };
    mark_at_end = std::ranges::any_of(near, ends_with_mark);
    // The change ending there may start far from the selection's start,
    // past blocks no change joins to it.
    if (!mark_at_end && start.story.is_body() && !end.path.empty() && !start.path.empty() &&
        end.path[0] != start.path[0]) {
      mark_at_end = std::ranges::any_of(change_groups_near(doc, end.path[0]), ends_with_mark);
    }
  }
  if (collapsed) {
    const uint64_t o = start.off;
    if (const doc::Paragraph* para = doc.para_at(start)) {
      bool tracked_run = false;
      for (const doc::RunRange& run : para->run_ranges()) {
        const doc::CharProps& p = *run.props;
        if (run.range.start <= o && o <= run.range.end && (p.ins || p.del || p.fmt_change)) {
          at = At::Run;
          start.off = run.range.start;
          end.off = run.range.end;
          tracked_run = p.ins || p.del;
          break;
        }
      }
      if (tracked_run) {
        const uint64_t a = start.off;
        if (auto done = resolve_whole([&](const ChangeGroup& g) { return has_piece(g, ChangePiece::Part::Text, a); })) {
          return std::move(*done);
        }
      } else if (at == At::Run && start.story.is_body()) {
        if (auto done = resolve_format_at(session, start, end.off, accept)) return std::move(*done);
      }
      if (!at) {
        const auto mark = mark_change(doc, start.story, start.path);
        if (mark && mark->start == start) {
          if (auto done = resolve_whole([&](const ChangeGroup& g) { return has_piece(g, ChangePiece::Part::Mark, o); })) {
            return std::move(*done);
          }
        }
        if ((o == para->text.size() && para->mark->fmt_change) || (mark && mark->start == start)) {
          at = At::Mark;
        } else if (para->props->fmt_change || para->props->num_change) {
          at = At::Para;
        }
      }
      // The caret right after an inserted or deleted paragraph mark, at
      // the start of the next paragraph, touches that mark's change as
      // much as a caret right before the mark does.
      if (!at && o == 0 && !start.path.empty() && start.path.last() > 0) {
        const doc::Path before = start.path.with_last(start.path.last() - 1);
        const auto mark = mark_change(doc, start.story, before);
        if (mark && mark->end == start) {
          start = mark->start;
          end = mark->start;
          const uint64_t len = start.off;
          const auto holds = [&](const ChangeGroup& g) { return has_piece(g, ChangePiece::Part::Mark, len); };
          if (auto done = resolve_whole(holds)) {
            return std::move(*done);
          }
          at = At::Mark;
        }
      }
    }
    if (!at) {
      // The last section's change is listed at the end of the body, where
      // nothing else is left to answer: a caret there answers it.
      if (doc.last_section.fmt_change && start == doc.end_of(doc::StoryRef::body())) {
        fr::resolve_section(doc.last_section, accept);
        session.clamp_selection();
        return sel_result(session);
      }
      auto cell = resolve_cell(doc, start.story, start.path, accept);
      if (!cell) return std::unexpected(std::move(cell).error());
      if (*cell) return sel_result(session);
      // A row inserted or deleted whole goes, or stays, with what its cells
      // gained or lost with it, and with the paragraphs before its table
      // when they went in the same edit (the row is then not the change's
      // first piece).
      if (auto done = resolve_whole([&](const ChangeGroup& g) {
            return std::any_of(g.pieces.begin(), g.pieces.end(), [&](const ChangePiece& piece) {
              if (piece.part != ChangePiece::Part::Row || piece.path.size() < 3) return false;
              doc::Path row = piece.path;
              row.pop();
              row.pop();
              return start.path.size() > row.size() &&
                     std::equal(row.indices.begin(), row.indices.end(), start.path.indices.begin());
            });
          })) {
        return std::move(*done);
      }
      auto row = resolve_row_mark(doc, start.story, start.path, accept);
      if (!row) return std::unexpected(std::move(row).error());
      if (*row) {
        session.clamp_selection();
        return sel_result(session);
      }
      return nav_change(session, 1);
    }
  }
  const doc::Path caret_path = start.path;
  const auto names = moves::names_in(doc, start, end,
                                     at == At::Mark   ? std::optional<doc::Path>(caret_path)
                                     : mark_at_end ? std::optional<doc::Path>(end.path)
                                                   : std::nullopt);
  const std::vector<doc::Path> paths = doc.paths_between(start, end);
  // A selection reaching the end of its story (Select All) holds the
  // story's last paragraph whole, its own formatting and its break with
  // it, even where that paragraph is empty.
  const bool to_story_end = !collapsed && end == doc.end_of(start.story);
  // Offsets of the paragraphs before the end are taken before anything
  // changes: a join only ever touches paragraphs already resolved.
  for (size_t k = paths.size(); k-- > 0;) {
    const doc::Path& path = paths[k];
    const doc::Paragraph* para = doc.para(start.story, path);
    if (!para) return fail<json::Value>(doc::DocError::no_paragraph(path.to_string()));
    const bool first = k == 0;
    const bool last = k + 1 == paths.size();
    const uint64_t from = first ? start.off : 0;
    const uint64_t to = last ? end.off : para->text.size();
    const bool include_mark = !last || (at == At::Mark && path == caret_path) || mark_at_end || to_story_end;
    const bool include_para = collapsed ? at == At::Para && path == caret_path : !(last && to <= from) || to_story_end;
    if (auto done = resolve_para(doc, start.story, path, from, to, include_mark, include_para, accept); !done) {
      return std::unexpected(std::move(done).error());
    }
    if (!collapsed) {
      if (auto cell = resolve_cell(doc, start.story, path, accept); !cell) {
        return std::unexpected(std::move(cell).error());
      }
      // The rows the selection reaches into are resolved with what they
      // hold: a row's text answered while the row itself stays marked
      // would be taken away (or kept) later against the answer given.
      if (auto rows = resolve_rows_ending(doc, start.story, paths, k, accept); !rows) return std::unexpected(rows.error());
    }
  }
  if (auto moved = moves::resolve(doc, names, accept); !moved) return std::unexpected(std::move(moved).error());
  session.sel = Selection::caret(start);
  session.clamp_selection();
  return sel_result(session);
}

void resolve_containers_deep(doc::BlockList& top, bool accept) {
  // An explicit stack: tables may nest deeper than any fixed limit, and
  // every recorded state must go before the revision list is emptied.
  std::vector<doc::BlockList*> stack{&top};
  while (!stack.empty()) {
    doc::BlockList& blocks = *stack.back();
    stack.pop_back();
    const doc::BlockList& view = blocks;
    // Only tables and paragraphs that end a section have anything here:
    // the list's notes find them without reading the blocks between, so
    // that a long story of paragraphs costs a step per chunk, not a read
    // of every block.
    std::vector<size_t> found;
    for (size_t i = view.next_table(0); i < view.size(); i = view.next_table(i + 1)) found.push_back(i);
    for (size_t i = view.next_section_break(0); i < view.size(); i = view.next_section_break(i + 1)) {
      found.push_back(i);
    }
    std::sort(found.begin(), found.end());
    // From the last block to the first, so that a table removed never
    // shifts a block still to come.
    for (size_t k = found.size(); k-- > 0;) {
      const size_t i = found[k];
      const doc::Block& block = *view[i];
      if (block.is_table()) {
        doc::Table& table = *blocks[i].make_mut().table();
        fr::resolve_table(table, accept);
        // A row inserted and rejected, or deleted and accepted, goes with
        // what it holds; a table left without rows goes as a whole.
        std::erase_if(table.rows, [accept](const doc::Row& row) { return removed_by(row.props, accept); });
        if (table.rows.empty()) {
          blocks.erase(view.begin() + static_cast<ptrdiff_t>(i));
          continue;
        }
        for (doc::Row& row : table.rows) {
          row.props.ins.reset();
          row.props.del.reset();
          fr::resolve_row(row, accept);
          for (doc::Cell& cell : row.cells) {
            fr::resolve_cell(cell, accept);
            stack.push_back(&cell.blocks);
          }
        }
      } else if (const doc::Paragraph* para = block.para(); para && para->section && (*para->section).fmt_change) {
        doc::Paragraph& changed = *blocks[i].make_mut().para();
        fr::resolve_section(*changed.section, accept);
        changed.rev = doc::para::next_rev();
      }
    }
    // A cell or story whose only block was a removed table keeps an empty
    // paragraph: neither may be left without one.
    if (blocks.empty()) blocks.push_back(doc::para_block(doc::Paragraph{}));
  }
}

namespace {

// Of the styles in `wanted`, those the blocks name (paragraphs', breaks',
// runs' and tables'), each set in `found` at its index. Stops once every
// one is found: the few styles asked about are mostly named early, and
// reading every run of a long document for them would cost Reject All
// more than the answers themselves.
void find_named(const doc::BlockList& blocks, const std::vector<std::string>& wanted, std::vector<bool>& found,
                size_t& left, uint32_t depth) {
  const auto note = [&](const auto& style) {
    if (!style) return;
    for (size_t k = 0; k < wanted.size(); ++k) {
      if (!found[k] && wanted[k] == *style) {
        found[k] = true;
        --left;
      }
    }
  };
  for (const auto& block : blocks) {
    if (left == 0) return;
    if (const doc::Paragraph* p = block->para()) {
      note(p->props->style);
      note(p->mark->style);
      for (const doc::Run& run : p->runs) note(run.props->style);
    } else if (const doc::Table* table = block->table(); table && depth < fr::MAX_DEPTH) {
      note(table->props.style);
      for (const doc::Row& row : table->rows) {
        for (const doc::Cell& cell : row.cells) find_named(cell.blocks, wanted, found, left, depth + 1);
      }
    }
  }
}

// Of `wanted`, those the document names.
std::vector<std::string> named_of(const doc::Document& doc, std::vector<std::string> wanted) {
  std::vector<bool> found(wanted.size(), false);
  size_t left = wanted.size();
  find_named(doc.body, wanted, found, left, 0);
  for (const auto& [number, part] : doc.parts) find_named(part.blocks, wanted, found, left, 0);
  std::vector<std::string> out;
  for (size_t k = 0; k < wanted.size(); ++k) {
    if (found[k]) out.push_back(std::move(wanted[k]));
  }
  return out;
}

using StyleCopies = std::map<std::string, std::vector<std::string>, std::less<>>;

bool names_style(const doc::Style& style, std::string_view id) {
  return style.id != id && (style.based_on == id || style.next == id || style.linked == id);
}

// The styles rejecting may leave unnamed and so take away: built-in ones
// that tracked edits copied in (`copies`), unchanged, that the document
// names before rejecting, and those such a copy brought along as its base,
// next or linked style. A style the document held before those edits
// stays, named or not.
std::vector<std::string> droppable_styles(const doc::Document& doc, const StyleCopies& copies) {
  std::vector<std::string> named;
  std::vector<std::string> brought;
  for (const doc::Style& style : doc.styles->styles) {
    if (!copies.contains(style.id) || !builtin_copy(doc, style.id)) continue;
    const bool by_copy = std::ranges::any_of(doc.styles->styles, [&](const doc::Style& other) {
      return copies.contains(other.id) && names_style(other, style.id);
    });
    (by_copy ? brought : named).push_back(style.id);
  }
  std::vector<std::string> out = named.empty() ? named : named_of(doc, std::move(named));
  out.insert(out.end(), std::make_move_iterator(brought.begin()), std::make_move_iterator(brought.end()));
  return out;
}

// A built-in style copied in for what rejecting took away (the grid style
// of a table inserted under tracking, and the base style it brought along)
// goes with it once nothing names it: the document as it was had no use
// for it. A style of the file's own making stays, and so does a copy that
// a style which stays builds on, unless that style named it already before
// it was copied in: the file named it then without defining it, and Reject
// All gives the file as it was.
void drop_styles_left_unnamed(doc::Document& doc, const std::vector<std::string>& candidates,
                              const StyleCopies& copies) {
  if (candidates.empty()) return;
  const std::vector<std::string> named = named_of(doc, candidates);
  std::set<std::string, std::less<>> going;
  for (const std::string& id : candidates) {
    if (std::ranges::find(named, id) == named.end()) going.insert(id);
  }
  // A copy kept keeps what it builds on: take out of `going` until no style
  // that stays names one left in it.
  for (bool changed = true; changed && !going.empty();) {
    changed = false;
    for (auto it = going.begin(); it != going.end();) {
      const auto entry = copies.find(*it);
      const auto kept_by = [&](const doc::Style& other) {
        if (!names_style(other, *it) || going.contains(other.id)) return false;
        return entry == copies.end() || std::ranges::find(entry->second, other.id) == entry->second.end();
      };
      if (std::ranges::any_of(doc.styles->styles, kept_by)) {
        it = going.erase(it);
        changed = true;
      } else {
        ++it;
      }
    }
  }
  // Taken out as they came in: a style that named one before it was copied
  // in names it still, as the file had it (removing it as a user would
  // would rebase that style).
  if (going.empty()) return;
  std::erase_if(doc.styles.make_mut().styles, [&](const doc::Style& style) { return going.contains(style.id); });
}

}  // namespace

std::set<uint32_t> inserted_note_refs(const doc::Document& doc) {
  std::set<uint32_t> out;
  // Every answer asks this before and after: a document without notes, or
  // the stretches of a story that hold no objects, cost it nothing.
  const bool has_notes = std::ranges::any_of(doc.parts, [](const auto& entry) {
    return entry.second.kind == doc::PartKind::Footnote || entry.second.kind == doc::PartKind::Endnote;
  });
  if (!has_notes) return out;
  const auto scan = [&](const doc::Paragraph& p) {
    if (p.objects.empty()) return;
    const std::vector<uint64_t> at = p.object_offsets();
    for (size_t k = 0; k < at.size() && k < p.objects.size(); ++k) {
      const auto* note = p.objects[k].as<doc::InlineObject::NoteRef>();
      // The formatting of the anchor's own bytes, not of those before it.
      if (note && p.props_at(at[k] + 1).ins) out.insert(note->id);
    }
  };
  for (const doc::StoryRef story : doc.counted_stories()) {
    if (!story.is_body()) {
      // A note's own mark names the note: only references from outside count.
      const auto part = doc.parts.find(story.id);
      if (part == doc.parts.end() || part->second.kind != doc::PartKind::TextBox) continue;
    }
    const doc::BlockList* blocks = doc.story(story);
    if (!blocks) continue;
    const size_t n = blocks->size();
    for (size_t i = blocks->next_with_objects(0); i < n; i = blocks->next_with_objects(i + 1)) {
      doc::edit::each_para(*(*blocks)[i], 0, scan);
    }
  }
  return out;
}

namespace {

// Whether nothing of the note is its own: no text, or only text (and
// marks) inserted.
bool inserted_whole(const doc::Part& note) {
  for (const auto& block : note.blocks) {
    const doc::Paragraph* p = block->para();
    if (!p) return false;
    for (const doc::Run& run : p->runs) {
      if (run.len > 0 && !run.props->ins) return false;
    }
  }
  return true;
}

}  // namespace

CmdResult<void> answer_inserted_notes(doc::Document& doc, const std::set<uint32_t>& inserted, bool accept) {
  if (inserted.empty()) return {};
  const std::set<uint32_t> still = inserted_note_refs(doc);
  for (const uint32_t id : inserted) {
    if (still.contains(id)) continue;
    const auto part = doc.parts.find(id);
    if (part == doc.parts.end() || !inserted_whole(part->second)) continue;
    if (!accept) {
      doc.parts.mut().erase(id);
    } else if (auto done = resolve_story(doc, doc::StoryRef::part(id), true); !done) {
      return done;
    }
  }
  return {};
}

CmdResult<json::Value> resolve_all(Session& session, bool accept) {
  doc::Document& doc = session.doc;
  const std::vector<std::string> droppable =
      accept ? std::vector<std::string>{} : droppable_styles(doc, session.tracked_style_copies);
  std::vector<doc::StoryRef> stories{doc::StoryRef::body()};
  for (const auto& [number, part] : doc.parts) stories.push_back(doc::StoryRef::part(number));
  // Rows and tables that go, go first: a paragraph break resolved after
  // them joins what they stood between, as it would have been joined had
  // they never been there.
  resolve_containers_deep(doc.body, accept);
  for (auto& [number, part] : doc.parts.mut()) resolve_containers_deep(part.blocks, accept);
  for (const doc::StoryRef story : stories) {
    if (auto done = resolve_story(doc, story, accept); !done) return std::unexpected(std::move(done).error());
  }
  fr::resolve_section(doc.last_section, accept);
  if (!accept) drop_styles_left_unnamed(doc, droppable, session.tracked_style_copies);
  // No tracked edit is left: what they copied in is the document's own now.
  session.tracked_style_copies.clear();
  doc.revisions.clear();
  session.clamp_selection();
  return sel_result(session);
}

}  // namespace brivel::engine::cmd::review
