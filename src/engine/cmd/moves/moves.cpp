#include "engine/cmd/moves/moves.h"

namespace brivel::engine::cmd::moves {

CmdResult<bool> cut_tracked(Session&) { return false; }

std::optional<uint32_t> take_paste(Session&) { return std::nullopt; }

}  // namespace brivel::engine::cmd::moves
