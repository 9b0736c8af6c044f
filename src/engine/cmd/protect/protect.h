#pragma once
// Document protection's hooks into Session::run.

#include "engine/cmd_error.h"
#include "engine/fwd.h"
#include "json/value.h"

#include <string_view>

namespace brivel::doc {
class Document;
}

namespace brivel::engine::cmd::protect {

/// Called before every mutating command. An error refuses the command; true
/// asks Session::run to check afterwards that only editable regions changed.
// FIXME: allows everything and asks for no check until document protection
// lands.
[[nodiscard]] CmdResult<bool> check_before(const Session& session, std::string_view id, const json::Value& params);

/// False when content outside the regions this user may edit changed
/// between `before` and the session's document.
// FIXME: reports no change until document protection lands.
bool outside_unchanged(const doc::Document& before, const Session& session, std::string_view user_name);

}  // namespace brivel::engine::cmd::protect
