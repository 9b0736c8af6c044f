#pragma once
// The index module: the index that an INDEX field's paragraph heads.

#include "engine/command.h"

#include <cstddef>
#include <cstdint>

namespace brivel::engine::cmd::index {

/// The leader code that keeps the index's present tab leader.
inline constexpr uint8_t KEEP_LEADER = 255;

/// Rebuilds the index whose INDEX field the body block holds, replacing
/// the "ListEntry" paragraphs right after it; a block without one is left
/// alone.
// FIXME: succeeds and changes nothing until the index commands land.
[[nodiscard]] CmdResult<void> rebuild(Session& session, size_t block, uint8_t leader);

}  // namespace brivel::engine::cmd::index
