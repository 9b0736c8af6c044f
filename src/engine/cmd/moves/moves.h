#pragma once
// Tracked moves: a cut made while changes are tracked stays in place as a
// move-from deletion, and the next formatted paste becomes its move-to.

#include "engine/cmd_error.h"
#include "engine/fwd.h"

#include <cstdint>
#include <optional>

namespace brivel::engine::cmd::moves {

/// Decides whether a cut becomes a tracked move; when it does, marks the
/// selection deleted under a move-from revision, keeps the pending move and
/// answers true. False: the caller deletes the selection itself.
// FIXME: never takes the cut until the review commands land.
[[nodiscard]] CmdResult<bool> cut_tracked(Session& session);

/// The move-to revision for a paste that completes the pending move, or
/// nothing when the paste is no move.
// FIXME: never completes a move until the review commands land.
std::optional<uint32_t> take_paste(Session& session);

}  // namespace brivel::engine::cmd::moves
