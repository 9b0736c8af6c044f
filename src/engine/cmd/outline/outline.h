#pragma once
// The outline module's hook into every successful command.

#include "engine/fwd.h"

namespace brivel::engine::cmd::outline {

/// Runs after every successful command with the selection from before the
/// handler: keeps the collapsed headings true to the edited document and,
/// in Outline view, the caret out of hidden text.
// FIXME: does nothing until the outline commands land.
void after_command(Session& session, const Selection& before);

}  // namespace brivel::engine::cmd::outline
