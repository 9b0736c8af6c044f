#pragma once
// The tools command module: macros, AutoCorrect options, and comparing and
// combining documents, with more of the document tools to come.

#include "engine/command.h"

#include <span>

namespace brivel::engine::cmd::tools {

/// The tools module's rows, in their fixed order.
std::span<const CommandSpec> specs();

}  // namespace brivel::engine::cmd::tools
