#pragma once
// The shared text-editing helpers of every command module: typing,
// pasting, deleting and breaking text under one set of rules.
//
// Content controls are guarded; with change tracking on, insertions and
// deletions are recorded under one revision per kind, author and second
// (new_revision), and what the user inserted themselves is removed for
// real instead of being marked deleted; paragraph separators in text
// ("\r", U+2029) become real paragraph breaks, "\n" and U+000B line
// breaks; Enter in an empty list item leaves the list; a style's "next"
// style is applied at a paragraph's end.
//
// The helpers change the session's document and, where said, its
// selection. They take no undo step and roll nothing back: Session::run
// does both around the command that calls them. A failure part way leaves
// the earlier changes in place for that rollback.

#include "doc/core/position.h"
#include "doc/core/revision.h"
#include "doc/props/props_ref.h"
#include "engine/cmd_error.h"
#include "engine/fwd.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace brivel::doc {
class Document;
class Paragraph;
struct InlineObject;
struct Table;
}  // namespace brivel::doc

namespace brivel::engine::cmd {

/// Replaces the selection with the text in the typing properties; the
/// caret ends collapsed after it. `typed` is true for what the user types,
/// false for pasted text (it only decides the empty-list-item rule of
/// split_para_as).
[[nodiscard]] CmdResult<void> insert_text(Session& session, std::string_view text, bool typed);
[[nodiscard]] CmdResult<void> type_text(Session& session, std::string_view text);
[[nodiscard]] CmdResult<void> paste_text(Session& session, std::string_view text);

/// Deletes the selection (tracked when tracking is on) and collapses it at
/// the returned start; an empty selection changes nothing. On failure the
/// selection stays.
[[nodiscard]] CmdResult<doc::Pos> delete_selection(Session& session);

/// Deletes the selection as delete_selection does and returns where an
/// inserted object, control, table or fragment goes in its place: never
/// inside a check box, which holds only its symbol, but just after it (the
/// selection is collapsed there). The part of the selection inside a check
/// box is left out first (controls::leave_check_boxes), so a selected
/// symbol stays. Under change tracking the place is where a reader sees
/// the content go (ready_to_fill).
[[nodiscard]] CmdResult<doc::Pos> delete_for_insert(Session& session);

/// Where content put in at `pos` goes under change tracking, as a reader
/// sees it go, made ready for it: in a paragraph whose text and break are
/// all deleted (it goes whole once accepted, and would keep the content
/// there) it goes on at the seen text the break joins it to; and the break
/// of a paragraph the reader sees empty takes what deleting its text left
/// it, since content in it keeps accepting from giving it that. `pos`
/// itself, unchanged, without tracking.
[[nodiscard]] CmdResult<doc::Pos> ready_to_fill(Session& session, doc::Pos pos);

/// Marks start..end (in document order) deleted under `revision`, except
/// the user's own tracked insertions, which are removed. Returns start.
/// Ends in different stories fail with "range spans stories", as the
/// untracked delete does.
[[nodiscard]] CmdResult<doc::Pos> track_delete_as(Session& session, const doc::Pos& start, const doc::Pos& end,
                                    uint32_t revision);
/// track_delete_as under new_revision(session, Delete).
[[nodiscard]] CmdResult<doc::Pos> track_delete(Session& session, const doc::Pos& start, const doc::Pos& end);

/// With change tracking on: deletes rows first..last of the table at the
/// path, the one way every command deletes rows under tracking (the table
/// commands, a cut of whole rows, a deletion of text over a table). A row
/// the user inserted themselves goes for real (the table with its last
/// row); a row marked deleted stays as it is; any other row is marked
/// deleted under `revision`, with what its cells hold as a deletion of it
/// (track_delete_as: nested tables' rows too), so that the row reads as
/// deleted wherever it is shown. Once every row is deleted the table goes
/// when accepted: a paragraph before it deleted whole then joins the one
/// after it (past other tables deleted whole) and shows that one's
/// properties, as a tracked change of its own. Fails with the model's
/// error when the table cannot be reached.
[[nodiscard]] CmdResult<void> track_delete_rows_as(Session& session, doc::StoryRef story, const doc::Path& table_path,
                                                   uint32_t first, uint32_t last, uint32_t revision);
/// track_delete_rows_as under new_revision(session, Delete).
[[nodiscard]] CmdResult<void> track_delete_rows(Session& session, doc::StoryRef story, const doc::Path& table_path,
                                                uint32_t first, uint32_t last);

/// With change tracking on: marks the break of the paragraph at the path
/// deleted (a break already deleted stays as it is). False, with nothing
/// changed, when the break is the user's own tracked insertion: the caller
/// removes it for real.
[[nodiscard]] CmdResult<bool> track_delete_mark(Session& session, doc::StoryRef story, const doc::Path& path);

/// With change tracking on, an edit that has no tracked form (a table's
/// column grid, content controls, ink, generated contents, text rewritten
/// in place, pages and blocks made from elsewhere) is refused, never made
/// unrecorded where no reviewer could reject it: the error names `what`
/// ("merging cells"). Nothing when changes are not tracked. The caller
/// asks before it changes anything.
[[nodiscard]] CmdResult<void> refuse_untracked(const Session& session, std::string_view what);
/// The one refusal of a change that can't be tracked: "<what> can't be
/// tracked: turn off Track Changes to make this change". Session::run gives
/// it for the commands the table declares refused, refuse_untracked for the
/// cases a recording handler cannot record.
CmdError untrackable(std::string_view what);

/// With change tracking on, a paragraph of a seen paragraph a reader sees
/// empty (reads_emptied) that text, a break or a formatting of its break
/// goes into first shows on its break the one accepting would leave the
/// seen paragraph (emptied_look), as a tracked change of the break's
/// formatting: accepting the edit, which keeps this paragraph's break,
/// then leaves it as the edit does untracked once the deletions are
/// accepted. Nothing otherwise.
[[nodiscard]] CmdResult<void> settle_emptied_mark(Session& session, doc::StoryRef story, const doc::Path& path);

/// With change tracking on, a paragraph none of whose text a reader sees,
/// joined by its deleted break to a later one that shows text, that text
/// goes into: the reader sees the text start that later paragraph, whose
/// break stays once accepted, as deleting the first one whole untracked
/// leaves it. Accepting a join keeps the break of a paragraph left holding
/// text, so this one shows the later paragraph's break now, as a tracked
/// change of its formatting that rejecting gives back. Nothing otherwise.
[[nodiscard]] CmdResult<void> settle_joined_mark(Session& session, doc::StoryRef story, const doc::Path& path);

/// With change tracking on, after a deletion from the end of the paragraph
/// at `stays` to the end of a later one at `last` of the same list: the
/// reader sees `stays` end with its own break, but accepting the deletion
/// keeps the break of `last`. So `last` shows the break of `stays` now, as
/// a tracked change of its formatting that rejecting gives back. Nothing
/// otherwise.
[[nodiscard]] CmdResult<void> settle_kept_break(Session& session, doc::StoryRef story, const doc::Path& stays,
                                                const doc::Path& last);

/// A paragraph break inside a control that runs within one paragraph
/// would make the control span paragraphs, which a saved file can only
/// show as a control around whole paragraphs, the text beside it taken in.
/// So the paragraph is first split at the edges of the outermost such
/// control around `pos`, and the text beside the control stays outside it.
/// Under tracking each new break is an insertion and the paragraph's own
/// break ends the last piece, so that rejecting joins the pieces again.
/// Returns where `pos` is then: itself when no such control is around it.
[[nodiscard]] CmdResult<doc::Pos> split_at_control_edges(Session& session, const doc::Pos& pos);

/// Enter at `pos`: returns where typing continues.
[[nodiscard]] CmdResult<doc::Pos> split_para_as(Session& session, const doc::Pos& pos, bool typed);
[[nodiscard]] CmdResult<doc::Pos> split_para(Session& session, const doc::Pos& pos);

/// Whether the block after the paragraph at `path`, in the same block
/// list, is a paragraph. False for the empty path.
bool has_next_para(const doc::Document& document, doc::StoryRef story, const doc::Path& path);
/// With change tracking on, a table a command makes goes in as a pasted
/// table does: each row (nested tables' rows too) and its text marked
/// inserted, so that rejecting takes the rows away. Returns the insertion
/// revision; none, with nothing marked, when tracking is off.
std::optional<uint32_t> track_new_table(Session& session, doc::Table& table);
/// The break a command made to put a table between `head` and `tail`, the
/// halves of the paragraph split at the caret, is part of that insertion:
/// the head's break becomes the inserted one and the tail ends with the
/// break the paragraph had, with its marks, so that rejecting joins the
/// halves again once the table is gone.
[[nodiscard]] CmdResult<void> track_table_break(doc::Document& document, doc::StoryRef story, const doc::Path& head,
                                                const doc::Path& tail, uint32_t revision);
/// Joins the next paragraph onto this one, which takes the next
/// paragraph's mark; false (and nothing changed) when there is none.
[[nodiscard]] CmdResult<bool> join_next_para(doc::Document& document, doc::StoryRef story, const doc::Path& path);

/// Takes a paragraph out of its list: a "ListParagraph" loses its style
/// and numbering, any other paragraph is explicitly not numbered (num 0);
/// the left and first-line indents go either way.
void leave_list(doc::Paragraph& para);

/// The formatting of content a command puts in at the selection (an
/// object, a field, a control): the typing properties without the marks
/// and recorded formatting they take from the text around, and, with
/// change tracking on, marked inserted by the user as typed text is, so
/// that Reject All takes it out again.
doc::CharProps inserted_props(Session& session);

/// Whether the properties mark the session's user's own tracked insertion.
bool own_insertion(const Session& session, const doc::CharProps& props);

/// Replaces the object anchored at `pos` (in its paragraph) by `object`.
/// With change tracking on, and unless the object is the user's own
/// insertion, the old object stays, marked deleted, and the new one goes
/// in just after it, marked inserted with the old one's formatting: an
/// object has no tracked form for a change of its contents, and rejecting
/// then gives the old one back whole. Returns where the new object is
/// anchored. Fails with the model's error when no object is anchored
/// there.
[[nodiscard]] CmdResult<doc::Pos> replace_object(Session& session, const doc::Pos& pos, doc::InlineObject object);

/// The index of the newest revision of this kind by the session's user in
/// the current second (not a move, not the pending move's), else of a new
/// one appended.
uint32_t new_revision(Session& session, doc::RevisionKind kind);

}  // namespace brivel::engine::cmd
