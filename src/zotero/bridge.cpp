/*
 * Carries out citation edits on a session's document: inserting fields, moving them between the
 * text and notes, replacing their results and turning placeholder links into fields. An edit
 * passes its checks first, then calls begin_edit, which makes one undo step for a run of edits,
 * and then changes the document through remove_range and put_fragment, which record revisions when
 * tracking is on. Fields are found through a cached list whose entries pair by position with the
 * ids handed out, so edits must either raise the session's change count or patch the list. finish
 * can still roll the whole run back.
 */
#include "zotero/bridge.h"

#include "doc/control/content_control.h"
#include "doc/edit/fragment.h"
#include "doc/style/style_sheet.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/controls/controls.h"
#include "engine/cmd/paste/paste.h"
#include "engine/cmd/text_edit.h"
#include "engine/cmd/protect/protect.h"
#include "engine/session.h"
#include "zotero/rich.h"

#include "base/ascii.h"
#include "base/log.h"
#include "unicode/unicode.h"

#include <fmt/core.h>

#include <algorithm>

namespace brivel::zotero::bridge {

using engine::Selection;
using engine::Session;

namespace {

constexpr std::string_view NOT_HERE = "a citation can't go here (only in the text, a footnote or an endnote)";
constexpr std::string_view CONTENTS_LOCKED = "The contents of this content control can't be edited.";
constexpr std::string_view BIB_STYLE = "Bibliography";

std::string doc_error(const doc::DocError& e) { return e.to_string(); }

// With change tracking on (as "trackedChanges" protection has it) the
// bridge's insertions and deletions are recorded under the session's
// author, as typing's are.
bool tracking(const Session& session) { return session.doc.settings.track_changes; }

// New content's properties as typing sets them: an insertion mark when
// tracking, never a deletion mark or an earlier formatting state picked
// up from the neighbouring text.
void as_new(Session& session, doc::CharProps& props) {
  props.del.reset();
  props.fmt_change.reset();
  if (tracking(session)) {
    // Each call takes a new revision, so callers that insert several pieces with the same props
    // call this once and reuse them.
    props.ins = engine::cmd::new_revision(session, doc::RevisionKind::Insert);
  } else {
    props.ins.reset();
  }
}

// The body has no entry in the parts map, so it is ruled out first; an id with no part gives
// false.
bool is_part_of_kind(const doc::Document& d, const doc::StoryRef& story, doc::PartKind kind) {
  if (story.is_body()) return false;
  auto it = d.parts.find(story.id);
  return it != d.parts.end() && it->second.kind == kind;
}

}  // namespace

// The returned position is where the caller goes on. With tracking on, the range is handed to
// track_delete instead of being cut out, so callers can't assume that offsets after it have moved
// back by its length.
Expected<doc::Pos> remove_range(Session& session, const doc::Pos& start, const doc::Pos& end) {
  if (tracking(session)) {
    auto marked = engine::cmd::track_delete(session, start, end);
    if (!marked) return std::unexpected(marked.error().to_string());
    return *marked;
  }
  auto removed = session.doc.delete_range(start, end);
  if (!removed) return std::unexpected(doc_error(removed.error()));
  return *removed;
}

// The fragment is taken by value because its runs are marked before it goes in. Runs and paragraph
// marks share one revision number, so the insertion counts as a single change. The result is the
// position just after the inserted content.
Expected<doc::Pos> put_fragment(Session& session, const doc::Pos& at, doc::Fragment fragment) {
  const bool tracked = tracking(session);
  uint32_t revision = 0;
  if (tracked) {
    revision = engine::cmd::new_revision(session, doc::RevisionKind::Insert);
    engine::cmd::paste::mark_inserted(fragment, revision);
  }
  auto end = session.doc.insert_fragment(at, fragment);
  if (!end) return std::unexpected(doc_error(end.error()));
  // The paragraph marks the fragment brought in are insertions too.
  if (tracked) engine::cmd::paste::mark_inserted_breaks(session.doc, at, *end, revision);
  return *end;
}

// Works on its own copy of the fragment, so cutting the runs marked deleted leaves the caller's
// content as it was.
std::string visible_text(doc::Fragment fragment) {
  for (doc::Block& block : fragment.blocks) {
    engine::cmd::paste::each_para(block, 0, [](doc::Paragraph& para) {
      const std::vector<doc::RunRange> runs = para.run_ranges();
      // Runs are cut from last to first, so the offsets collected beforehand stay right for those
      // still to come.
      for (size_t k = runs.size(); k-- > 0;) {
        if (runs[k].props->del) (void)para.delete_range(runs[k].range.start, runs[k].range.end);
      }
    });
  }
  return fragment.plain_text();
}

// Only the control that control_around reports for the position matters, and only the two locks
// that cover contents refuse. A position outside a control, or in one with another kind of lock,
// passes.
Expected<void> check_insert(Session& session, const doc::Pos& pos) {
  std::optional<doc::ControlRange> around = engine::cmd::controls::control_around(session, pos);
  if (!around) return {};
  const doc::ControlLock lock = around->control.lock;
  if (lock != doc::ControlLock::ContentLocked && lock != doc::ControlLock::SdtContentLocked) return {};
  return std::unexpected(engine::cmd::controls::locked(session, std::string(CONTENTS_LOCKED)).to_string());
}

namespace {

// The character properties a new field takes at `pos`: the run before the
// caret (the first run at 0, the mark when there is none), without a
// character style for note reference marks and the like.
doc::CharProps field_props(const doc::Document& d, const doc::Pos& pos) {
  const doc::Paragraph* p = d.para_at(pos);
  if (!p) return doc::CharProps();
  doc::CharProps props = p->props_at(pos.off);
  // A style id such as "FootnoteReference" would otherwise carry its look from a note mark into
  // the citation beside it.
  if (props.style && std::string_view(*props.style).ends_with("Reference")) props.style.reset();
  return props;
}

// The selection is set before end_edit because end_edit clamps it to the document as it now is; a
// kept selection may point past text that has gone.
void finish_change(Session& session, const Selection& selection) {
  session.sel = selection;
  end_edit(session);
}

// Whether another field of the list lies inside the result of `f`.
bool nested_in(const std::optional<std::vector<ZField>>& list, const ZField& f) {
  // Without a list nothing can be ruled out, so the answer is yes, which makes set_text leave the
  // list to be made afresh.
  if (!list) return true;
  for (const ZField& g : *list) {
    // The field's own start is skipped, so that a field is not taken as nested in itself.
    if (g.start != f.start && f.contains(g.start)) return true;
  }
  return false;
}

// Whether a paragraph holds nothing but white space and marker objects.
bool empty_note_para(const doc::Paragraph& p) {
  for (size_t pos = 0; pos < p.text.size();) {
    const unicode::Decoded d = unicode::decode_utf8(p.text, pos);
    // An object's anchor character in the text is passed over here; whether the object counts as
    // content is decided by its kind in the loop below.
    const bool anchor = std::string_view(p.text).substr(pos, doc::OBJECT_ANCHOR.size()) == doc::OBJECT_ANCHOR;
    pos += d.len;
    if (!anchor && !unicode::is_white_space(d.cp)) return false;
  }
  for (const doc::InlineObject& o : p.objects) {
    // These kinds only mark a place or a range. An object of a different kind is content, and the
    // note that holds it must stay.
    const bool marker =
        std::visit([]<typename K>(const K&) {
          using namespace doc::obj;
          return std::is_same_v<K, FieldStart> || std::is_same_v<K, FieldEnd> || std::is_same_v<K, ControlStart> ||
                 std::is_same_v<K, ControlEnd> || std::is_same_v<K, NoteRef> || std::is_same_v<K, BookmarkStart> ||
                 std::is_same_v<K, BookmarkEnd> || std::is_same_v<K, CommentStart> ||
                 std::is_same_v<K, CommentEnd> || std::is_same_v<K, PermStart> || std::is_same_v<K, PermEnd>;
        }, o.value);
    if (!marker) return false;
  }
  return true;
}

}  // namespace

// ------------------------------------------------------------ helpers

int64_t Headless::alert(std::string_view message, int64_t, int64_t buttons) {
  if (log::enabled()) log::write(log::Level::Info, "brivel_zotero::bridge", fmt::format("Zotero: {}", message));
  notes.emplace_back(message);
  // There is no one to ask, so the answer depends on the button set alone: 2 when buttons is 3,
  // otherwise 1. The message is kept in notes for the caller to read.
  return buttons == 3 ? 2 : 1;
}

// The document is made non-empty before the selection is clamped, so that there is a place to
// clamp to. Raising the change count also makes the cached field list stale, since the count is
// part of its key.
void end_edit(Session& session) {
  session.doc.ensure_nonempty();
  session.changes += 1;
  session.dirty = true;
  session.clamp_selection();
}

// An empty selection just becomes a caret, with no control check. Otherwise the controls are asked
// before the text is touched, so a refusal leaves the selection as it was. This doesn't call
// end_edit; the caller does so when its whole change is done.
Expected<doc::Pos> delete_selection(Session& session) {
  const auto [start, end] = session.sel.ordered();
  if (start == end) {
    session.sel = Selection::caret(start);
    return start;
  }
  if (auto allowed = engine::cmd::controls::check_delete(session, start, end); !allowed) {
    return std::unexpected(allowed.error().to_string());
  }
  auto caret = remove_range(session, start, end);
  if (!caret) return std::unexpected(caret.error());
  session.sel = Selection::caret(*caret);
  return *caret;
}

// Only the body is searched, and the first reference with the part's id wins. The position is that
// of the anchor itself, so a caller that wants to go on after the mark adds ANCHOR_BYTES.
std::optional<doc::Pos> note_ref_pos(const Session& session, uint32_t part) {
  const doc::Document& d = session.doc;
  for (const doc::Path& path : d.para_paths(doc::StoryRef::body())) {
    const doc::Paragraph* p = d.para(doc::StoryRef::body(), path);
    if (!p || p->objects.empty()) continue;
    for (uint64_t off : p->object_offsets()) {
      auto found = p->object_at(off);
      if (!found) continue;
      const auto* ref = std::get_if<doc::obj::NoteRef>(&found->first->value);
      if (ref && ref->id == part) return doc::Pos{doc::StoryRef::body(), path, off};
    }
  }
  return std::nullopt;
}

std::optional<doc::Pos> remove_empty_note(Session& session, const doc::StoryRef& story) {
  if (story.is_body()) return std::nullopt;
  auto it = session.doc.parts.find(story.id);
  if (it == session.doc.parts.end()) return std::nullopt;
  for (const Arc<doc::Block>& block : it->second.blocks) {
    const auto* p = std::get_if<doc::Paragraph>(&block->value);
    if (p && !empty_note_para(*p)) return std::nullopt;
  }
  const std::optional<doc::Pos> ref = note_ref_pos(session, story.id);
  if (!ref) return std::nullopt;
  doc::Pos after = *ref;
  after.off += ANCHOR_BYTES;
  // The reference goes first and the part only once that has worked, so a failed deletion doesn't
  // leave a mark that points to no note.
  if (!session.doc.delete_range(*ref, after)) return std::nullopt;
  session.doc.parts.erase(story.id);
  // The selection may have been inside the note just erased, so it moves to where the reference
  // stood.
  session.sel = Selection::caret(*ref);
  return *ref;
}

void ensure_bib_style(Session& session) {
  // A style already in the document is left alone, whatever its formatting.
  if (session.doc.styles->get(BIB_STYLE)) return;
  doc::Style style;
  style.id = std::string(BIB_STYLE);
  style.name = std::string(BIB_STYLE);
  style.kind = doc::StyleKind::Paragraph;
  style.based_on = "Normal";
  // Naming itself as the next style lets a paragraph typed after an entry keep the bibliography
  // style.
  style.next = std::string(BIB_STYLE);
  session.doc.styles.make_mut().upsert(std::move(style));
}

// ------------------------------------------------------------ the bridge

const std::vector<ZField>& Bridge::fields(const Session& session) {
  // Listing walks the whole document; a refresh asks for every field in
  // turn, so the list is kept while nothing else changed the document.
  const ListKey key = key_of(session);
  if (!m_list || m_list_key != key) {
    m_list = fields::list(session.doc);
    m_list_key = key;
  }
  const std::vector<ZField>& list = *m_list;
  // Ids pair with fields by position. While the count matches they are kept; when it differs the
  // pairing is lost and all are replaced. Since next_id only goes up, an old id then matches
  // nothing, and field reports it as missing.
  if (list.size() != ids.size()) {
    ids.clear();
    ids.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) ids.push_back(++next_id);
  }
  return list;
}

void Bridge::patch_list(const Session& session, size_t index, int64_t delta, const std::string* code) {
  // Returning early also leaves the old key in place, so the next call of fields walks the
  // document again.
  if (!m_list || index >= m_list->size()) return;
  std::vector<ZField>& list = *m_list;
  // A copy is needed because the loop below moves this field's own end, while the later
  // comparisons must still use the old one.
  const ZField edited = list[index];
  if (code) list[index].code = *code;
  if (delta != 0) {
    // With an old end at 40 and a delta of 5, the field's own end becomes 45 and a field starting
    // at 50 in the same paragraph starts at 55. Positions before 40, or in another paragraph or
    // story, stay put.
    const auto shift = [&](doc::Pos& p) {
      if (p.story == edited.end.story && p.path == edited.end.path && p.off >= edited.end.off) {
        p.off = static_cast<uint64_t>(static_cast<int64_t>(p.off) + delta);
      }
    };
    for (size_t i = 0; i < list.size(); ++i) {
      if (i != index) shift(list[i].start);
      shift(list[i].end);
    }
  }
  // The list is declared current for the session as it is now, so the change count must already
  // have been raised.
  m_list_key = key_of(session);
}

Bridge::ListKey Bridge::key_of(const Session& session) {
  // Another document object, or a move of either counter, makes the cached list stale.
  return ListKey{&session.doc, session.changes, session.generation};
}

// Calling fields first brings ids and list to the same length, so one index serves both. The field
// is returned as a copy, which stays usable while the cache changes.
Expected<std::pair<size_t, ZField>> Bridge::field(const Session& session, uint64_t id) {
  const std::vector<ZField>& list = fields(session);
  for (size_t i = 0; i < ids.size(); ++i) {
    if (ids[i] == id) return std::pair<size_t, ZField>(i, list[i]);
  }
  return std::unexpected(fmt::format("no field with id {}", id));
}

Expected<void> Bridge::begin_edit(Session& session) {
  // Later edits of the same run join the step already open, so the snapshot and checkpoint are
  // made only once.
  if (in_edit) return {};
  auto checked = engine::cmd::protect::check_before(session, "zotero", json::Value::object());
  if (!checked) return std::unexpected(checked.error().to_string());
  // The snapshot is taken before change tracking may be switched on below, so restoring it puts
  // that setting back too.
  if (*checked) m_guarded_before = session.doc;
  session.checkpoint(UNDO_LABEL);
  // As for a command: under this protection every change is tracked, and
  // the switch goes on after the undo step so that undoing puts it back.
  const std::optional<std::string>& mode = session.doc.settings.protection;
  if (mode && *mode == "trackedChanges") session.doc.settings.track_changes = true;
  in_edit = true;
  return {};
}

Expected<void> Bridge::finish(Session& session) {
  // The snapshot is moved out whatever the outcome, so it can't be compared with a later run of
  // edits.
  std::optional<doc::Document> before = std::exchange(m_guarded_before, std::nullopt);
  if (!before || engine::cmd::protect::outside_unchanged(*before, session, session.user_name)) return {};
  session.doc = std::move(*before);
  in_edit = false;
  // The label is checked so that only the bridge's own step is dropped, not an earlier step of the
  // user's.
  if (!session.undo_stack.empty() && session.undo_stack.back()->label == UNDO_LABEL) session.undo_stack.pop_back();
  if (saved_selection) session.sel = *saved_selection;
  // The count goes up even though the old content is back, because the list cached during the edit
  // no longer fits.
  session.changes += 1;
  session.clamp_selection();
  return std::unexpected(std::string(OUTSIDE_REGIONS));
}

Expected<std::pair<uint64_t, ZField>> Bridge::adopt(const Session& session, const doc::Pos& start) {
  std::vector<ZField> list = fields::list(session.doc);
  size_t index = list.size();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].start == start) {
      index = i;
      break;
    }
  }
  if (index == list.size()) return std::unexpected(std::string("the new field was not found"));
  const uint64_t id = ++next_id;
  // One field more than there are ids means only the new one is unknown, so the others keep
  // theirs: ids 4 and 7 with a new field at index 1 and id 8 become 4, 8, 7. This relies on
  // insert_field having called fields before the change.
  if (list.size() == ids.size() + 1) {
    ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(index), id);
  } else {
    ids.clear();
    for (size_t i = 0; i < list.size(); ++i) ids.push_back(++next_id);
    ids[index] = id;
  }
  return std::pair<uint64_t, ZField>(id, std::move(list[index]));
}

Expected<std::pair<uint64_t, ZField>> Bridge::insert_field(Session& session, int64_t note_type,
                                                           const doc::Fragment* result) {
  const auto [start, end] = session.sel.ordered();
  if (!fields::can_insert_at(session.doc, start)) return std::unexpected(std::string(NOT_HERE));
  // Controls are asked before anything changes.
  if (start != end) {
    if (auto allowed = engine::cmd::controls::check_delete(session, start, end); !allowed) {
      return std::unexpected(allowed.error().to_string());
    }
  }
  if (auto allowed = check_insert(session, start); !allowed) return std::unexpected(allowed.error());
  (void)fields(session);
  if (auto begun = begin_edit(session); !begun) return std::unexpected(begun.error());

  // The note command leaves its own selection behind, and the steps after it work from
  // session.sel. A field asked for inside a note stays in that note, since the focus is then not
  // in the body.
  if ((note_type == 1 || note_type == 2) && session.sel.focus.story.is_body()) {
    session.join_next = true;
    auto made = session.run(note_type == 1 ? "references.footnote" : "references.endnote", json::Value::object());
    if (!made) return std::unexpected(made.error().to_string());
  }
  auto caret = delete_selection(session);
  if (!caret) return std::unexpected(caret.error());
  const doc::Pos at = *caret;
  // Read only now, after the deletion and any new note, so the properties come from the place
  // where the field really goes.
  doc::CharProps props = field_props(session.doc, at);
  as_new(session, props);

  // Each insertion returns where the next one starts, while `at` stays at the start anchor, by
  // which adopt finds the field.
  auto pos = session.doc.insert_object(at, doc::obj::FieldStart{std::string(CODE_PREFIX), false}, props);
  if (!pos) return std::unexpected(doc_error(pos.error()));
  if (result) {
    auto put = put_fragment(session, *pos, *result);
    if (!put) return std::unexpected(put.error());
    pos = *put;
  } else {
    pos = session.doc.insert_text(*pos, NEW_RESULT, props);
    if (!pos) return std::unexpected(doc_error(pos.error()));
  }
  pos = session.doc.insert_object(*pos, doc::obj::FieldEnd{}, props);
  if (!pos) return std::unexpected(doc_error(pos.error()));
  finish_change(session, Selection::caret(*pos));
  return adopt(session, at);
}

Expected<void> Bridge::convert_field(Session& session, uint64_t id, int64_t note_type) {
  auto found = field(session, id);
  if (!found) return std::unexpected(found.error());
  const ZField f = std::move(found->second);
  const doc::StoryRef story = f.start.story;
  const bool to_footnote = note_type == 1;
  const bool to_endnote = note_type == 2;
  // A field already in the wanted place, or in a part that is neither footnote nor endnote,
  // returns before begin_edit, so no undo step is made for nothing.
  if (story.is_body()) {
    if (!to_footnote && !to_endnote) return {};
  } else {
    const bool in_footnote = is_part_of_kind(session.doc, story, doc::PartKind::Footnote);
    const bool in_endnote = is_part_of_kind(session.doc, story, doc::PartKind::Endnote);
    if (!in_footnote && !in_endnote) return {};
    if ((in_footnote && to_footnote) || (in_endnote && to_endnote)) return {};
  }
  if (auto begun = begin_edit(session); !begun) return std::unexpected(begun.error());
  const Selection kept = session.sel;

  // Copied from the start anchor to past the end anchor, and before the removal, so the field
  // moves whole with its code.
  const doc::Fragment copy = session.doc.copy_range(f.start, f.after());
  auto deleted = remove_range(session, f.start, f.after());
  if (!deleted) return std::unexpected(deleted.error());

  // From a note, the point moves to the body: where the reference stood if the note is now empty
  // and gone, else just after the reference. A footnote turned into an endnote thus passes through
  // the body.
  doc::Pos point = *deleted;
  if (!story.is_body()) {
    if (std::optional<doc::Pos> removed = remove_empty_note(session, story)) {
      point = *removed;
    } else if (std::optional<doc::Pos> ref = note_ref_pos(session, story.id)) {
      point = *ref;
      point.off += ANCHOR_BYTES;
    } else {
      finish_change(session, kept);
      return std::unexpected(std::string("the note's reference mark was not found"));
    }
  }

  if (!to_footnote && !to_endnote) {
    auto put = put_fragment(session, point, copy);
    finish_change(session, kept);
    if (!put) return std::unexpected(put.error());
    return {};
  }
  session.sel = Selection::caret(point);
  session.join_next = true;
  auto made = session.run(to_footnote ? "references.footnote" : "references.endnote", json::Value::object());
  if (!made) {
    (void)put_fragment(session, point, copy);
    finish_change(session, kept);
    return std::unexpected(made.error().to_string());
  }
  // The focus is where the note command left it, not `point`, which lies in the text that holds
  // the reference.
  auto put = put_fragment(session, session.sel.focus, copy);
  finish_change(session, kept);
  if (!put) return std::unexpected(put.error());
  return {};
}

namespace {

// Where a placeholder's runs lie: the paragraph and the byte range.
struct Found {
  doc::Pos start;
  doc::Pos end;
};

bool placeholder_link(const doc::CharProps& props, std::string_view target) {
  if (!props.link) return false;
  std::string_view link = *props.link;
  // The character after the target must be '&', so a target ending in 1 matches that link alone or
  // with parameters added, but not one ending in 12.
  return link == target || (link.size() > target.size() && link.starts_with(target) && link[target.size()] == '&');
}

std::optional<Found> find_in(const doc::Document& d, doc::StoryRef story, std::string_view target) {
  for (const doc::Path& path : d.para_paths(story)) {
    const doc::Paragraph* p = d.para(story, path);
    if (!p) continue;
    const std::vector<doc::RunRange> runs = p->run_ranges();
    // Text already marked deleted is no longer a placeholder.
    const auto live = [&](size_t k) { return !runs[k].props->del && placeholder_link(*runs[k].props, target); };
    // Formatting can split one placeholder into several runs, so neighbours with the same target
    // are joined: if runs 2 to 4 match, the range goes from the start of 2 to the end of 4.
    for (size_t i = 0; i < runs.size(); ++i) {
      if (!live(i)) continue;
      size_t last = i;
      while (last + 1 < runs.size() && live(last + 1)) ++last;
      return Found{doc::Pos{story, path, runs[i].range.start}, doc::Pos{story, path, runs[last].range.end}};
    }
  }
  return std::nullopt;
}

// The first placeholder in reading order: the body, then the notes by
// part id. Nowhere else can a field go, so a placeholder in a header,
// comment or text box stays where it is.
std::optional<Found> find_placeholder(const doc::Document& d, std::string_view target) {
  if (auto found = find_in(d, doc::StoryRef::body(), target)) return found;
  for (const auto& [id, part] : d.parts) {
    if (part.kind != doc::PartKind::Footnote && part.kind != doc::PartKind::Endnote) continue;
    if (auto found = find_in(d, doc::StoryRef::part(id), target)) return found;
  }
  return std::nullopt;
}

}  // namespace

wire::Reply Bridge::convert_placeholders(Session& session, const json::Array& placeholder_ids, int64_t note_type) {
  std::vector<uint64_t> made;
  for (const json::Value& id : placeholder_ids) {
    const std::string text = id.is_string() ? id.string_value() : id.to_compact();
    const std::string target = fmt::format("{}{}", PLACEHOLDER_LINK, text);
    // Searched again for each id, because converting the previous one may have moved the text.
    std::optional<Found> found = find_placeholder(session.doc, target);
    if (!found) return std::unexpected(fmt::format("placeholder {} was not found", text));
    if (auto allowed = engine::cmd::controls::check_delete(session, found->start, found->end); !allowed) {
      return std::unexpected(allowed.error().to_string());
    }
    if (auto begun = begin_edit(session); !begun) return std::unexpected(begun.error());

    doc::Fragment copy = session.doc.copy_range(found->start, found->end);
    // The copy becomes the field's result. If it kept the link, a later search would take it for a
    // placeholder again.
    for (doc::Block& block : copy.blocks) {
      auto* p = std::get_if<doc::Paragraph>(&block.value);
      if (!p) continue;
      (void)p->format(0, p->text.size(), [](doc::CharProps& c) { c.link.reset(); });
    }
    auto caret = remove_range(session, found->start, found->end);
    if (!caret) return std::unexpected(caret.error());
    // insert_field works at the session's selection, so the caret must stand where the placeholder
    // was.
    session.sel = Selection::caret(*caret);
    auto inserted = insert_field(session, note_type, &copy);
    if (!inserted) return std::unexpected(inserted.error());
    made.push_back(inserted->first);
  }

  // Codes and note numbers are read only after the last insertion, since a note added earlier in
  // the text can change the numbers of those after it.
  const std::vector<ZField> list = fields(session);
  json::Value out_ids = json::Value::array();
  json::Value codes = json::Value::array();
  json::Value notes = json::Value::array();
  for (uint64_t id : made) {
    std::string code;
    uint32_t note = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
      if (ids[i] == id) {
        code = list[i].code;
        note = list[i].note_index;
        break;
      }
    }
    out_ids.push(json::Value(id));
    codes.push(json::Value(std::move(code)));
    notes.push(json::Value(note));
  }
  // The three arrays run in parallel, in the order in which the placeholders were given.
  return json::Value::array({std::move(out_ids), std::move(codes), std::move(notes)});
}

Expected<void> Bridge::set_text(Session& session, uint64_t id, std::string_view text, bool rich) {
  auto found = field(session, id);
  if (!found) return std::unexpected(found.error());
  const ZField f = std::move(found->second);

  const doc::Paragraph* p = session.doc.para_at(f.start);
  doc::CharProps base;
  // The run that holds the start anchor's first byte.
  if (p) base = p->props_at(f.start.off + 1);
  // The text is parsed before begin_edit, so input that can't be built fails without an undo step
  // or a change.
  auto built = rich::fragment(text, rich, base);
  if (!built) return std::unexpected(built.error());
  if (auto begun = begin_edit(session); !begun) return std::unexpected(begun.error());

  const doc::Pos from = f.content_start();
  const bool tracked = tracking(session);
  auto deleted = remove_range(session, from, f.end);
  if (!deleted) return std::unexpected(deleted.error());
  const size_t built_blocks = built->blocks.size();
  // The new result goes in at `from`, right after the start anchor, so under tracking it stands
  // before the old text marked deleted.
  auto end = put_fragment(session, from, std::move(*built));
  if (!end) return std::unexpected(end.error());

  if (f.code.size() >= 4 && ascii::iequals(std::string_view(f.code).substr(0, 4), "BIBL")) {
    ensure_bib_style(session);
    // The first paragraph is the one that holds the start anchor, so it takes the style as well.
    // Each gets fresh properties with only the style set, which drops its earlier direct
    // formatting.
    for (const doc::Path& path : session.doc.paths_between(from, *end)) {
      auto para = session.doc.para_mut(from.story, path);
      if (!para) continue;
      doc::ParaProps props;
      props.style = std::string(BIB_STYLE);
      (*para)->props = doc::ParaPropsRef(std::move(props));
      (*para)->rev = doc::para::next_rev();
    }
  } else if (built_blocks > 1 && log::enabled()) {
    log::write(log::Level::Debug, "brivel_zotero::bridge", "Zotero citation text spans paragraphs");
  }
  // A result within one paragraph replaced by one paragraph moves only
  // what follows it there; no field can have been inside it unless fields
  // nest, and then the list is made afresh.
  // Under tracking the old result stays, marked deleted, so the list is
  // made afresh.
  const bool in_place = !tracked && f.start.path == f.end.path && end->path == f.end.path &&
                        end->story == f.end.story && !nested_in(m_list, f);
  // An old end at 20 and a new one at 27 give 7; a shorter result ending at 15 gives -5, hence the
  // signed arithmetic.
  const int64_t delta = static_cast<int64_t>(end->off) - static_cast<int64_t>(f.end.off);
  // This must come before patch_list, which stamps the list with the raised change count; the
  // other way round the patched list would be stale at once.
  end_edit(session);
  if (in_place) patch_list(session, found->first, delta, nullptr);
  return {};
}

}  // namespace brivel::zotero::bridge
