#pragma once
// Where a position of a laid-out story shows on its page.

#include "layout/page/placed.h"

#include "doc/core/position.h"

#include <cstdint>
#include <optional>

namespace brivel::layout::page {

/// The caret at a position: its page (from 0), x, the top of its line and
/// the line's height, points in page coordinates.
struct Caret {
  uint64_t page = 0;
  float x = 0;
  float y = 0;
  float height = 0;
  friend bool operator==(const Caret&, const Caret&) = default;
};

/// The caret at `pos`: on the preferred page first, then on every page in
/// order; nothing when the position's paragraph is on no page.
std::optional<Caret> caret_on(const DocLayout& layout, const doc::Pos& pos, uint64_t preferred_page);

}  // namespace brivel::layout::page
