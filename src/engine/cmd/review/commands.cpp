// The change-tracking rows of the Review tab.
#include "engine/cmd/review/review.h"

#include "engine/session.h"

#include <array>

namespace brivel::engine::cmd::review {
namespace {

[[nodiscard]] CmdResult<json::Value> accept_all(Session& s, const json::Value&) { return resolve_all(s, true); }
[[nodiscard]] CmdResult<json::Value> reject_all(Session& s, const json::Value&) { return resolve_all(s, false); }
[[nodiscard]] CmdResult<json::Value> accept(Session& s, const json::Value&) { return resolve_sel(s, true); }
[[nodiscard]] CmdResult<json::Value> reject(Session& s, const json::Value&) { return resolve_sel(s, false); }
[[nodiscard]] CmdResult<json::Value> next_change(Session& s, const json::Value&) { return nav_change(s, 1); }
[[nodiscard]] CmdResult<json::Value> previous_change(Session& s, const json::Value&) { return nav_change(s, -1); }

const std::array<CommandSpec, 10> SPECS = {{
    {"review.trackChanges", "Track Changes", "Review › Tracking", "Mod+Shift+E",
     R"~({"value"?: bool (absent: switch over)} → {"value": bool})~", always, track_changes, true},
    {"review.acceptAll", "Accept All Changes", "Review › Changes", "",
     "{} → {\"anchor\": pos, \"focus\": pos} (every story; the revision list ends empty)", always, accept_all, true},
    {"review.rejectAll", "Reject All Changes", "Review › Changes", "",
     "{} → {\"anchor\": pos, \"focus\": pos} (every story; the revision list ends empty)", always, reject_all, true},
    {"review.accept", "Accept", "Review › Changes", "",
     "{} → {\"anchor\": pos, \"focus\": pos} (the change at the caret or those in the selection; nothing at the "
     "caret: the next change is selected)",
     always, accept, true},
    {"review.reject", "Reject", "Review › Changes", "",
     "{} → {\"anchor\": pos, \"focus\": pos} (the change at the caret or those in the selection; nothing at the "
     "caret: the next change is selected)",
     always, reject, true},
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
    {"review.changes", "Reviewing Pane", "Review › Tracking", "",
     R"~({} → [{"kind", "start", "end", "text", "author", "date", "description"?, "props"?, "move"?}] (the body's tracked changes in reading order))~",
     always, list_changes, false},
}};

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

}  // namespace brivel::engine::cmd::review
