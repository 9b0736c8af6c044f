// The Review tab's rows, in the order of the command listing.
#include "engine/cmd/review/review.h"

#include "engine/session.h"

#include <array>

namespace brivel::engine::cmd::review {
namespace {

// A note inserted under tracking is answered with its reference.
template <typename Answer>
[[nodiscard]] CmdResult<json::Value> answering(Session& s, bool accept, Answer answer) {
  // The references are read before answer() runs because answering can turn a tracked insertion
  // into plain text or take it out. Read afterwards, the set could no longer tell which notes were
  // still inserted under tracking when the command began.
  const std::set<uint32_t> inserted = inserted_note_refs(s.doc);
  auto done = answer();
  // A failed answer goes back unchanged, and the notes are left alone.
  if (!done) return done;
  // The notes get the same accept flag as the changes. Only an error is taken from this step: it
  // replaces the value in done, while on success the caller still gets what answer() returned.
  if (auto notes = answer_inserted_notes(s.doc, inserted, accept); !notes) return std::unexpected(notes.error());
  return done;
}

// The flag is given twice and both must agree: resolve_all uses it for the changes, answering for
// the notes. With true in one and false in the other, a note would be answered against its own
// reference. The parameters are ignored.
[[nodiscard]] CmdResult<json::Value> accept_all(Session& s, const json::Value&) {
  // The lambda runs inside answering, before this call returns, so capturing s by reference is
  // enough.
  return answering(s, true, [&] { return resolve_all(s, true); });
}
[[nodiscard]] CmdResult<json::Value> reject_all(Session& s, const json::Value&) {
  return answering(s, false, [&] { return resolve_all(s, false); });
}
// Differs from accept_all only in calling resolve_sel. The set in answering is still read from the
// whole document, so it may hold references outside the selection, which this answer does not
// reach.
[[nodiscard]] CmdResult<json::Value> accept(Session& s, const json::Value&) {
  return answering(s, true, [&] { return resolve_sel(s, true); });
}
[[nodiscard]] CmdResult<json::Value> reject(Session& s, const json::Value&) {
  return answering(s, false, [&] { return resolve_sel(s, false); });
}
// The second argument is the direction: 1 goes forward, -1 back. These wrappers fix it so that
// each direction has a handler of its own with the session-and-parameters form the table uses.
[[nodiscard]] CmdResult<json::Value> next_change(Session& s, const json::Value&) { return nav_change(s, 1); }
[[nodiscard]] CmdResult<json::Value> previous_change(Session& s, const json::Value&) { return nav_change(s, -1); }
[[nodiscard]] CmdResult<json::Value> next_comment(Session& s, const json::Value&) { return nav_comment(s, 1); }
[[nodiscard]] CmdResult<json::Value> previous_comment(Session& s, const json::Value&) { return nav_comment(s, -1); }
// Both word commands go through add_word with the caller's parameters unchanged; the last flag
// alone tells them apart, false here and true for ignore_all.
[[nodiscard]] CmdResult<json::Value> add_to_dictionary(Session& s, const json::Value& p) { return add_word(s, p, false); }
[[nodiscard]] CmdResult<json::Value> ignore_all(Session& s, const json::Value& p) { return add_word(s, p, true); }

// Each row gives the id, title, place in the interface, shortcut, parameters with any result, a
// condition, the handler and a flag. Rows with the flag true also name a last value, and rows with
// false leave it out: the comment edits use Untracked::Comments, the tracking switch and the four
// answers use Untracked::Answers, and review.applySuggestion uses RECORDED. The size must follow
// the rows: a 28th row in an array of 27 does not compile, but taking one out without lowering the
// size leaves a blank row at the end.
const std::array<CommandSpec, 27> SPECS = {{
    {"review.newComment", "New Comment", "Review › Comments", "Mod+Alt+M", R"~({"text": string})~", always,
     new_comment, true, outside(Untracked::Comments)},
    {"review.reply", "Reply", "Review › Comments", "", R"~({"id": n, "text": string})~", always, reply, true, outside(Untracked::Comments)},
    {"review.editComment", "Edit Comment", "Review › Comments", "", R"~({"id": n, "text": string})~", always,
     edit_comment, true, outside(Untracked::Comments)},
    {"review.deleteComment", "Delete", "Review › Comments", "", R"~({"id"?: n, "all"?: bool})~", always,
     delete_comment, true, outside(Untracked::Comments)},
    {"review.resolveComment", "Resolve", "Review › Comments", "", "{}", always, resolve_comment, true, outside(Untracked::Comments)},
    {"review.nextComment", "Next", "Review › Comments", "", "{}", always, next_comment, false},
    {"review.previousComment", "Previous", "Review › Comments", "", "{}", always, previous_comment, false},
    {"review.comments", "Show Comments", "Review › Comments", "", "{}", always, list_comments, false},
    {"review.trackChanges", "Track Changes", "Review › Tracking", "Mod+Shift+E",
     R"~({"value"?: bool (absent: switch over)} → {"value": bool})~", always, track_changes, true, outside(Untracked::Answers)},
    {"review.acceptAll", "Accept All Changes", "Review › Changes", "",
     "{} → {\"anchor\": pos, \"focus\": pos} (every story; the revision list ends empty)", always, accept_all, true, outside(Untracked::Answers)},
    {"review.rejectAll", "Reject All Changes", "Review › Changes", "",
     "{} → {\"anchor\": pos, \"focus\": pos} (every story; the revision list ends empty)", always, reject_all, true, outside(Untracked::Answers)},
    {"review.accept", "Accept", "Review › Changes", "",
     "{} → {\"anchor\": pos, \"focus\": pos} (the change at the caret or those in the selection; nothing at the "
     "caret: the next change is selected)",
     always, accept, true, outside(Untracked::Answers)},
    {"review.reject", "Reject", "Review › Changes", "",
     "{} → {\"anchor\": pos, \"focus\": pos} (the change at the caret or those in the selection; nothing at the "
     "caret: the next change is selected)",
     always, reject, true, outside(Untracked::Answers)},
    {"review.nextChange", "Next Change", "Review › Changes", "", "{} → {\"anchor\": pos, \"focus\": pos} (wraps)",
     always, next_change, false},
    {"review.previousChange", "Previous Change", "Review › Changes", "",
     "{} → {\"anchor\": pos, \"focus\": pos} (wraps)", always, previous_change, false},
    {"review.markup", "Display for Review", "Review › Tracking", "",
     R"~({"value"?: string ("noMarkup" and "original" hide markup, others show it; absent: switch over)} → {"showMarkup": bool})~",
     always, markup, false},
    {"review.trackingOptions", "Track Changes Options", "Review › Tracking", "",
     R"~({"comments"?, "ink"?, "insertionsDeletions"?, "formatting"?, "trackFormatting"?: bool, "balloons"?: "revisions|inline|commentsAndFormatting", "insertMark"?: "underline|doubleUnderline|bold|italic|strikethrough|colorOnly|none", "deleteMark"?: "strikethrough|doubleStrikethrough|hidden|caret|hash|underline|colorOnly", "changedLines"?: "outside|left|right|none", "insertColor"?, "deleteColor"?: "byAuthor" | RRGGBB, "changedLinesColor"?: "auto" | RRGGBB} → the twelve options)~",
     always, tracking_options, false},
    {"review.wordCount", "Word Count", "Review › Proofing", "Mod+Shift+G", R"~({"includeTextBoxes"?: bool})~",
     always, word_count, false},
    {"review.changes", "Reviewing Pane", "Review › Tracking", "",
     R"~({} → [{"kind", "start", "end", "text", "author", "date", "description"?, "props"?, "move"?}] (the body's tracked changes in reading order))~",
     always, list_changes, false},
    {"review.spelling", "Spelling & Grammar", "Review › Proofing", "F7 / Alt+F7", "{}", always, next_issue, false},
    {"review.issues", "Proofing Issues", "Review › Proofing", "", "{}", always, all_issues, false},
    {"review.suggestions", "Spelling Suggestions", "Review › Proofing", "", R"~({"pos"?: Pos})~", always,
     suggestions, false},
    {"review.addToDictionary", "Add to Dictionary", "Review › Proofing", "", R"~({"word"?: string})~", always,
     add_to_dictionary, false},
    {"review.ignoreAll", "Ignore All", "Review › Proofing", "", "{}", always, ignore_all, false},
    {"review.applySuggestion", "Change", "Review › Proofing", "", R"~({"text": string})~", always,
     apply_suggestion, true, RECORDED},
    {"review.proofing", "Check Spelling as You Type", "File › Options › Proofing", "", "{}", always, proofing,
     false},
    {"review.thesaurus", "Thesaurus", "Review › Proofing", "Shift+F7", "{}", always, thesaurus, false},
}};

}  // namespace

// The span points into SPECS and copies nothing. The array has static storage, so the view stays
// valid after the call.
std::span<const CommandSpec> specs() { return SPECS; }

}  // namespace brivel::engine::cmd::review
