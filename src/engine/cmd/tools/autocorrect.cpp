#include "engine/cmd/tools/autocorrect.h"

namespace brivel::engine::cmd::tools {

CmdResult<void> autocorrect_word(Session&, AtEnter) { return {}; }

}  // namespace brivel::engine::cmd::tools
