/*
 * Resolves embedding levels for a whole paragraph, then uses them to rearrange one line at a time.
 * `reorder_line` looks up a level for each cluster by its start byte, adjusts the white space, and
 * asks `visual_order` for the sequence in which to lay the clusters out from left to right.
 * Results stay indexed by logical position, so only the x values show the visual order.
 */
#include "layout/para/bidi.h"

#include "layout/para/para_layout.h"
#include "unicode/bidi.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <algorithm>

namespace brivel::layout::para {

std::vector<uint8_t> bidi_levels(std::string_view text, ParaDirection direction) {
  if (direction == ParaDirection::LeftToRight) {
    // No ASCII character is of a right-to-left class, so only the others
    // are looked up.
    bool any_rtl = false;
    for (size_t pos = 0; pos < text.size() && !any_rtl;) {
      if (static_cast<uint8_t>(text[pos]) < 0x80) {
        ++pos;
        continue;
      }
      const unicode::Decoded d = unicode::decode_utf8(text, pos);
      const unicode::BidiClass c = unicode::bidi_class(d.cp);
      any_rtl = c == unicode::BidiClass::R || c == unicode::BidiClass::AL;
      pos += d.len;
    }
    if (!any_rtl) return {};
  }
  // A right-to-left paragraph gets here without the scan, since even purely Latin text in it needs
  // levels above the paragraph's 1.
  return unicode::bidi_levels_of_bytes(text, direction == ParaDirection::RightToLeft ? 1 : 0);
}

std::vector<uint64_t> visual_order(std::span<const uint8_t> levels) {
  std::vector<uint64_t> order(levels.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  uint8_t highest = 0;
  uint8_t lowest_odd = 0xFF;
  for (uint8_t l : levels) {
    highest = std::max(highest, l);
    if (l % 2 == 1) lowest_odd = std::min(lowest_odd, l);
  }
  // With no odd level there is nothing to reverse, so logical order stands.
  if (lowest_odd == 0xFF) return order;
  // Each pass works on the order left by the one before. Levels 0 1 2 2 1 give 0 1 3 2 4 after
  // level 2, then 0 4 2 3 1 after level 1.
  for (unsigned level = highest; level >= lowest_odd; --level) {
    for (size_t i = 0; i < order.size();) {
      if (levels[order[i]] < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < order.size() && levels[order[j]] >= level) ++j;
      std::reverse(order.begin() + static_cast<ptrdiff_t>(i), order.begin() + static_cast<ptrdiff_t>(j));
      i = j;
    }
    if (level == 0) break;
  }
  return order;
}

void reorder_line(Line& line, std::vector<float>& xs, const ParaLayout& layout, uint8_t para_level, float width) {
  const size_t first = static_cast<size_t>(std::min<uint64_t>(line.cl_start, layout.clusters.size()));
  const size_t last = static_cast<size_t>(std::clamp<uint64_t>(line.cl_end, first, layout.clusters.size()));
  const size_t n = last - first;
  if (n == 0 || xs.size() < n + 1) return;

  std::vector<uint8_t> levels(n);
  for (size_t i = 0; i < n; ++i) {
    const uint64_t start = layout.clusters[first + i].start;
    // Empty levels, as for plain left-to-right text, fall back to the paragraph level.
    levels[i] = start < layout.sides().levels.size() ? layout.sides().levels[start] : para_level;
  }
  // Trailing white space and white space before tabs and line breaks takes
  // the paragraph level.
  bool trailing = true;
  for (size_t i = n; i-- > 0;) {
    switch (layout.clusters[first + i].kind) {
      case ClusterKind::Tab:
      case ClusterKind::LineBreak:
        levels[i] = para_level;
        trailing = true;
        break;
      case ClusterKind::Space:
      case ClusterKind::PageBreak:
      case ClusterKind::ColumnBreak:
      case ClusterKind::Invisible:
        if (trailing) levels[i] = para_level;
        break;
      default: trailing = false; break;
    }
  }
  if (para_level == 0 && std::all_of(levels.begin(), levels.end(), [](uint8_t l) { return l == 0; })) return;

  const float hyphen = line.sides().hyphen ? line.sides().hyphen->advance : 0.0f;
  std::vector<float> widths(n);
  float total = 0;
  for (size_t i = 0; i < n; ++i) {
    widths[i] = xs[i + 1] - xs[i];
    // The last logical cluster's step includes the hyphen, which is taken out here and put back in
    // `xs[n]`.
    if (i + 1 == n) widths[i] -= hyphen;
    total += widths[i];
  }
  float x = xs[0];
  // With width 100, a start of 10 and a total of 60, x becomes 30, so the line ends 10 short of
  // the right edge.
  if (para_level % 2 == 1) x = width - xs[0] - total;

  std::vector<VisCl>& vis = line.sides_mut().vis;
  vis.assign(n, VisCl{});
  for (uint64_t pos : visual_order(levels)) {
    vis[pos] = VisCl{x, widths[pos], levels[pos]};
    x += widths[pos];
  }
  for (size_t i = 0; i < n; ++i) xs[i] = vis[i].x;
  const VisCl& end = vis[n - 1];
  // The logical end is the left edge of a right-to-left cluster, so the hyphen extends leftwards
  // there.
  xs[n] = end.level % 2 == 1 ? end.x - hyphen : end.x + end.w + hyphen;
  xs.resize(n + 1);
}

}  // namespace brivel::layout::para
