#include "engine/cmd/outline/outline.h"

namespace brivel::engine::cmd::outline {

void after_command(Session&, const Selection&) {}

}  // namespace brivel::engine::cmd::outline
