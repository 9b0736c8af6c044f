#pragma once
// What Outline view shows of the body: one outline level per top-level
// body block and, under a view's collapsed headings and shown level, which
// blocks it leaves out; where a heading's subtree ends and how far each
// shown block is indented; the copy of a paragraph the view lays out and
// the symbol in front of it.
//
// A paragraph whose resolved outline level is below 9 is a heading of
// level (outline level + 1), 1 to 9; every other paragraph and every table
// is body text, level BODY_LEVEL. The level functions are pure: page layout
// leaves out the hidden blocks and indents the others, and the outline
// commands decide with the same answers.

#include "layout/fwd.h"

#include "doc/fwd.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>
#include <span>
#include <vector>

namespace brivel::layout::page {
struct Placed;
}

namespace brivel::layout::outline {

/// The level of body text and tables.
inline constexpr uint8_t BODY_LEVEL = 10;
/// The indent of one outline level, points.
inline constexpr float LEVEL_INDENT = 21.6f;
/// The room left of a shown paragraph for its symbol, points.
inline constexpr float SYMBOL_GUTTER = 16;
/// The least width a shown paragraph is laid out in, points.
inline constexpr float MIN_TEXT_WIDTH = 72;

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

/// The end of block i's subtree: for a heading, the first later block of
/// its level or higher (or the end of the list); i + 1 for body text; i
/// past the end.
size_t subtree_end(std::span<const uint8_t> levels, size_t i);

/// Whether the heading at i has blocks under it (its subtree reaches past
/// i + 1); false for body text and past the end.
bool has_children(std::span<const uint8_t> levels, size_t i);

/// The left indent of block i, points: (level − 1) steps for a heading,
/// for body text one step deeper than the nearest heading before it (0
/// without one, and past the end).
float indent(std::span<const uint8_t> levels, size_t i);

/// indent() of every block, in one walk.
std::vector<float> indents(std::span<const uint8_t> levels);

/// The copy of `para` that Outline view lays out: no indents of its own,
/// left aligned, no page break before, no dropped capital. With `plain`
/// (formatting not shown) also without style, outline level, shading and
/// borders, its numbering written into it, and only the character
/// properties `plain_chars` keeps.
doc::Paragraph outline_para(const doc::Document& document, const doc::Paragraph& para, bool plain);

/// The character properties that remain when formatting is not shown:
/// hidden, languages, proofing, direction, links and revision marks.
doc::CharProps plain_chars(const doc::CharProps& props);

/// The outline symbol in front of a shown paragraph whose first line's
/// top-left corner is (x, y): a grey disc with a minus (a plus when the
/// heading has children) for a heading, with a grey wavy line under its
/// first line when its children are collapsed; a grey dot for body text.
/// Nothing when the layout has no lines.
std::vector<page::Placed> symbol_items(const para::ParaLayout& layout, float x, float y, uint8_t level,
                                       bool has_children, bool collapsed);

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
