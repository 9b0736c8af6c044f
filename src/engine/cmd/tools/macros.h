#pragma once
// Macros: named lists of command steps, recorded while the user works
// (Session::run appends each suitable command while a recording is on) or
// defined from JSON, and replayed step by step through Session::run, so a
// replayed step meets availability, protection, undo and rollback, and the
// session's file-access rule, exactly as a command sent alone would.
//
// Macros live in the session only: only steps a caller defined or recorded
// in this session ever run, never anything found in a document. No step
// keeps a "password" member, whether recorded or defined.

#include "engine/cmd_error.h"
#include "engine/fwd.h"
#include "json/value.h"

#include <cstddef>

namespace brivel::engine::cmd::tools {

/// A run replays at most this many steps of a macro.
inline constexpr size_t MAX_MACRO_STEPS = 10'000;

/// "tools.recordMacro": starts a recording, or ends it and stores it.
[[nodiscard]] CmdResult<json::Value> record_macro(Session& session, const json::Value& params);
/// "tools.macros": defines, deletes, runs or lists macros.
[[nodiscard]] CmdResult<json::Value> macros(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::tools
