#include "engine/cmd/controls/controls.h"

namespace brivel::engine::cmd::controls {

CmdResult<std::optional<doc::CharProps>> prepare_edit(Session&) { return std::optional<doc::CharProps>(); }

CmdResult<void> check_delete(const Session&, const doc::Pos&, const doc::Pos&) { return {}; }

CmdResult<void> restore_placeholder(Session&) { return {}; }

}  // namespace brivel::engine::cmd::controls
