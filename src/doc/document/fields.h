#pragma once
// Complex fields of a story: each fieldStart marker paired with its
// fieldEnd in the same block list, and the markers left without a partner.

#include "doc/core/position.h"
#include "doc/table/table.h"

#include <string>
#include <utility>
#include <vector>

namespace brivel::doc {

struct FieldRange {
  std::string instr;
  bool locked = false;
  /// The fieldStart and fieldEnd anchors.
  Pos start;
  Pos end;
  /// How many fields of the same block list were still open around this one.
  uint32_t depth = 0;

  friend bool operator==(const FieldRange&, const FieldRange&) = default;
};

namespace fields {

/// Block lists of tables nested deeper than this are not looked at.
inline constexpr uint32_t MAX_TABLE_DEPTH = 16;

struct Scan {
  std::vector<FieldRange> ranges;
  /// Anchors of markers without a partner, as (path, offset).
  std::vector<std::pair<Path, uint64_t>> unmatched;
};

/// Pairs the field markers of a story; ranges sorted by start.
Scan scan_story(StoryRef story, const BlockList& blocks);

/// The worker: appends the markers of `blocks` (at `path`) in document
/// order; leaves `path` as it found it.
void scan(StoryRef story, const BlockList& blocks, Path& path, uint32_t depth, Scan& out);

}  // namespace fields
}  // namespace brivel::doc
