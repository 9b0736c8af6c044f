#include "layout/outline/outline.h"

#include "doc/block/block.h"
#include "doc/block/block_list.h"
#include "doc/style/resolved.h"
#include "doc/style/style_sheet.h"

#include <algorithm>
#include <iterator>

namespace brivel::layout::outline {

namespace {

uint8_t shown_level(const OutlineView& view) {
  return view.show_level >= 1 && view.show_level <= 9 ? view.show_level : BODY_LEVEL;
}

}  // namespace

uint8_t level_of(const doc::Block& block, const doc::StyleSheet& styles) {
  const doc::Paragraph* para = block.para();
  if (!para) return BODY_LEVEL;
  const std::optional<uint8_t> level = styles.resolve_para_in(para->props, nullptr).outline_level;
  if (level && *level < 9) return static_cast<uint8_t>(*level + 1);
  return BODY_LEVEL;
}

std::vector<uint8_t> levels(const doc::BlockList& blocks, const doc::StyleSheet& styles) {
  std::vector<uint8_t> out;
  out.reserve(blocks.size());
  for (const Arc<doc::Block>& block : blocks) out.push_back(level_of(*block, styles));
  return out;
}

std::vector<uint8_t> hidden(std::span<const uint8_t> levels, const OutlineView& view) {
  const uint8_t shown = shown_level(view);
  std::vector<uint8_t> out(levels.size(), 0);
  // The collapsed set is walked beside the blocks, both ascending.
  auto next_collapsed = view.collapsed.begin();
  // The level of the heading whose collapsed content is being walked; 0
  // while the marker is off (no block has level 0).
  uint8_t marker = 0;
  for (size_t i = 0; i < levels.size(); ++i) {
    const uint8_t level = levels[i];
    if (marker != 0 && marker < level) {
      out[i] = 1;
      continue;
    }
    marker = 0;
    if (shown < level) {
      out[i] = 1;
      continue;
    }
    if (level <= 9) {
      while (next_collapsed != view.collapsed.end() && *next_collapsed < i) ++next_collapsed;
      if (next_collapsed != view.collapsed.end() && *next_collapsed == i) marker = level;
    }
  }
  return out;
}

HiddenBlocks::HiddenBlocks(std::span<const uint8_t> levels, const OutlineView& view)
    : m_levels(levels), m_shown(shown_level(view)) {
  // A collapsed heading is shown when no earlier region holds it and the
  // shown level reaches it; its region runs to the next block of its
  // level or higher. A heading inside a region ends before that region
  // does, so the regions never overlap.
  for (size_t c : view.collapsed) {
    if (c >= levels.size()) break;
    const uint8_t level = levels[c];
    if (level > 9 || level > m_shown) continue;
    if (!m_regions.empty() && c < m_regions.back().second) continue;
    size_t end = c + 1;
    while (end < levels.size() && levels[end] > level) ++end;
    if (end > c + 1) m_regions.emplace_back(c + 1, end);
  }
}

bool HiddenBlocks::operator[](size_t i) const {
  if (i >= m_levels.size()) return false;
  if (m_shown < m_levels[i]) return true;
  auto it = std::upper_bound(m_regions.begin(), m_regions.end(), i,
                             [](size_t x, const std::pair<size_t, size_t>& r) { return x < r.first; });
  return it != m_regions.begin() && i < std::prev(it)->second;
}

}  // namespace brivel::layout::outline
