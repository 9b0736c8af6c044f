/*
 * Answers both guards with constants: no command is refused, and none is flagged for later
 * comparison.
 */
#include "engine/cmd/protect/protect.h"

namespace brivel::engine::cmd::protect {

CmdResult<bool> check_before(const Session&, std::string_view, const json::Value&) { return false; }

bool outside_unchanged(const doc::Document&, const Session&, std::string_view) { return true; }

}  // namespace brivel::engine::cmd::protect
