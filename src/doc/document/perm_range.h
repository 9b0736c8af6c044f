#pragma once
// PermRange: one range that may be edited while the document is protected,
// from just after its permStart anchor to its permEnd anchor (or to the end
// of its story when the end is missing).

#include "doc/core/position.h"

#include <cstdint>
#include <string>

namespace brivel::doc {

struct PermRange {
  uint32_t id = 0;
  /// The group allowed to edit; empty: none.
  std::string group;
  /// The single user allowed to edit; empty: none.
  std::string editor;
  /// The permStart anchor's offset + 3.
  Pos start;
  /// The permEnd anchor, or the end of the story.
  Pos end;

  /// True when the group is "everyone" in any ASCII letter case.
  bool everyone() const;

  friend bool operator==(const PermRange&, const PermRange&) = default;
};

}  // namespace brivel::doc
