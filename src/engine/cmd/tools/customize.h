#pragma once
// Customising the ribbon and the keyboard: the two commands that edit and
// report the session's RibbonLayout and KeyMap (engine/ribbon.h,
// engine/keymap.h). Both are session state, never part of the document,
// so neither command takes an undo step.
//
// Each command reads several optional keys and applies them in one fixed
// order, each on the state the earlier ones left; a failing key returns
// its error and keeps what the earlier keys did. A call in which no key
// took effect asks a desktop front end to open the dialog instead.

#include "engine/cmd_error.h"
#include "engine/fwd.h"
#include "json/value.h"

namespace brivel::engine::cmd::tools {

/// "tools.customizeRibbon": layout, reset, hide, show, newTab, newGroup,
/// add, remove, rename, move, qatAdd, qatRemove, qatMove in that order;
/// returns {"tabs", "qat"} with the keys the applied operations add.
[[nodiscard]] CmdResult<json::Value> customize_ribbon(Session& session, const json::Value& params);

/// "tools.customizeKeyboard": reset, assign, remove, command, key in that
/// order; returns {"custom": key map} with the keys of the steps that ran.
[[nodiscard]] CmdResult<json::Value> customize_keyboard(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::tools
