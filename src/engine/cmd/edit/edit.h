#pragma once
// The edit module: undo and redo, cut, copy and paste with the Clipboard
// pane, Go To (a page, a bookmark or a paragraph) and Go Back (the places
// of the latest edits), the format painter, and find and replace (find.cpp,
// on the patterns of engine/cmd/find_pattern).

#include "doc/core/position.h"
#include "doc/edit/fragment.h"
#include "engine/command.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace brivel::engine::cmd::edit {

/// The module's rows in their fixed order.
std::span<const CommandSpec> specs();

/// "edit.copy": keeps the selection as the clipboard, its plain text and a
/// history item; {"text": …}.
[[nodiscard]] CmdResult<json::Value> copy(Session& session, const json::Value& params);
/// "edit.paste": the "text" parameter (formatted when it equals the
/// clipboard's text) or the clipboard, at the selection.
[[nodiscard]] CmdResult<json::Value> paste(Session& session, const json::Value& params);
/// Pastes the fragment as "edit.paste" pastes the clipboard; the clipboard
/// is as it was afterwards, whatever the outcome.
[[nodiscard]] CmdResult<json::Value> paste_clip(Session& session, doc::Fragment fragment);
/// The "index" parameter of the pane commands, checked against the count.
[[nodiscard]] CmdResult<size_t> clip_index(size_t count, const json::Value& params);

/// A search collects at most this many matches.
inline constexpr size_t MATCH_LIMIT = 100'000;
/// Results list at most this many matches.
inline constexpr size_t LIST_LIMIT = 200;

/// One match of a search.
struct Found {
  /// The first matched character; `end` is just after the last one.
  doc::Pos start;
  doc::Pos end;
  /// When asked for: the replacement text, "\r" a paragraph break.
  std::optional<std::string> replacement;
};

/// Searches one story for the session's Find what text with its options,
/// in document order, with replacements when asked; fails as bad
/// parameters on a pattern that does not compile or that the engine
/// refuses (a limit met included).
[[nodiscard]] CmdResult<std::vector<Found>> search_full(Session& session, doc::StoryRef story, bool replacements);
/// The same reduced to (start, end) pairs.
[[nodiscard]] CmdResult<std::vector<std::pair<doc::Pos, doc::Pos>>> search(Session& session, doc::StoryRef story);

/// "edit.find": searches with a "text", selecting the first match at or
/// after the caret (wrapping); without one opens the Find pane.
[[nodiscard]] CmdResult<json::Value> find(Session& session, const json::Value& params);
/// "edit.advancedFind": lists the matches of the body or of the selection.
[[nodiscard]] CmdResult<json::Value> advanced_find(Session& session, const json::Value& params);
/// "edit.findNext" and "edit.findPrevious": select the next or previous match.
[[nodiscard]] CmdResult<json::Value> find_next(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> find_previous(Session& session, const json::Value& params);
/// "edit.replace": replaces the selection when it is a match, then selects
/// the next one.
[[nodiscard]] CmdResult<json::Value> replace(Session& session, const json::Value& params);
/// "edit.replaceAll": replaces every match, the last first.
[[nodiscard]] CmdResult<json::Value> replace_all(Session& session, const json::Value& params);

/// "edit.goto": the first of "page", "bookmark" and "paragraph" present
/// with a usable value decides; none asks the host for its Go To dialog.
[[nodiscard]] CmdResult<json::Value> go_to(Session& session, const json::Value& params);
/// "edit.goBack": the next earlier place of the go-back history.
[[nodiscard]] CmdResult<json::Value> go_back(Session& session, const json::Value& params);

/// Fills the painter from the start of the selection; it becomes one-shot.
void painter_pick(Session& session);
/// "edit.formatPainter": picks (sticky when asked) or empties the painter.
[[nodiscard]] CmdResult<json::Value> painter(Session& session, const json::Value& params);
/// "edit.copyFormat": picks without toggling.
[[nodiscard]] CmdResult<json::Value> copy_format(Session& session, const json::Value& params);
/// "edit.pasteFormat": applies the picked formatting to the selection, or
/// to the word at a caret (keeping its hyperlink).
[[nodiscard]] CmdResult<json::Value> paste_format(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::edit
