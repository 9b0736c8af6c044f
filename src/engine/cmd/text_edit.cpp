#include "engine/cmd/text_edit.h"

#include "base/try.h"

#include "doc/document/control.h"
#include "doc/document/document.h"
#include "doc/edit/kept_anchors.h"
#include "engine/cmd/controls/controls.h"
#include "engine/cmd/seen.h"
#include "engine/cmd/table/table.h"
#include "engine/session.h"

#include <algorithm>
#include <fmt/format.h>
#include <string>
#include <vector>

namespace brivel::engine::cmd {
namespace {

constexpr std::string_view PARAGRAPH_SEPARATOR = "\xE2\x80\xA9";  // U+2029
constexpr std::string_view VERTICAL_TAB = "\x0B";

CmdError spans_stories() { return CmdError::from(doc::DocError::other("range spans stories")); }

bool tracking(const Session& session) { return session.doc.settings.track_changes; }

void restamp(doc::Paragraph& para) { para.rev = doc::para::next_rev(); }

// The text cut at every U+2029 and "\r"; the separators are dropped.
std::vector<std::string_view> segments(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t k = 0; k < text.size();) {
    if (text[k] == '\r') {
      out.push_back(text.substr(start, k - start));
      k += 1;
      start = k;
    } else if (text.substr(k).starts_with(PARAGRAPH_SEPARATOR)) {
      out.push_back(text.substr(start, k - start));
      k += PARAGRAPH_SEPARATOR.size();
      start = k;
    } else {
      k += 1;
    }
  }
  out.push_back(text.substr(start));
  return out;
}

std::string with_line_breaks(std::string_view segment) {
  std::string out(segment);
  for (size_t at = out.find(VERTICAL_TAB); at != std::string::npos; at = out.find(VERTICAL_TAB, at + 1)) {
    out[at] = '\n';
  }
  return out;
}

// A piece of a paragraph to delete: its byte range and whether the user
// inserted it themselves.
struct Piece {
  uint64_t from;
  uint64_t to;
  bool own;
};

// Whether two paths name blocks of one block list.
bool in_list(const doc::Path& a, const doc::Path& b) {
  return a.size() == b.size() && !a.empty() && std::equal(a.indices.begin(), a.indices.end() - 1, b.indices.begin());
}

// The recorded change of properties that were `old` before an edit, which
// carried `had`, when the edit `changed` them: a change recorded before
// keeps the first earlier state and becomes this author's (rejecting gives
// back what was there before both), else a new one holds `old`.
template <typename T>
std::optional<doc::PropChange<T>> change_record(Session& session, const std::optional<doc::PropChange<T>>& had,
                                                bool changed, T old) {
  if (!changed) return had;
  if (!had) return doc::PropChange<T>{new_revision(session, doc::RevisionKind::Format), Box<T>(std::move(old))};
  std::optional<doc::PropChange<T>> out = had;
  const std::vector<doc::Revision>& revisions = session.doc.revisions;
  if (out->rev >= revisions.size() || revisions[out->rev].author != session.user_name) {
    out->rev = new_revision(session, doc::RevisionKind::Format);
  }
  return out;
}

// Gives the paragraph at the path the properties `next` as a tracked
// change from `own`, which it had (a change recorded before keeps the
// first earlier state). The paragraph may hold other properties by now,
// those of a paragraph joined to it for real: what rejecting gives back
// is still what `own` would.
[[nodiscard]] CmdResult<void> take_props(Session& session, doc::StoryRef story, const doc::Path& path,
                                        const doc::ParaPropsRef& own, const doc::ParaPropsRef& next) {
  doc::ParaProps kept = *next;
  doc::ParaProps old = *own;
  old.fmt_change.reset();
  kept.fmt_change.reset();
  kept.num_change.reset();
  old.num_change.reset();
  const bool changed = old != kept;
  kept.fmt_change = change_record(session, own->fmt_change, changed, std::move(old));
  kept.num_change = own->num_change;
  const doc::Paragraph* now = session.doc.para(story, path);
  if (now && *now->props == kept) return {};
  auto para = session.doc.para_mut(story, path);
  if (!para) return std::unexpected(CmdError::from(para.error()));
  (*para)->props = doc::ParaPropsRef(std::move(kept));
  restamp(**para);
  return {};
}

// Gives the break of the paragraph at the path the look a break takes
// when the text in `text_look` is deleted from it untracked, as a tracked
// change of its formatting that rejecting gives back. It is recorded too
// where the look stays but accepting would read another one from the
// deleted text (a paragraph without text keeps its break as it is).
[[nodiscard]] CmdResult<void> show_emptied(Session& session, doc::StoryRef story, const doc::Path& path,
                                           const doc::CharProps& text_look) {
  const doc::Paragraph* para = session.doc.para(story, path);
  if (!para) return {};
  doc::CharProps next = para->emptied_mark(text_look);
  doc::CharProps old = para->mark->formatting();
  const bool changed = next.formatting() != old || (!para->mark->fmt_change && !para->text.empty() &&
                                                    emptied_look(*para).formatting() != next.formatting());
  next.fmt_change = change_record(session, para->mark->fmt_change, changed, std::move(old));
  if (next == *para->mark) return {};
  auto writable = session.doc.para_mut(story, path);
  if (!writable) return std::unexpected(CmdError::from(writable.error()));
  (*writable)->mark = doc::CharPropsRef(std::move(next));
  restamp(**writable);
  return {};
}

// Gives the break of the paragraph at the path the formatting of `look`,
// keeping whether it is inserted or deleted, as a tracked change of its
// formatting that rejecting gives back.
[[nodiscard]] CmdResult<void> take_mark(Session& session, doc::StoryRef story, const doc::Path& path,
                                        const doc::CharProps& look) {
  const doc::Paragraph* para = session.doc.para(story, path);
  if (!para) return {};
  doc::CharProps next = look.formatting();
  doc::CharProps old = para->mark->formatting();
  if (next == old) return {};
  next.ins = para->mark->ins;
  next.del = para->mark->del;
  next.fmt_change = change_record(session, para->mark->fmt_change, true, std::move(old));
  auto writable = session.doc.para_mut(story, path);
  if (!writable) return std::unexpected(CmdError::from(writable.error()));
  (*writable)->mark = doc::CharPropsRef(std::move(next));
  restamp(**writable);
  return {};
}

// The paragraph whose break the seen paragraph from `first` to `last`
// ends with once accepted: a join keeps the break of a paragraph left
// holding text and takes the next one's where none is left, so it is the
// first of them with text that is not marked deleted, else the last.
doc::Path accepted_break_holder(const doc::Document& document, doc::StoryRef story, const doc::Path& first,
                                const doc::Path& last) {
  if (!in_list(first, last)) return last;
  for (uint32_t i = first.last(); i < last.last(); ++i) {
    const doc::Paragraph* para = document.para(story, first.with_last(i));
    if (para && !unseen_text(*para)) return first.with_last(i);
  }
  return last;
}

}  // namespace

CmdResult<void> settle_emptied_mark(Session& session, doc::StoryRef story, const doc::Path& path) {
  if (!tracking(session) || !reads_emptied(session.doc, story, path)) return {};
  return show_emptied(session, story, path, emptied_look(session.doc, story, path));
}

CmdResult<void> settle_joined_mark(Session& session, doc::StoryRef story, const doc::Path& path) {
  const doc::Document& document = session.doc;
  const doc::Paragraph* para = document.para(story, path);
  if (!tracking(session) || !para || !unseen_text(*para) || !joined_to_next(document, story, path)) return {};
  if (seen_empty(document, story, path)) return {};
  const doc::Path last_path = seen_last(document, story, path);
  const doc::Paragraph* last = document.para(story, last_path);
  if (!last || last_path == path) return {};
  return take_mark(session, story, path, *last->mark);
}

CmdResult<void> settle_kept_break(Session& session, doc::StoryRef story, const doc::Path& stays,
                                  const doc::Path& last) {
  const doc::Document& document = session.doc;
  const doc::Paragraph* kept = document.para(story, stays);
  const doc::Paragraph* para = document.para(story, last);
  if (!tracking(session) || !kept || !para || stays == last) return {};
  return take_mark(session, story, last, *kept->mark);
}

doc::CharProps inserted_props(Session& session) {
  doc::CharProps props = session.typing_props();
  props.ins.reset();
  props.del.reset();
  props.fmt_change.reset();
  if (tracking(session)) props.ins = new_revision(session, doc::RevisionKind::Insert);
  return props;
}

CmdError untrackable(std::string_view what) {
  return CmdError::failed(fmt::format("{} can't be tracked: turn off Track Changes to make this change", what));
}

CmdResult<void> refuse_untracked(const Session& session, std::string_view what) {
  if (!tracking(session)) return {};
  return std::unexpected(untrackable(what));
}

bool own_insertion(const Session& session, const doc::CharProps& props) {
  if (!props.ins || *props.ins >= session.doc.revisions.size()) return false;
  return session.doc.revisions[*props.ins].author == session.user_name;
}

CmdResult<doc::Pos> replace_object(Session& session, const doc::Pos& pos, doc::InlineObject object) {
  const doc::Paragraph* para = session.doc.para(pos.story, pos.path);
  if (!para || !para->object_at(pos.off)) return std::unexpected(CmdError::failed("no object there"));
  // The run holding the anchor's first byte.
  const doc::CharProps& held = para->props_at(pos.off + 1);
  if (tracking(session) && held.del) {
    // What a reviewer is to get back is not changed before the review.
    TRY(refuse_untracked(session, "changing deleted content"));
  }
  const bool in_place = !tracking(session) || own_insertion(session, held);
  doc::CharProps added = held;
  added.del.reset();
  added.fmt_change.reset();
  std::optional<uint32_t> deletion;
  if (!in_place) {
    added.ins = new_revision(session, doc::RevisionKind::Insert);
    deletion = new_revision(session, doc::RevisionKind::Delete);
  }
  auto writable = session.doc.para_mut(pos.story, pos.path);
  if (!writable) return std::unexpected(CmdError::from(writable.error()));
  doc::Paragraph& changed = **writable;
  restamp(changed);
  if (in_place) {
    *changed.object_at_mut(pos.off)->first = std::move(object);
    return pos;
  }
  const uint64_t after = pos.off + doc::OBJECT_ANCHOR.size();
  if (auto done = changed.format(pos.off, after, [&](doc::CharProps& run) { run.del = deletion; }); !done) {
    return std::unexpected(CmdError::from(done.error()));
  }
  if (auto done = changed.insert_object(after, std::move(object), doc::CharPropsRef(std::move(added))); !done) {
    return std::unexpected(CmdError::from(done.error()));
  }
  return doc::Pos{pos.story, pos.path, after};
}

uint32_t new_revision(Session& session, doc::RevisionKind kind) {
  const std::string now = session.now_iso();
  const bool has_pending = session.pending_move.has_value();
  const uint32_t pending = has_pending ? session.pending_move->from_revision : 0;
  std::vector<doc::Revision>& revisions = session.doc.revisions;
  for (size_t k = revisions.size(); k-- > 0;) {
    const doc::Revision& r = revisions[k];
    if (r.kind == kind && r.author == session.user_name && r.date == now && !r.move_name && !(has_pending && pending == k)) {
      return static_cast<uint32_t>(k);
    }
  }
  revisions.push_back(doc::Revision::make(kind, session.user_name, now));
  return static_cast<uint32_t>(revisions.size() - 1);
}

CmdResult<doc::Pos> ready_to_fill(Session& session, doc::Pos pos) {
  if (!tracking(session)) return pos;
  const doc::Paragraph* here = session.doc.para(pos.story, pos.path);
  if (here && unseen_text(*here) && joined_to_next(session.doc, pos.story, pos.path)) {
    pos = past_unseen(session.doc, pos, Toward::After);
  }
  TRY(settle_emptied_mark(session, pos.story, pos.path));
  TRY(settle_joined_mark(session, pos.story, pos.path));
  return pos;
}

CmdResult<void> insert_text(Session& session, std::string_view text, bool typed) {
  doc::CharProps props = session.typing_props();
  auto prepared = controls::prepare_edit(session);
  if (!prepared) return std::unexpected(std::move(prepared).error());
  if (*prepared) props = std::move(**prepared);
  if (auto deleted = delete_selection(session); !deleted) return std::unexpected(std::move(deleted).error());

  props.fmt_change.reset();
  if (tracking(session)) {
    props.ins = new_revision(session, doc::RevisionKind::Insert);
  } else {
    props.ins.reset();
  }
  props.del.reset();

  const std::vector<std::string_view> parts = segments(text);
  doc::Pos pos = session.sel.focus;
  if (!parts.front().empty()) {
    pos = TRY(ready_to_fill(session, pos));
  } else if (tracking(session)) {
    // A break alone goes where text would, leaving the paragraph's own
    // break as it stands.
    const doc::Paragraph* here = session.doc.para(pos.story, pos.path);
    if (here && unseen_text(*here) && joined_to_next(session.doc, pos.story, pos.path)) {
      pos = past_unseen(session.doc, pos, Toward::After);
    }
  }
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) {
      auto split = split_para_as(session, pos, typed);
      if (!split) return std::unexpected(std::move(split).error());
      pos = std::move(*split);
    }
    if (parts[k].empty()) continue;
    auto inserted = session.doc.insert_text(pos, with_line_breaks(parts[k]), props);
    if (!inserted) return std::unexpected(CmdError::from(inserted.error()));
    pos = std::move(*inserted);
  }
  session.sel = Selection::caret(pos);
  session.goal_x.reset();
  return {};
}

CmdResult<void> type_text(Session& session, std::string_view text) { return insert_text(session, text, true); }

CmdResult<void> paste_text(Session& session, std::string_view text) { return insert_text(session, text, false); }

namespace {

// The parts of the range from `start` to `end` to delete, in order: the
// whole range, less the edges of block-level controls it crosses one way
// only (the break after a control's end, or the one before its start,
// and the anchor itself).
std::vector<std::pair<doc::Pos, doc::Pos>> outside_block_edges(const doc::Document& document, const doc::Pos& start,
                                                               const doc::Pos& end) {
  std::vector<std::pair<doc::Pos, doc::Pos>> kept;
  if (start.story == end.story && start.path != end.path) {
    for (const doc::ControlRange& range : document.control_ranges(start.story)) {
      if (!range.control.block || range.start.path.empty() || range.end.path.empty()) continue;
      const doc::Pos after_end{range.end.story, range.end.path, range.end.off + doc::OBJECT_ANCHOR.size()};
      const doc::Paragraph* last = document.para(range.end.story, range.end.path);
      if (range.contains(start) && after_end < end && last && after_end.off == last->text.size()) {
        // Out of the control: its last paragraph keeps its break.
        const doc::Path next = range.end.path.with_last(range.end.path.last() + 1);
        if (document.para(range.end.story, next)) kept.emplace_back(range.end, doc::Pos{range.end.story, next, 0});
      } else if (range.contains(end) && start < range.start && range.start.off == 0 && range.start.path.last() > 0) {
        // Into the control: the paragraph before it keeps its break.
        const doc::Path before = range.start.path.with_last(range.start.path.last() - 1);
        if (const doc::Paragraph* para = document.para(range.start.story, before)) {
          kept.emplace_back(doc::Pos{range.start.story, before, para->text.size()}, range.content_start());
        }
      }
    }
  }
  std::sort(kept.begin(), kept.end());
  std::vector<std::pair<doc::Pos, doc::Pos>> out;
  doc::Pos from = start;
  for (const auto& [a, b] : kept) {
    if (a < from || end < b) continue;
    if (from < a) out.emplace_back(from, a);
    from = b;
  }
  if (from < end || out.empty()) out.emplace_back(from, end);
  return out;
}

}  // namespace

CmdResult<doc::Pos> delete_selection(Session& session) {
  const auto [start, end] = session.sel.ordered();
  if (start == end) return start;
  if (auto allowed = controls::check_delete(session, start, end); !allowed) {
    return std::unexpected(std::move(allowed).error());
  }
  CmdResult<doc::Pos> done = start;
  // A block-level control holds whole paragraphs: a range that runs out of
  // one, or into one, leaves the break at its edge, so that the control
  // never ends or starts inside a paragraph joined across it.
  const std::vector<std::pair<doc::Pos, doc::Pos>> pieces = outside_block_edges(session.doc, start, end);
  for (size_t k = pieces.size(); k-- > 0;) {
    const auto& [from, to] = pieces[k];
    if (tracking(session)) {
      done = track_delete(session, from, to);
    } else {
      auto deleted = session.doc.delete_range(from, to);
      if (!deleted) return std::unexpected(CmdError::from(deleted.error()));
      done = std::move(*deleted);
    }
    if (!done) return done;
  }
  session.sel = Selection::caret(*done);
  return done;
}

namespace {

// What is inserted into a control that shows its placeholder replaces the
// placeholder, as typed text does; otherwise the grey text would stay in
// front of it and the next keystroke would replace both.
[[nodiscard]] CmdResult<void> take_placeholder(Session& session) {
  const auto [start, end] = session.sel.ordered();
  std::optional<doc::ControlRange> around = controls::control_around(session, start);
  if (!around || !around->control.showing_placeholder || !around->contains(end)) return {};
  TRY(controls::refuse_placeholder_untracked(session));
  session.sel = Selection{around->content_start(), around->end};
  if (doc::ContentControl* c = session.doc.control_mut(around->start)) c->showing_placeholder = false;
  return {};
}

}  // namespace

CmdResult<doc::Pos> delete_for_insert(Session& session) {
  // A selected check-box symbol is not replaced: the box would be left
  // empty, a state typing refuses to make.
  controls::leave_check_boxes(session);
  TRY(take_placeholder(session));
  const doc::Pos at = TRY(delete_selection(session));
  const doc::Pos out = TRY(ready_to_fill(session, controls::past_check_boxes(session, at)));
  if (out != at) session.sel = Selection::caret(out);
  return out;
}

CmdResult<doc::Pos> track_delete(Session& session, const doc::Pos& start, const doc::Pos& end) {
  // Refused before a revision is taken, so a refusal leaves no revision
  // behind.
  if (start.story != end.story) return std::unexpected(spans_stories());
  return track_delete_as(session, start, end, new_revision(session, doc::RevisionKind::Delete));
}

CmdResult<doc::Pos> track_delete_as(Session& session, const doc::Pos& start, const doc::Pos& end,
                                    uint32_t revision) {
  // The untracked delete refuses a range across stories; a tracked one
  // must not quietly do nothing and report success.
  if (start.story != end.story) return std::unexpected(spans_stories());
  doc::Document& document = session.doc;
  const std::vector<doc::Path> paths = document.paths_between(start, end);
  // What the paragraph the range ends in shows, before anything changes:
  // the paragraphs deleted whole before it in its list end up part of it,
  // showing that.
  const doc::ParaPropsRef end_seen = seen_props(document, end.story, end.path);
  const auto joined_props = [&](const doc::Path& path, const doc::ParaPropsRef& next) {
    return in_list(path, end.path) ? end_seen : next;
  };
  // The paragraph the reader sees the range start in begins at the first
  // of the paragraphs before the start joined to it by deleted breaks: it
  // is the one left, and whose properties show, once accepted. The range
  // takes it whole when nothing before the start there is left to read.
  // Tables deleted whole between are not there for the reader.
  const Seen seen(session);
  const doc::Path head = seen.first(start.story, start.path);
  const bool start_whole = seen.from_start(start);
  const doc::ParaPropsRef head_props = head != start.path ? document.para(start.story, head)->props
                                                          : doc::ParaPropsRef();
  // Taking all a reader sees from the start of the paragraph the range
  // starts in to the end of the one it ends in leaves one that reads
  // empty. Untracked the join keeps the end one's break, which deleting
  // its text gave the look of its first text: the break accepting keeps
  // shows that, whatever paragraphs and deleted breaks lie between.
  std::optional<doc::CharProps> seen_look;
  if (start_whole && in_list(start.path, end.path) && seen_end(document, end)) {
    seen_look = seen_text_look(document, end.story, end.path);
  }
  // The anchors deleting untracked keeps: a control's, a comment's or a
  // bookmark's whose partner lies outside the range, and, across
  // paragraphs, a field's start or end whose partner does. Paragraphs
  // joined by deleted breaks are one paragraph there: a range within them
  // keeps no field's marker.
  const bool one_para = head == seen.first(end.story, end.path);
  // Within one seen paragraph an untracked deletion leaves its break as
  // it is, unless it takes all its text: the break accepting keeps then
  // must stay the one it was, though the paragraph holding it loses its
  // text.
  std::optional<doc::CharProps> seen_break;
  if (one_para) {
    const doc::Path holder = accepted_break_holder(document, start.story, head, seen.last(end.story, end.path));
    if (const doc::Paragraph* para = document.para(start.story, holder)) seen_break = para->mark->formatting();
  }
  std::vector<std::pair<doc::Path, uint64_t>> kept_anchors = doc::kept_comment_anchors(document, start, end, true);
  for (const auto& more : {doc::kept_control_anchors(document, start, end),
                           one_para ? std::vector<std::pair<doc::Path, uint64_t>>()
                                    : doc::kept_field_anchors(document, start, end)}) {
    if (more.empty()) continue;
    kept_anchors.insert(kept_anchors.end(), more.begin(), more.end());
    std::sort(kept_anchors.begin(), kept_anchors.end());
    kept_anchors.erase(std::unique(kept_anchors.begin(), kept_anchors.end()), kept_anchors.end());
  }
  // A paragraph taken whole with its break that keeps such an anchor is
  // not emptied once accepted, and a join keeps the break of a paragraph
  // left holding something: untracked, what is left of it ends with the
  // break of the paragraph the range ends in, so it shows that break now,
  // as a tracked change of its formatting that rejecting gives back.
  // That break is the one the paragraph a reader sees the range end in
  // ends with, or, when the range takes all of that paragraph's text, the
  // look deleting the text gives it.
  const auto kept_in = [&](const doc::Path& path) {
    return std::ranges::any_of(kept_anchors, [&](const auto& kept) { return kept.first == path; });
  };
  std::optional<doc::CharProps> end_look;
  if (const doc::Paragraph* last = document.para(end.story, seen_last(document, end.story, end.path))) {
    end_look = *last->mark;
    if (seen_end(document, end) && !kept_in(end.path)) {
      if (const auto look = seen_text_look(document, end.story, end.path)) end_look = last->emptied_mark(*look);
    }
  }
  const auto keep_anchors_under_end_mark = [&](const doc::Path& path) -> CmdResult<void> {
    if (!in_list(path, end.path) || !kept_in(path) || !end_look) return {};
    return take_mark(session, start.story, path, *end_look);
  };
  // From the last paragraph to the first, so that what is removed for real
  // never moves a place still to be visited.
  for (size_t k = paths.size(); k-- > 0;) {
    const doc::Path& path = paths[k];
    const doc::Paragraph* here = document.para(start.story, path);
    if (!here) continue;
    const uint64_t from = path == start.path ? start.off : 0;
    const uint64_t to = path == end.path ? end.off : here->text.size();

    // What a reader sees there is what goes; what is deleted already
    // stays as it was deleted.
    std::vector<Piece> pieces;
    for (const doc::RunRange& run : seen_runs(*here, from, to)) {
      uint64_t a = run.range.start;
      const uint64_t b = run.range.end;
      const bool own = own_insertion(session, *run.props);
      // A control's, comment's or bookmark's anchor whose partner stays is
      // left out: it keeps its range on what is left, as deleting untracked
      // does.
      for (const auto& [at, off] : kept_anchors) {
        if (at != path || off < a || off + 3 > b) continue;
        if (off > a) pieces.push_back({a, off, own});
        a = off + 3;
      }
      if (a < b) pieces.push_back({a, b, own});
    }
    if (!pieces.empty()) {
      auto para = document.para_mut(start.story, path);
      if (!para) return std::unexpected(CmdError::from(para.error()));
      const doc::CharPropsRef mark_before = (*para)->mark;
      for (size_t p = pieces.size(); p-- > 0;) {
        const Piece& piece = pieces[p];
        auto done = piece.own ? (*para)->delete_range(piece.from, piece.to)
                              : (*para)->format(piece.from, piece.to, [revision](doc::CharProps& props) {
                                  props.del = revision;
                                });
        if (!done) return std::unexpected(CmdError::from(done.error()));
      }
      // Taking back the whole of one's own insertion gives the break the
      // look of that text, as deleting it untracked does; the break had
      // its own before, which rejecting gives back.
      if ((*para)->mark->formatting() != mark_before->formatting()) {
        doc::CharProps next = *(*para)->mark;
        next.fmt_change = change_record(session, mark_before->fmt_change, true, mark_before->formatting());
        (*para)->mark = doc::CharPropsRef(std::move(next));
      }
    }

    // A table that the range takes whole, between two paragraphs of the
    // list the range starts and ends in, is deleted with its rows, and the
    // break before it with it: accepting removes the table, then joins what
    // stood around it, as deleting untracked does.
    if (path != end.path && in_list(path, start.path) && in_list(path, end.path)) {
      const doc::Path next = path.with_last(path.last() + 1);
      // Tables standing one after another all go: from the last, so that
      // one removed for real moves none still to be deleted.
      uint32_t tables = 0;
      while (document.table(start.story, path.with_last(path.last() + 1 + tables))) ++tables;
      for (uint32_t t = tables; t-- > 0;) {
        const doc::Path table_path = path.with_last(path.last() + 1 + t);
        const uint32_t rows = static_cast<uint32_t>(document.table(start.story, table_path)->rows.size());
        if (rows > 0) TRY(track_delete_rows_as(session, start.story, table_path, 0, rows - 1, revision));
      }
      if (tables > 0 && document.table(start.story, next)) {
        const doc::Paragraph* now = document.para(start.story, path);
        if (!now) continue;
        if (now->mark->del) {
          // Its break was deleted before: it reads as part of the
          // paragraph past the table, whose formatting it takes for the
          // answer, as below.
          if (path != start.path || start_whole) {
            if (auto taken = take_props(session, start.story, path, now->props, end_seen); !taken) {
              return std::unexpected(std::move(taken).error());
            }
          }
          continue;
        }
        const doc::ParaPropsRef own_props = now->props;
        auto para = document.para_mut(start.story, path);
        if (!para) return std::unexpected(CmdError::from(para.error()));
        (*para)->mark.make_mut().del = revision;
        restamp(**para);
        // Taken whole with the table, the paragraph shows, once
        // accepted, the one the range ends in, as below.
        if (path != start.path || start_whole) {
          if (auto taken = take_props(session, start.story, path, own_props, joined_props(path, own_props)); !taken) {
            return std::unexpected(std::move(taken).error());
          }
          TRY(keep_anchors_under_end_mark(path));
        }
        continue;
      }
    }

    // The mark between this paragraph and the next; the end paragraph's
    // mark lies outside the range, and a mark before a table or at the end
    // of a list has nothing to join.
    if (path == end.path || !has_next_para(document, start.story, path)) continue;
    const doc::Paragraph* now = document.para(start.story, path);
    if (!now) continue;
    if (now->mark->del) {
      // Already deleted with its break: it reads as part of the next one,
      // whose formatting it takes for the answer, as below.
      if (path != start.path || start_whole) {
        const doc::Paragraph* next = document.para(start.story, path.with_last(path.last() + 1));
        if (next) {
          if (auto taken = take_props(session, start.story, path, now->props, joined_props(path, next->props));
              !taken) {
            return std::unexpected(std::move(taken).error());
          }
        }
      }
      continue;
    }
    if (own_insertion(session, now->mark)) {
      // The range takes this paragraph from its start: the text left is
      // all marked deleted, so the paragraph goes whole and the one it
      // joins keeps its formatting, as deleting untracked leaves it. What
      // this one had is a tracked change of it, for rejecting.
      const bool whole = path != start.path || start_whole;
      const doc::ParaPropsRef own_props = now->props;
      const doc::Paragraph* next = document.para(start.story, path.with_last(path.last() + 1));
      const doc::ParaPropsRef next_props = next ? next->props : doc::ParaPropsRef();
      // Nor its break: with none of its text left to see, the paragraph
      // ends with the next one's, as deleting untracked ends it.
      const std::optional<doc::CharPropsRef> next_mark = next ? std::optional(next->mark) : std::nullopt;
      auto joined = join_next_para(document, start.story, path);
      if (!joined) return std::unexpected(std::move(joined).error());
      if (*joined && whole) {
        if (auto taken = take_props(session, start.story, path, own_props, joined_props(path, next_props)); !taken) {
          return std::unexpected(std::move(taken).error());
        }
        if (next_mark) {
          auto para = document.para_mut(start.story, path);
          if (!para) return std::unexpected(CmdError::from(para.error()));
          (*para)->mark = *next_mark;
          restamp(**para);
        }
      }
      continue;
    }
    const bool whole = path != start.path || start_whole;
    const doc::ParaPropsRef own_props = now->props;
    const doc::Paragraph* next = document.para(start.story, path.with_last(path.last() + 1));
    const doc::ParaPropsRef next_props = next ? next->props : own_props;
    auto para = document.para_mut(start.story, path);
    if (!para) return std::unexpected(CmdError::from(para.error()));
    (*para)->mark.make_mut().del = revision;
    restamp(**para);
    // Deleted from its start with its break, the paragraph goes whole once
    // accepted, and the one it joins keeps its formatting, as deleting
    // untracked leaves it: the paragraph takes that formatting now, as a
    // tracked change of its own that rejecting gives back. Later edits in
    // it then leave the answer as it is.
    if (whole) {
      if (auto taken = take_props(session, start.story, path, own_props, joined_props(path, next_props)); !taken) {
        return std::unexpected(std::move(taken).error());
      }
      TRY(keep_anchors_under_end_mark(path));
    }
  }
  // Taken from its start up to a later paragraph of its list, the
  // paragraph the reader sees at the start goes whole once accepted: what is left
  // shows the end paragraph's properties, as deleting untracked leaves it.
  // The first paragraph before the start that it is joined to is the one
  // left then, so it takes them.
  if (head != start.path && start_whole && start.path != end.path && in_list(start.path, end.path)) {
    if (auto taken = take_props(session, start.story, head, head_props, end_seen); !taken) {
      return std::unexpected(std::move(taken).error());
    }
  }
  if (seen_look && seen_empty(document, start.story, start.path)) {
    TRY(show_emptied(session, start.story, seen_last(document, start.story, start.path), *seen_look));
  } else if (seen_break && !seen_empty(document, start.story, start.path)) {
    const doc::Path holder = accepted_break_holder(document, start.story, head, seen_last(document, start.story, head));
    const doc::Paragraph* para = document.para(start.story, holder);
    if (para && para->mark->formatting() != *seen_break) TRY(take_mark(session, start.story, holder, *seen_break));
  }
  return start;
}

CmdResult<void> track_delete_rows(Session& session, doc::StoryRef story, const doc::Path& table_path, uint32_t first,
                                  uint32_t last) {
  return track_delete_rows_as(session, story, table_path, first, last,
                              new_revision(session, doc::RevisionKind::Delete));
}

CmdResult<void> track_delete_rows_as(Session& session, doc::StoryRef story, const doc::Path& table_path,
                                     uint32_t first, uint32_t last, uint32_t revision) {
  const auto own = [&](const doc::RowProps& props) {
    return props.ins && *props.ins < session.doc.revisions.size() &&
           session.doc.revisions[*props.ins].author == session.user_name;
  };
  const auto writable = [&]() -> CmdResult<doc::Table*> {
    auto t = session.doc.table_mut(story, table_path);
    if (!t) return std::unexpected(CmdError::from(t.error()));
    return *t;
  };
  for (uint32_t r = last + 1; r-- > first;) {
    const doc::Table* seen = session.doc.table(story, table_path);
    if (!seen) return std::unexpected(CmdError::from(doc::DocError::no_paragraph(table_path.to_string())));
    if (r >= seen->rows.size()) continue;
    const doc::Row& row = seen->rows[r];
    if (own(row.props)) {
      // The user's own new row goes as if it had never been.
      if (seen->rows.size() == 1) {
        auto gone = session.doc.remove_block(story, table_path);
        if (!gone) return std::unexpected(CmdError::from(gone.error()));
        return {};
      }
      doc::Table* t = TRY(writable());
      t->delete_row(r);
      table::repair_vmerge(*t);
      continue;
    }
    if (row.props.del) continue;
    // The cells' content goes with the row, marked deleted under the same
    // revision, so that the row reads as deleted wherever it is shown.
    // What a caller deleting text over the table marked already stays as
    // it is. Each deletion changes the document: the table is read again
    // for the next cell.
    const size_t cells = row.cells.size();
    for (uint32_t c = 0; c < cells; ++c) {
      const doc::Table* now = session.doc.table(story, table_path);
      if (!now || r >= now->rows.size() || c >= now->rows[r].cells.size()) break;
      const size_t blocks = now->rows[r].cells[c].blocks.size();
      if (blocks == 0) continue;
      doc::Path cell = table_path;
      cell.push(r);
      cell.push(c);
      doc::Path first_para = cell;
      first_para.push(0);
      const doc::Pos from = session.doc.clamp(doc::Pos{story, first_para, 0});
      doc::Path last_para = cell;
      last_para.push(static_cast<uint32_t>(blocks - 1));
      const doc::Pos to = session.doc.clamp(doc::Pos{story, last_para, UINT64_MAX});
      if (from < to) TRY(track_delete_as(session, from, to, revision));
    }
    doc::Table* t = TRY(writable());
    if (r < t->rows.size()) t->rows[r].props.del = revision;
  }
  // With every row deleted the table goes once accepted, and a paragraph
  // before it deleted whole (its text and its break) then joins the one
  // after it, past any other table deleted whole: it shows that one's
  // properties, as a tracked change of its own, as deleting both untracked
  // leaves only the one after.
  const doc::Block* now = session.doc.block(story, table_path);
  if (!now || !unseen_table(*now) || table_path.empty()) return {};
  const doc::Path before_path = seen_neighbour(session.doc, story, table_path, Toward::Before);
  const doc::Path after_path = seen_neighbour(session.doc, story, table_path, Toward::After);
  if (before_path.empty() || after_path.empty()) return {};
  const doc::Paragraph* before = session.doc.para(story, before_path);
  const doc::Paragraph* after = session.doc.para(story, after_path);
  if (!before || !after || !unseen_para(*before)) return {};
  return take_props(session, story, before_path, before->props, after->props);
}

CmdResult<bool> track_delete_mark(Session& session, doc::StoryRef story, const doc::Path& path) {
  const doc::Paragraph* here = session.doc.para(story, path);
  if (!here) return std::unexpected(CmdError::from(doc::DocError::no_paragraph(path.to_string())));
  if (here->mark->del) return true;
  if (own_insertion(session, here->mark)) return false;
  const doc::ParaPropsRef own_props = here->props;
  // Tables deleted whole after it go once accepted, however many: the
  // paragraph then joins the one after them.
  const doc::Path after = seen_neighbour(session.doc, story, path, Toward::After);
  const doc::Paragraph* next = after.empty() ? nullptr : session.doc.para(story, after);
  const doc::ParaPropsRef next_props = next ? next->props : own_props;
  // Read before the break goes: the paragraphs deleted whole that deleted
  // breaks join to this one, when it reads empty with them.
  const doc::Path first = seen_empty(session.doc, story, path) ? seen_first(session.doc, story, path) : path;
  const uint32_t revision = new_revision(session, doc::RevisionKind::Delete);
  auto para = session.doc.para_mut(story, path);
  if (!para) return std::unexpected(CmdError::from(para.error()));
  (*para)->mark.make_mut().del = revision;
  restamp(**para);
  // The paragraph goes whole once accepted, and so do those joined to it:
  // the next one keeps its own.
  if (!next) return true;
  TRY(take_props(session, story, path, own_props, next_props));
  if (!in_list(first, path)) return true;
  for (uint32_t i = first.last(); i < path.last(); ++i) {
    const doc::Path joined = path.with_last(i);
    const doc::Paragraph* before = session.doc.para(story, joined);
    if (before) TRY(take_props(session, story, joined, before->props, next_props));
  }
  return true;
}

CmdResult<doc::Pos> split_at_control_edges(Session& session, const doc::Pos& pos) {
  const auto within = [&](const std::optional<doc::ControlRange>& c) {
    return c && c->start.story == pos.story && c->start.path == pos.path && c->end.path == pos.path;
  };
  std::optional<doc::ControlRange> around = controls::control_around(session, pos);
  if (!within(around)) return pos;
  for (std::optional<doc::ControlRange> outer = controls::control_around(session, around->start); within(outer);
       outer = controls::control_around(session, around->start)) {
    if (outer->start == around->start && outer->end == around->end) break;
    around = std::move(outer);
  }
  const doc::Paragraph* para = session.doc.para(pos.story, pos.path);
  if (!para) return pos;
  const std::optional<uint32_t> revision =
      tracking(session) ? std::optional<uint32_t>(new_revision(session, doc::RevisionKind::Insert)) : std::nullopt;
  const auto split_at = [&](uint64_t off) -> CmdResult<doc::Pos> {
    auto split = session.doc.split_paragraph(doc::Pos{pos.story, pos.path, off});
    if (!split) return std::unexpected(CmdError::from(split.error()));
    const doc::Pos next = std::move(*split);
    if (revision) TRY(track_table_break(session.doc, pos.story, pos.path, next.path, *revision));
    return next;
  };
  const uint64_t after_end = around->end.off + doc::OBJECT_ANCHOR.size();
  if (after_end < para->text.size()) TRY(split_at(after_end));
  if (around->start.off == 0) return pos;
  const doc::Pos second = TRY(split_at(around->start.off));
  return doc::Pos{pos.story, second.path, pos.off - around->start.off};
}

CmdResult<doc::Pos> split_para_as(Session& session, const doc::Pos& pos, bool typed) {
  doc::Document& document = session.doc;
  const doc::Paragraph* para = document.para(pos.story, pos.path);
  if (!para) return std::unexpected(CmdError::failed("no paragraph at caret"));

  // Enter in an empty list item steps out a level, or out of the list.
  // Under tracking the item is the paragraph the reader sees: those
  // joined by deleted breaks, the first one's properties showing; it is
  // empty when all their text is deleted. Tables deleted whole between
  // them are not there for the reader.
  doc::Path item_path = pos.path;
  bool empty = para->text.empty();
  if (tracking(session)) {
    item_path = seen_first(document, pos.story, pos.path);
    empty = seen_empty(document, pos.story, pos.path);
  }
  const doc::Paragraph* seen_item = document.para(pos.story, item_path);
  const std::optional<doc::NumRef>& numbering = seen_item->props->numbering;
  if (typed && empty && numbering && numbering->num != 0) {
    auto item = document.para_mut(pos.story, item_path);
    if (!item) return std::unexpected(CmdError::from(item.error()));
    doc::Paragraph& p = **item;
    if (p.props->numbering->level > 0) {
      p.props.make_mut().numbering->level -= 1;
    } else {
      leave_list(p);
    }
    restamp(p);
    return pos;
  }

  // Both halves of a paragraph the reader sees empty end with the break
  // the deletion of its text left it, as Enter in an empty one gives.
  TRY(settle_emptied_mark(session, pos.story, pos.path));
  para = document.para(pos.story, pos.path);
  // At the end as the reader sees it: under tracking only deleted text
  // may follow, here and in the paragraphs joined on by deleted breaks.
  const bool at_end = tracking(session) ? seen_end(document, pos) : pos.off >= para->text.size();
  // Under tracking the paragraph may read as one with its neighbours
  // (deleted breaks between them): what comes after the new break is that
  // paragraph's rest, with its properties.
  const doc::ParaPropsRef seen = tracking(session) ? seen_props(document, pos.story, pos.path) : para->props;
  // The style whose next style a break at the end gives is the one the
  // reader sees, not that of a paragraph joined to it by deleted breaks.
  const OptString style = seen->style;
  const doc::Pos at = TRY(split_at_control_edges(session, pos));
  const doc::CharPropsRef own_mark = document.para(at.story, at.path)->mark;
  auto split = document.split_paragraph(at);
  if (!split) return std::unexpected(CmdError::from(split.error()));
  const doc::Pos next = std::move(*split);

  std::optional<std::string> next_style;
  if (at_end && style) {
    const doc::Style* own = document.styles->get(*style);
    if (own && own->next && *own->next != *style) next_style = own->next;
  }
  if (next_style) {
    auto created = document.para_mut(next.story, next.path);
    if (!created) return std::unexpected(CmdError::from(created.error()));
    // Under tracking the new paragraph follows the one the reader sees,
    // whose properties are those of the first paragraph joined into it.
    if (tracking(session) && *seen != *(*created)->props) {
      doc::ParaProps props = *seen;
      props.fmt_change.reset();
      props.num_change.reset();
      (*created)->props = doc::ParaPropsRef(std::move(props));
    }
    (*created)->props.make_mut().style = next_style;
    (*created)->props.make_mut().numbering.reset();
    (*created)->mark = doc::CharProps{};
    restamp(**created);
  }

  if (tracking(session) && !next_style && *seen != *document.para(next.story, next.path)->props) {
    auto created = document.para_mut(next.story, next.path);
    if (!created) return std::unexpected(CmdError::from(created.error()));
    doc::ParaProps props = *seen;
    props.fmt_change.reset();
    props.num_change.reset();
    (*created)->props = doc::ParaPropsRef(std::move(props));
  }
  if (tracking(session)) {
    const uint32_t r = new_revision(session, doc::RevisionKind::Insert);
    // The new separator ends the first paragraph and is an insertion; the
    // one that stood there before now ends the second and keeps its marks.
    auto first = document.para_mut(at.story, at.path);
    if (!first) return std::unexpected(CmdError::from(first.error()));
    // The new separator is no deletion, whatever the old one was marked.
    (*first)->mark.make_mut().ins = r;
    (*first)->mark.make_mut().del.reset();
    restamp(**first);
    auto second = document.para_mut(next.story, next.path);
    if (!second) return std::unexpected(CmdError::from(second.error()));
    doc::CharProps& mark = (*second)->mark.make_mut();
    mark.ins = own_mark->ins;
    mark.del = own_mark->del;
    // It ends the second half with the formatting there, as Enter gives
    // it untracked: a change of that break's formatting, recorded so that
    // rejecting gives it back the formatting it had.
    // Compared before `old` is moved into the call: the order in which
    // arguments are made is the compiler's.
    doc::CharProps old = own_mark->formatting();
    const bool changed = mark.formatting() != old;
    mark.fmt_change = change_record(session, own_mark->fmt_change, changed, std::move(old));
    restamp(**second);
    // Where deleted breaks join the second half on to later paragraphs,
    // the break it ends with once accepted is one of theirs (that of the
    // first holding text a reader sees, else the last one's): they all
    // take that formatting, so that whichever is left ends it as Enter
    // does untracked.
    const doc::CharProps look = mark.formatting();
    const doc::Path last = seen_last(document, next.story, next.path);
    if (last != next.path && in_list(last, next.path)) {
      for (uint32_t i = next.path.last() + 1; i <= last.last(); ++i) {
        if (document.para(next.story, next.path.with_last(i))) {
          TRY(take_mark(session, next.story, next.path.with_last(i), look));
        }
      }
    }
  }
  return next;
}

CmdResult<doc::Pos> split_para(Session& session, const doc::Pos& pos) { return split_para_as(session, pos, true); }

bool has_next_para(const doc::Document& document, doc::StoryRef story, const doc::Path& path) {
  if (path.empty()) return false;
  const doc::Block* block = document.block(story, path.with_last(path.last() + 1));
  return block && block->is_para();
}

namespace {

constexpr uint32_t MAX_TABLE_DEPTH = 64;

void mark_table_inserted(doc::Table& table, uint32_t revision, uint32_t depth) {
  if (depth > MAX_TABLE_DEPTH) return;
  for (doc::Row& row : table.rows) {
    row.props.ins = revision;
    row.props.del.reset();
    for (doc::Cell& cell : row.cells) {
      for (size_t i = 0; i < cell.blocks.size(); ++i) {
        doc::Block& block = cell.blocks[i].make_mut();
        if (doc::Table* inner = block.table()) {
          mark_table_inserted(*inner, revision, depth + 1);
        } else if (doc::Paragraph* para = block.para()) {
          for (doc::Run& run : para->runs) {
            doc::CharProps& props = run.props.make_mut();
            props.ins = revision;
            props.del.reset();
          }
          para->mark.make_mut().ins.reset();
          para->mark.make_mut().del.reset();
          restamp(*para);
        }
      }
    }
  }
}

}  // namespace

std::optional<uint32_t> track_new_table(Session& session, doc::Table& table) {
  if (!session.doc.settings.track_changes) return std::nullopt;
  const uint32_t revision = new_revision(session, doc::RevisionKind::Insert);
  mark_table_inserted(table, revision, 0);
  return revision;
}

CmdResult<void> track_table_break(doc::Document& document, doc::StoryRef story, const doc::Path& head,
                                  const doc::Path& tail, uint32_t revision) {
  auto first = document.para_mut(story, head);
  if (!first) return std::unexpected(CmdError::from(first.error()));
  const std::optional<uint32_t> ins = (*first)->mark->ins;
  const std::optional<uint32_t> del = (*first)->mark->del;
  (*first)->mark.make_mut().ins = revision;
  (*first)->mark.make_mut().del.reset();
  restamp(**first);
  auto second = document.para_mut(story, tail);
  if (!second) return std::unexpected(CmdError::from(second.error()));
  (*second)->mark.make_mut().ins = ins;
  (*second)->mark.make_mut().del = del;
  restamp(**second);
  return {};
}

CmdResult<bool> join_next_para(doc::Document& document, doc::StoryRef story, const doc::Path& path) {
  if (!has_next_para(document, story, path)) return false;
  const doc::Path next_path = path.with_last(path.last() + 1);
  const doc::Paragraph* next = document.para(story, next_path);
  const doc::Paragraph* self = document.para(story, path);
  if (!next || !self) return false;
  const std::optional<uint32_t> ins = next->mark->ins;
  const std::optional<uint32_t> del = next->mark->del;
  const doc::Pos from{story, path, self->text.size()};
  const doc::Pos to{story, next_path, 0};
  if (auto deleted = document.delete_range(from, to); !deleted) return std::unexpected(CmdError::from(deleted.error()));
  auto joined = document.para_mut(story, path);
  if (!joined) return std::unexpected(CmdError::from(joined.error()));
  (*joined)->mark.make_mut().ins = ins;
  (*joined)->mark.make_mut().del = del;
  restamp(**joined);
  return true;
}

void leave_list(doc::Paragraph& para) {
  if (para.props->style && *para.props->style == "ListParagraph") {
    para.props.make_mut().style.reset();
    para.props.make_mut().numbering.reset();
  } else {
    para.props.make_mut().numbering = doc::NumRef{0, 0};
  }
  para.props.make_mut().indent_left.reset();
  para.props.make_mut().indent_first.reset();
  para.props.make_mut().indent_left_chars.reset();
  para.props.make_mut().indent_first_chars.reset();
  restamp(para);
}

}  // namespace brivel::engine::cmd
