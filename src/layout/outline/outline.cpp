#include "layout/outline/outline.h"

#include "layout/page/placed.h"
#include "layout/para/para_layout.h"

#include "doc/block/block.h"
#include "doc/block/block_list.h"
#include "doc/document/document.h"
#include "doc/style/resolved.h"
#include "doc/style/style_sheet.h"
#include "doc/text/paragraph.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace brivel::layout::outline {

namespace {

uint8_t shown_level(const OutlineView& view) {
  return view.show_level >= 1 && view.show_level <= 9 ? view.show_level : BODY_LEVEL;
}

bool is_heading(uint8_t level) { return level <= 9; }

// A heading steps in by its level less one; body text one step deeper than
// the heading before it (`heading`, 0 for none).
float indent_of(uint8_t level, uint8_t heading) {
  if (is_heading(level)) return static_cast<float>(std::max(level, uint8_t{1}) - 1) * LEVEL_INDENT;
  return static_cast<float>(heading) * LEVEL_INDENT;
}

// The symbols' grey, and the white of the sign on a heading's disc.
constexpr doc::Rgb SYMBOL_GREY{110, 110, 110};
constexpr doc::Rgb SIGN_WHITE{255, 255, 255};

float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

page::Placed disc(float cx, float cy, float radius) {
  page::Shape shape;
  shape.kind = doc::ShapeKind::Ellipse;
  shape.fill = SYMBOL_GREY;
  shape.rect = {finite_or_zero(cx - radius), finite_or_zero(cy - radius), finite_or_zero(2 * radius),
                finite_or_zero(2 * radius)};
  return page::Placed{std::move(shape)};
}

page::Placed stroke(doc::BorderStyle style, float width, doc::Rgb color, float x0, float y0, float x1, float y1) {
  doc::Border border;
  border.style = style;
  border.width = width;
  border.color = color;
  border.space = 0;
  return page::Placed{page::Rule{border, finite_or_zero(x0), finite_or_zero(y0), finite_or_zero(x1),
                                 finite_or_zero(y1)}};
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

size_t subtree_end(std::span<const uint8_t> levels, size_t i) {
  if (i >= levels.size()) return i;
  if (!is_heading(levels[i])) return i + 1;
  size_t end = i + 1;
  while (end < levels.size() && levels[end] > levels[i]) ++end;
  return end;
}

bool has_children(std::span<const uint8_t> levels, size_t i) { return subtree_end(levels, i) > i + 1; }

float indent(std::span<const uint8_t> levels, size_t i) {
  if (i >= levels.size()) return 0;
  uint8_t heading = 0;
  if (!is_heading(levels[i])) {
    for (size_t j = i; j-- > 0 && heading == 0;)
      if (is_heading(levels[j])) heading = levels[j];
  }
  return indent_of(levels[i], heading);
}

std::vector<float> indents(std::span<const uint8_t> levels) {
  std::vector<float> out;
  out.reserve(levels.size());
  uint8_t heading = 0;
  for (const uint8_t level : levels) {
    out.push_back(indent_of(level, heading));
    if (is_heading(level)) heading = level;
  }
  return out;
}

doc::CharProps plain_chars(const doc::CharProps& props) {
  doc::CharProps out;
  out.hidden = props.hidden;
  out.lang = props.lang;
  out.no_proof = props.no_proof;
  out.rtl = props.rtl;
  out.cs = props.cs;
  out.lang_bidi = props.lang_bidi;
  out.link = props.link;
  out.ins = props.ins;
  out.del = props.del;
  return out;
}

doc::Paragraph outline_para(const doc::Document& document, const doc::Paragraph& para, bool plain) {
  doc::Paragraph out = para;
  doc::ParaProps& props = out.props.make_mut();
  // The view indents by level; an indent in characters would take the place
  // of the zero point indents, so those are cancelled too.
  props.indent_left = 0;
  props.indent_right = 0;
  props.indent_first = 0;
  props.cancel_char_indents(true, true, true);
  props.align = doc::Align::Left;
  props.page_break_before = false;
  props.drop_cap = 0;
  if (!plain) return out;
  // The list label stays when the style that gave it goes.
  if (!props.numbering) props.numbering = document.styles->resolve_para_in(para.props, nullptr).numbering;
  props.style.reset();
  props.outline_level.reset();
  props.shading.reset();
  props.borders.reset();
  for (doc::Run& run : out.runs) run.props = plain_chars(*run.props);
  out.mark = plain_chars(out.mark);
  return out;
}

std::vector<page::Placed> symbol_items(const para::ParaLayout& layout, float x, float y, uint8_t level,
                                       bool has_children, bool collapsed) {
  std::vector<page::Placed> out;
  if (layout.lines.empty()) return out;
  const para::Line& line = layout.lines.front();
  const float rise = line.baseline - line.top;
  // Centred in the gutter left of the text, at about the height of the
  // first line's lower-case letters.
  const float cx = x - SYMBOL_GUTTER + 6;
  const float cy = y + std::max(rise, 4.0f) * 0.62f;
  if (!is_heading(level)) {
    out.push_back(disc(cx, cy, 2));
    return out;
  }
  out.push_back(disc(cx, cy, 4.6f));
  out.push_back(stroke(doc::BorderStyle::Single, 1.1f, SIGN_WHITE, cx - 2.6f, cy, cx + 2.6f, cy));
  if (has_children) out.push_back(stroke(doc::BorderStyle::Single, 1.1f, SIGN_WHITE, cx, cy - 2.6f, cx, cy + 2.6f));
  if (collapsed) {
    const float end = !line.has_xs() ? 12.0f : std::max(line.back_x(), 12.0f);
    const float under = y + rise + 3;
    out.push_back(stroke(doc::BorderStyle::Wave, 0.75f, SYMBOL_GREY, x, under, x + end, under));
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
