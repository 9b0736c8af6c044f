#pragma once
// The Review tab's commands: comments; the tracking switch, the markup
// display and the tracking options; the list of tracked changes and its
// walk; accepting and rejecting changes; the proofing review, word count
// and the thesaurus.
//
// How the list is made
// --------------------
// Tracked changes are not stored as a list: they are the insertion and
// deletion marks of runs and paragraph marks (indices into the document's
// revision list) and the recorded earlier states of properties. `changes`
// turns the body's marks into one list in reading order, afresh on every
// call: table, row and cell changes at the first paragraph of their cell,
// then the paragraph's own, its runs', its mark's and its section break's.
// Adjacent runs formatted under one revision with the same differences
// form one change; so do the insertions or deletions of one edit (one
// author, one time, one kind) that touch each other, paragraph marks
// included, and a row inserted or deleted whole with its cells' text. The
// list, the walk and accepting or rejecting at the caret all go by these
// changes, so that what one step did takes one answer.
//
// A change goes on past a top-level block only through the block's
// paragraph mark, inserted or deleted. So the walk and the caret need not
// make the whole list: they make the changes of the few blocks joined to
// the selection that way, and go on block by block from there only as far
// as they must; the listing writes each such stretch's changes as soon as
// nothing after it can join them. All give what the whole list gives.
//
// Resolving works paragraph by paragraph from the last to the first, and
// within a paragraph from the last run piece to the first, so that text
// removed never shifts what is still to come. A move's halves are resolved
// together wherever they are.

#include "doc/core/comment.h"
#include "doc/core/position.h"
#include "doc/fwd.h"
#include "engine/cmd_error.h"
#include "engine/command.h"
#include "engine/fwd.h"
#include "json/value.h"
#include "proof/proof.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine::cmd::review {

struct CommentEntry;
struct IssueEntry;

/// One tracked change of the body.
struct Change {
  doc::Pos start;
  doc::Pos end;
  /// For "format": the differing properties ({"prop", "value"} items).
  std::vector<json::Value> props;
  std::optional<uint32_t> rev;
  /// "insert", "delete", "format", "moveFrom" or "moveTo".
  std::string kind;
};

/// A piece of what an insertion, deletion or move is made of: a run's
/// text [from, to) of the paragraph at `path`, its paragraph mark (from =
/// to = the text's length), or the row the paragraph opens.
struct ChangePiece {
  enum class Part : uint8_t { Text, Mark, Row };
  /// Which of the piece's marks the change is: both (a piece marked once),
  /// or one of the two marks of a piece inserted by one author and deleted
  /// by another, each that author's own change, resolved alone.
  enum class Side : uint8_t { Both, Insertion, Deletion };
  doc::Path path;
  uint64_t from = 0;
  uint64_t to = 0;
  Part part = Part::Text;
  uint32_t rev = 0;
  Side side = Side::Both;
};

/// A change of the list with what it covers. One edit is one change: the
/// insertions (or deletions, or a move's halves) that touch each other and
/// come from one author at one time form one, across paragraph marks, and
/// a row inserted or deleted whole takes in what its cells gained or lost
/// with it. Formatting changes have no pieces.
struct ChangeGroup {
  Change change;
  std::vector<ChangePiece> pieces;
  /// The paragraph the change starts in (valid while the document is not
  /// changed); null for the last section's change.
  const doc::Paragraph* para = nullptr;
};

/// The review commands' rows.
std::span<const CommandSpec> specs();

// ------------------------------------------------------------ the list

/// Every tracked change of the body, in reading order. Never fails.
std::vector<Change> changes(const doc::Document& doc);
/// The body's changes with what each covers, in list order.
std::vector<ChangeGroup> change_groups(const doc::Document& doc);
/// The changes of the list that start near the top-level block `block`:
/// in the blocks joined to it by inserted or deleted paragraph marks (a
/// change goes on past a block only through its mark). What
/// `change_groups` gives there, in its order, made without the rest of the
/// body; no change starting elsewhere touches these blocks. Empty for a
/// block beyond the body.
std::vector<ChangeGroup> change_groups_near(const doc::Document& doc, size_t block);
/// The changes of `groups` that a selection made by the walk stands for:
/// the first and last of those whose range it covers exactly (several
/// changes may cover one range, as an insertion and another author's
/// deletion of all of it); none for a collapsed selection or no such
/// change. The selection's direction plays no part.
std::optional<std::pair<size_t, size_t>> selected_in(const std::vector<ChangeGroup>& groups, const Selection& sel);
/// The insertion or deletion of the paragraph mark at (story, path).
std::optional<Change> mark_change(const doc::Document& doc, doc::StoryRef story, const doc::Path& path);
/// A change as the Reviewing Pane lists it.
json::Value change_json(const doc::Document& doc, const Change& change);

/// "review.changes".
[[nodiscard]] CmdResult<json::Value> list_changes(Session& session, const json::Value& params);
/// "review.nextChange" (direction 1) and "review.previousChange" (below 1).
[[nodiscard]] CmdResult<json::Value> nav_change(Session& session, int direction);

// ------------------------------------------------------------ resolving

/// Resolves the changes of one paragraph in [from, to); with `include_mark`
/// also its mark's and section break's, with `include_para` its own
/// property changes.
[[nodiscard]] CmdResult<void> resolve_para(doc::Document& doc, doc::StoryRef story, const doc::Path& path,
                                           uint64_t from, uint64_t to, bool include_mark, bool include_para,
                                           bool accept);
/// Resolves the table, row and cell changes around the paragraph; true
/// when one of them had one.
[[nodiscard]] CmdResult<bool> resolve_cell(doc::Document& doc, doc::StoryRef story, const doc::Path& path,
                                           bool accept);
/// Accepts or rejects every piece of one listed change, and the other
/// half of a move.
[[nodiscard]] CmdResult<void> resolve_group(doc::Document& doc, const ChangeGroup& group, bool accept);
/// "review.accept" and "review.reject".
[[nodiscard]] CmdResult<json::Value> resolve_sel(Session& session, bool accept);
/// "review.acceptAll" and "review.rejectAll": every change of every story,
/// tables nested at any depth included; the revision list ends empty.
[[nodiscard]] CmdResult<json::Value> resolve_all(Session& session, bool accept);
/// The notes whose references (in the body and the text boxes it reaches)
/// are tracked insertions.
std::set<uint32_t> inserted_note_refs(const doc::Document& doc);
/// After an answer, answers with them the notes of `inserted` (what
/// inserted_note_refs gave before it) whose references it answered and
/// whose text is all inserted, as a note made under tracking is: accepted,
/// the note's text is accepted; rejected, the note goes, as it was never
/// made. Changes in notes are not on the change list, so answering a
/// reference is the one way to reach them one by one. A note with text of
/// its own stays as it is.
[[nodiscard]] CmdResult<void> answer_inserted_notes(doc::Document& doc, const std::set<uint32_t>& inserted,
                                                    bool accept);
/// Resolves the table, row, cell and section-break changes of a block list
/// and of every table nested in it, at any depth.
void resolve_containers_deep(doc::BlockList& blocks, bool accept);

// ------------------------------------------------------------ tracking

/// "review.trackChanges": sets the document's switch, or turns it over.
[[nodiscard]] CmdResult<json::Value> track_changes(Session& session, const json::Value& params);
/// "review.markup": shows or hides the markup.
[[nodiscard]] CmdResult<json::Value> markup(Session& session, const json::Value& params);
/// "review.trackingOptions".
[[nodiscard]] CmdResult<json::Value> tracking_options(Session& session, const json::Value& params);
/// The session's tracking options as JSON.
json::Value tracking_json(const Session& session);

// ------------------------------------------------------------ comments

/// A comment id read from the parameters' "id": a number naming a 32-bit
/// id (a fraction cut off), absent for a missing key or one of another
/// type, invalid for any other number (negative, 2^32 or more).
struct IdParam {
  std::optional<uint32_t> id;
  bool invalid = false;
};
IdParam read_comment_id(const json::Value& params);

/// The id a new comment or reply gets: one above the highest (0 for the
/// first); when the highest is the largest 32-bit id, the lowest free one;
/// none when every id is taken.
std::optional<uint32_t> next_comment_id(const doc::CommentMap& comments);

/// The body's comment starts in reading order with their positions, then
/// every other comment of the map by id, without one.
std::vector<CommentEntry> comment_list(const doc::Document& doc);

/// "review.newComment": comments the selection, or the word at a caret.
[[nodiscard]] CmdResult<json::Value> new_comment(Session& session, const json::Value& params);
/// "review.reply".
[[nodiscard]] CmdResult<json::Value> reply(Session& session, const json::Value& params);
/// "review.editComment".
[[nodiscard]] CmdResult<json::Value> edit_comment(Session& session, const json::Value& params);
/// "review.deleteComment": one comment with its direct replies, or all;
/// their anchors go from every story.
[[nodiscard]] CmdResult<json::Value> delete_comment(Session& session, const json::Value& params);
/// "review.resolveComment".
[[nodiscard]] CmdResult<json::Value> resolve_comment(Session& session, const json::Value& params);
/// "review.nextComment" (direction 1) and "review.previousComment".
[[nodiscard]] CmdResult<json::Value> nav_comment(Session& session, int direction);
/// "review.comments".
[[nodiscard]] CmdResult<json::Value> list_comments(Session& session, const json::Value& params);

// ------------------------------------------------------------ proofing

/// The findings of one paragraph, sorted by start, then end.
using ParagraphChecker = std::function<std::vector<proof::Issue>(const doc::Paragraph&)>;

/// While one is alive, the proofing review commands of this process take
/// their findings from `checker` instead of the proofing service.
class ScopedChecker {
 public:
  explicit ScopedChecker(ParagraphChecker checker);
  ~ScopedChecker();
  ScopedChecker(const ScopedChecker&) = delete;
  ScopedChecker& operator=(const ScopedChecker&) = delete;

 private:
  ParagraphChecker m_previous;
};

/// The most issues "review.issues" lists.
inline constexpr size_t MAX_LISTED_ISSUES = 500;

/// An issue as the proofing commands give it.
json::Value issue_json(const Session& session, const IssueEntry& issue);
/// "review.spelling": selects the next issue of the selection's story.
[[nodiscard]] CmdResult<json::Value> next_issue(Session& session, const json::Value& params);
/// "review.issues": the body's first issues.
[[nodiscard]] CmdResult<json::Value> all_issues(Session& session, const json::Value& params);
/// "review.suggestions".
[[nodiscard]] CmdResult<json::Value> suggestions(Session& session, const json::Value& params);
/// "review.addToDictionary" and "review.ignoreAll" (`ignore`).
[[nodiscard]] CmdResult<json::Value> add_word(Session& session, const json::Value& params, bool ignore);
/// "review.applySuggestion".
[[nodiscard]] CmdResult<json::Value> apply_suggestion(Session& session, const json::Value& params);
/// "review.proofing".
[[nodiscard]] CmdResult<json::Value> proofing(Session& session, const json::Value& params);

// ------------------------------------------------------------ counting

/// "review.wordCount".
[[nodiscard]] CmdResult<json::Value> word_count(Session& session, const json::Value& params);
/// "review.thesaurus".
[[nodiscard]] CmdResult<json::Value> thesaurus(Session& session, const json::Value& params);
/// The synonyms of a head word of the thesaurus (empty for any other word).
std::vector<std::string_view> synonyms(std::string_view word);

}  // namespace brivel::engine::cmd::review
