#pragma once
// The read-aloud commands: starting a reading from the caret or over the
// selection, pausing and resuming, moving by sentences, stopping, the
// speed, leaving citations out, the reading's state, and moving the caret
// past the next citation. None changes the document; all but the last
// answer the reading's status.

#include "engine/command.h"

#include <span>

namespace brivel::engine::cmd::speech {

/// The module's nine commands in their fixed order.
std::span<const CommandSpec> specs();

}  // namespace brivel::engine::cmd::speech
