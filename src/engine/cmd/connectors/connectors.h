#pragma once
// Connectors follow the shapes they join: the after-step of commands that
// move or change objects.

#include "engine/fwd.h"

#include <string_view>

namespace brivel::engine::cmd::connectors {

/// True for the commands after which connectors are routed again: ids that
/// begin with "arrange.", "shape.", "picture." or "draw.", and "insert.shape".
bool reroutes_after(std::string_view id);

/// Moves every connector to follow the shapes it joins; true when any moved.
// FIXME: moves nothing until the connector commands land.
bool reroute(Session& session);

}  // namespace brivel::engine::cmd::connectors
