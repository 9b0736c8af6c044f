#pragma once
// Content controls' guards on typed, pasted and deleted text.

#include "doc/core/position.h"
#include "doc/props/char_props.h"
#include "engine/cmd_error.h"
#include "engine/fwd.h"

#include <optional>

namespace brivel::engine::cmd::controls {

/// Called before typed or pasted text goes in: moves a collapsed caret to
/// the typing position, refuses text in a control that can't take it, and
/// selects a control's placeholder text, giving the properties text typed
/// into that control takes.
// FIXME: allows every edit and changes nothing until the content-control
// commands land.
[[nodiscard]] CmdResult<std::optional<doc::CharProps>> prepare_edit(Session& session);

/// Refuses a deletion from start to end that removes a control locked
/// against deletion or cuts into locked contents; changes nothing.
// FIXME: allows every deletion until the content-control commands land.
[[nodiscard]] CmdResult<void> check_delete(const Session& session, const doc::Pos& start, const doc::Pos& end);

/// After a cut: puts back the placeholder text of a control that the cut
/// left empty.
// FIXME: changes nothing until the content-control commands land.
[[nodiscard]] CmdResult<void> restore_placeholder(Session& session);

}  // namespace brivel::engine::cmd::controls
