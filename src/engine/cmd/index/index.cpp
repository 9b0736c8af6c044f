#include "engine/cmd/index/index.h"

namespace brivel::engine::cmd::index {

CmdResult<void> rebuild(Session&, size_t, uint8_t) { return {}; }

}  // namespace brivel::engine::cmd::index
