#pragma once
// PendingMove: text cut with change tracking on, waiting for the next paste
// to become a tracked move.

#include <cstdint>
#include <string>

namespace brivel::engine::cmd::review {

struct PendingMove {
  /// The index of the move-from revision, which no new revision reuses
  /// while the move is pending.
  uint32_t from_revision = 0;
  /// The plain text of the cut; only a paste of the same text completes
  /// the move.
  std::string text;
  /// The user who cut; another user's paste is no move.
  std::string author;

  friend bool operator==(const PendingMove&, const PendingMove&) = default;
};

}  // namespace brivel::engine::cmd::review
