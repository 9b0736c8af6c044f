/*
 * Translates between byte offsets and x positions on the lines of a finished layout. A line has
 * two forms: when its vis list is empty, x comes from the xs edges in logical order; otherwise
 * each cluster has its own placed box and level, odd levels running right to left. Both lists are
 * indexed by the cluster's number minus cl_start. off_at_x inverts x_of by trying the stops from
 * line_offsets, and x_spans turns bytes into clusters before spans turns those into x ranges.
 */
#include "layout/para/queries.h"

#include "layout/para/para_layout.h"

#include <algorithm>
#include <cmath>
#include <compare>

namespace brivel::layout::para {

namespace {

bool ends_with_break(ClusterKind kind) {
  return kind == ClusterKind::LineBreak || kind == ClusterKind::PageBreak || kind == ClusterKind::ColumnBreak;
}

bool ended_by_break(LineEnd end) {
  return end == LineEnd::LineBreak || end == LineEnd::PageBreak || end == LineEnd::ColumnBreak;
}

// The logical leading edge of a reordered cluster.
float leading_edge(const VisCl& v) { return v.level % 2 == 1 ? v.x + v.w : v.x; }
// Its trailing edge.
float trailing_edge(const VisCl& v) { return v.level % 2 == 1 ? v.x : v.x + v.w; }

}  // namespace

std::vector<uint64_t> line_offsets(const ParaLayout& layout, uint64_t index) {
  std::vector<uint64_t> out;
  if (index >= layout.lines.size()) return out;
  const Line& line = layout.lines[index];
  for (uint64_t c = line.cl_start; c < line.cl_end && c < layout.clusters.size(); ++c)
    out.push_back(layout.clusters[c].start);
  const bool has_clusters = line.cl_end > line.cl_start;
  bool last_is_break = false;
  if (has_clusters && line.cl_end - 1 < layout.clusters.size())
    last_is_break = ends_with_break(layout.clusters[line.cl_end - 1].kind);
  const bool is_last_line = index + 1 == layout.lines.size();
  // With clusters starting at 0, 1 and 2 and a line end of 3, a wrapped line in mid-paragraph
  // gives 0, 1, 2, while the last line also gives 3. A line without clusters still gets one stop,
  // so a caret can stand on it.
  if (!has_clusters || (line.brk != LineEnd::Wrapped && !last_is_break) ||
      (line.brk == LineEnd::Wrapped && is_last_line && !last_is_break))
    out.push_back(line.end);
  return out;
}

std::optional<float> x_of(const ParaLayout& layout, uint64_t index, uint64_t offset) {
  if (index >= layout.lines.size()) return std::nullopt;
  const Line& line = layout.lines[index];
  const std::vector<VisCl>& vis = line.sides().vis;
  if (vis.empty()) {
    for (uint64_t c = line.cl_start; c < line.cl_end; ++c) {
      if (c >= layout.clusters.size()) return std::nullopt;
      const Cluster& cl = layout.clusters[c];
      // Takes the first cluster that contains or follows the offset, so an offset inside a cluster
      // snaps to its leading edge and one before the line gives the line's first edge.
      if (cl.start >= offset || layout.glyphs.end_of(cl) > offset) {
        const uint64_t i = c - line.cl_start;
        const LineXs xs = layout.xs(line);
        if (i < xs.size()) return xs[i];
        return std::nullopt;
      }
    }
    if (!line.has_xs()) return std::nullopt;
    return line.back_x();
  }
  for (uint64_t c = line.cl_start; c < line.cl_end; ++c) {
    if (c >= layout.clusters.size()) return std::nullopt;
    const Cluster& cl = layout.clusters[c];
    if (layout.glyphs.end_of(cl) > offset || cl.start >= offset) {
      const uint64_t i = c - line.cl_start;
      if (i >= vis.size()) return std::nullopt;
      const VisCl& v = vis[i];
      if (i == 0 || offset > cl.start) return leading_edge(v);
      const VisCl& prev = vis[i - 1];
      // Only an offset at or before the cluster's start gets here. If the previous cluster has
      // level 1, x 10 and width 5 and this one has level 0, the caret goes to 10, the left edge
      // where the right-to-left run ends.
      if (prev.level > v.level) return trailing_edge(prev);
      return leading_edge(v);
    }
  }
  return end_x(line);
}

uint64_t line_of(const ParaLayout& layout, uint64_t offset) {
  const size_t n = layout.lines.size();
  for (size_t j = 0; j < n; ++j) {
    if (j + 1 == n) return j;
    const Line& line = layout.lines[j];
    if (offset < layout.lines[j + 1].start) return j;
    if (ended_by_break(line.brk) && offset < line.end) return j;
  }
  return 0;
}

std::vector<XSpan> x_spans(const ParaLayout& layout, uint64_t index, uint64_t start, uint64_t end) {
  if (index >= layout.lines.size()) return {};
  const Line& line = layout.lines[index];
  if (line.sides().vis.empty()) {
    const auto a = x_of(layout, index, start);
    const auto b = x_of(layout, index, end);
    if (a && b) return {{*a, *b}};
    return {};
  }
  std::optional<uint64_t> first;
  uint64_t last = 0;
  for (uint64_t c = line.cl_start; c < line.cl_end && c < layout.clusters.size(); ++c) {
    const Cluster& cl = layout.clusters[c];
    // A cluster touched only in part counts whole: bytes [5, 6) select all of a cluster covering
    // [4, 7).
    if (cl.start < end && layout.glyphs.end_of(cl) > start) {
      if (!first) first = c;
      last = c;
    }
  }
  if (!first) return {};
  return spans(layout, line, *first, last + 1);
}

uint64_t off_at_x(const ParaLayout& layout, uint64_t index, float x) {
  if (index >= layout.lines.size()) return layout.text_len;
  const Line& line = layout.lines[index];
  uint64_t best = line.start;
  float best_distance = INFINITY;
  bool have_best = false;
  const LineXs xs = layout.xs(line);
  for (uint64_t stop : line_offsets(layout, index)) {
    std::optional<float> sx;
    if (!line.sides().vis.empty()) {
      sx = x_of(layout, index, stop);
    } else {
      // Without reordering the stop's x is the xs entry of its cluster, or
      // the line's end.
      const uint64_t n = line.cl_end - line.cl_start;
      uint64_t i = n;
      for (uint64_t c = line.cl_start; c < line.cl_end && c < layout.clusters.size(); ++c)
        if (layout.clusters[c].start == stop) {
          i = c - line.cl_start;
          break;
        }
      if (i < xs.size()) sx = xs[i];
    }
    // A stop without a position gets the largest finite distance, so it loses to one placed nearer
    // but can still be the answer when no stop has an x.
    const float distance = sx ? std::fabs(*sx - x) : 3.4028235e38f;
    // The first stop is taken whatever its distance, so a NaN x yields the first stop. The strict
    // comparison keeps the earlier stop on a tie.
    if (!have_best || distance < best_distance) {
      best = stop;
      best_distance = distance;
      have_best = true;
    }
  }
  return best;
}

float end_x(const Line& line) {
  const LineSides& sides = line.sides();
  const float hyphen = sides.hyphen ? sides.hyphen->advance : 0.0f;
  if (!sides.vis.empty()) {
    const VisCl& v = sides.vis.back();
    // The hyphen extends the line in the last cluster's own direction: at an odd level with x 40
    // and a hyphen of 3, the end is 37.
    return v.level % 2 == 1 ? v.x - hyphen : v.x + v.w + hyphen;
  }
  return line.has_xs() ? line.back_x() : line.left;
}

float visual_end_x(const Line& line) {
  // Starting from the logical end keeps the hyphen in the result; the loop then only moves x
  // outwards. NaN edges are skipped, and a NaN start is replaced by the first usable edge.
  float x = end_x(line);
  if (line.sides().vis.empty()) return x;
  for (const VisCl& v : line.sides().vis) {
    if (!line.rtl) {
      const float right = v.x + v.w;
      if (!std::isnan(right)) x = std::isnan(x) ? right : std::max(x, right);
    } else if (!std::isnan(v.x)) {
      x = std::isnan(x) ? v.x : std::min(x, v.x);
    }
  }
  return x;
}

std::vector<XSpan> spans(const ParaLayout& layout, const Line& line, uint64_t first, uint64_t end) {
  first = std::max<uint64_t>(first, line.cl_start);
  end = std::min<uint64_t>(end, line.cl_end);
  if (first >= end) return {};
  std::vector<XSpan> out;
  const std::vector<VisCl>& vis = line.sides().vis;
  if (!vis.empty()) {
    std::vector<XSpan> parts;
    for (uint64_t c = first; c < end; ++c) {
      const uint64_t i = c - line.cl_start;
      if (i >= vis.size()) break;
      const VisCl& v = vis[i];
      if (v.w > 0) parts.push_back({v.x, v.x + v.w});
    }
    std::sort(parts.begin(), parts.end(), [](const XSpan& a, const XSpan& b) {
      // A plain less-than is no valid sort order once a NaN is present; strong_order ranks every
      // float.
      return std::strong_order(a.first, b.first) < 0;
    });
    for (const XSpan& p : parts) {
      // Sorted parts need comparing only with the last range: 0 to 10 and 10.005 to 20 become 0 to
      // 20. The maximum matters when a part lies inside the range before it.
      if (!out.empty() && p.first <= out.back().second + 0.01f)
        out.back().second = std::max(out.back().second, p.second);
      else
        out.push_back(p);
    }
    return out;
  }
  const LineXs xs = layout.xs(line);
  const uint64_t i = first - line.cl_start;
  if (i >= xs.size()) return {};
  const uint64_t j = end - line.cl_start;
  // An end beyond the stored edges falls back to the last one.
  const float to = j < xs.size() ? xs[j] : xs.back();
  out.push_back({xs[i], to});
  return out;
}

}  // namespace brivel::layout::para
