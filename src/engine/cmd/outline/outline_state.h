#pragma once
// OutlineState: the Outline view's state, kept in the view state: the
// collapsed headings (block index and the text hash that recognises the
// heading again after edits), the level shown and two display switches.
// Not part of the document or of undo steps; written to JSON only.

#include "json/value.h"
#include "layout/outline/outline.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace brivel::engine::cmd::outline {

struct OutlineState {
  /// (body block index, text hash), ascending by index, each index once.
  std::vector<std::pair<size_t, uint64_t>> collapsed;
  /// 0 shows every level; 1 to 9 shows headings down to that level.
  uint8_t show_level = 0;
  bool first_line_only = false;
  bool hide_formatting = false;

  /// What the page layout shows: the collapsed indices (hashes dropped)
  /// and the other three fields.
  layout::outline::OutlineView view() const;

  /// {"collapsed": [[index, hash], ...], "firstLineOnly", "hideFormatting", "showLevel"}.
  json::Value to_value() const;

  friend bool operator==(const OutlineState&, const OutlineState&) = default;
};

}  // namespace brivel::engine::cmd::outline
