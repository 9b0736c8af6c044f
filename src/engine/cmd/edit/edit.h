#pragma once
// The edit module: undo and redo, cut, copy and paste with the Clipboard
// pane, Go To (a page, a bookmark or a paragraph) and Go Back (the places
// of the latest edits), and the format painter. (Find and replace joins the
// same table.)

#include "doc/edit/fragment.h"
#include "engine/command.h"

#include <cstdint>
#include <span>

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
