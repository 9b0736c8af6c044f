#pragma once
// What Outline view shows of the body: one outline level per top-level
// body block and, under a view's collapsed headings and shown level, which
// blocks it leaves out.
//
// A paragraph whose resolved outline level is below 9 is a heading of
// level (outline level + 1), 1 to 9; every other paragraph and every table
// is body text, level BODY_LEVEL. Both functions are pure: page layout
// leaves out the hidden blocks, and the outline commands decide with the
// same answers.

#include "doc/fwd.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>
#include <span>
#include <vector>

namespace brivel::layout::outline {

/// The level of body text and tables.
inline constexpr uint8_t BODY_LEVEL = 10;

/// What Outline view shows: the collapsed headings (top-level body block
/// indices), the shown level (0 shows every level), and the first-line-only
/// and hide-formatting switches.
struct OutlineView {
  std::set<size_t> collapsed;
  uint8_t show_level = 0;
  bool first_line_only = false;
  bool hide_formatting = false;

  friend bool operator==(const OutlineView&, const OutlineView&) = default;
};

/// The outline level of one block: 1 to 9 for a heading, BODY_LEVEL else.
uint8_t level_of(const doc::Block& block, const doc::StyleSheet& styles);

/// One level per block of `blocks`, in order.
std::vector<uint8_t> levels(const doc::BlockList& blocks, const doc::StyleSheet& styles);

/// One flag per level (1 = hidden). Walking in order with a collapsed-region
/// marker: a block is hidden while the marker is on and the block is deeper
/// than the heading that set it, or when it is deeper than the shown level;
/// a shown heading in the collapsed set turns the marker on.
std::vector<uint8_t> hidden(std::span<const uint8_t> levels, const OutlineView& view);

/// The answers of hidden() one block at a time, for callers that ask about
/// a few blocks of a long body: built from the collapsed headings alone
/// (each shown one hides the blocks up to the next of its level or
/// higher), so it costs what those regions hold, not the body's length.
/// The levels are read, not copied: they must outlive this.
class HiddenBlocks {
 public:
  HiddenBlocks(std::span<const uint8_t> levels, const OutlineView& view);
  /// Whether block i is hidden; false past the end.
  bool operator[](size_t i) const;

 private:
  std::span<const uint8_t> m_levels;
  uint8_t m_shown;
  // Disjoint, ascending [first, end) regions under shown collapsed headings.
  std::vector<std::pair<size_t, size_t>> m_regions;
};

}  // namespace brivel::layout::outline
