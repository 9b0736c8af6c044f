#pragma once
// The view module: the layout view, zoom and fit, formatting marks,
// rulers, gridlines, panes and dark mode. The commands change only the
// session's view state, never the document; the view modes and the
// formatting marks also drop the laid-out document. Windows and dialogs
// are left to a host, as requests in the session's ui_requests.

#include <span>

#include "engine/command.h"

namespace brivel::engine::cmd::view {

/// The module's 27 commands in their fixed order.
std::span<const CommandSpec> specs();

}  // namespace brivel::engine::cmd::view
