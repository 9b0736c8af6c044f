#pragma once
// The edit module: so far Go To (a page, a bookmark or a paragraph) and Go
// Back (the places of the latest edits). Neither changes the document.

#include <span>

#include "engine/command.h"

namespace brivel::engine::cmd::edit {

/// The module's commands in their fixed order.
std::span<const CommandSpec> specs();

/// "edit.goto": the first of "page", "bookmark" and "paragraph" present
/// with a usable value decides; none asks the host for its Go To dialog.
[[nodiscard]] CmdResult<json::Value> go_to(Session& session, const json::Value& params);
/// "edit.goBack": the next earlier place of the go-back history.
[[nodiscard]] CmdResult<json::Value> go_back(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::edit
