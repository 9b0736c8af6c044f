#pragma once
// PendingMove: text cut with change tracking on, waiting for the next paste
// to become a tracked move.

#include <cstdint>

namespace brivel::engine::cmd::review {

// FIXME: the review commands add what a move needs besides its move-from
// revision when they land.
struct PendingMove {
  /// The index of the move-from revision, which no new revision reuses
  /// while the move is pending.
  uint32_t from_revision = 0;

  friend bool operator==(const PendingMove&, const PendingMove&) = default;
};

}  // namespace brivel::engine::cmd::review
