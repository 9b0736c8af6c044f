#pragma once
// The tools command module: repeat, macros, AutoCorrect options, keyboard
// and ribbon customisation, comparing and combining documents, the file
// tools (versions, templates, AutoSave) and Quick Parts, with more of the
// document tools to come.

#include "engine/command.h"

#include <span>

namespace brivel::engine::cmd::tools {

/// The tools module's rows, in their fixed order.
std::span<const CommandSpec> specs();

}  // namespace brivel::engine::cmd::tools
