/*
 * Keeps a laid-out paragraph's rarer data out of its small records and reads it back. A lone glyph
 * at the origin, a short cluster length and summed line positions stay in the records; other
 * glyphs, long ends, uneven positions and side lists go to heap records made on first use. Readers
 * get a shared empty record when none exists, so reading allocates none. The `fit` steps belong
 * after filling: they trim spare room and drop records that hold nothing.
 */
#include "layout/para/para_layout.h"

#include <algorithm>
#include <bit>

namespace brivel::layout::para {

const doc::ResolvedPara& SharedPara::fallback() {
  static const doc::ResolvedPara empty;
  return empty;
}

// Binary search, so `extents` must stay sorted by cluster. A cluster without an entry gets a zero
// record that still names it.
ClusterExtent ParaLayout::extent(uint64_t index) const {
  const std::vector<ClusterExtent>& extents = sides().extents;
  const auto it = std::lower_bound(extents.begin(), extents.end(), index,
                                   [](const ClusterExtent& e, uint64_t i) { return e.cluster < i; });
  if (it != extents.end() && it->cluster == index) return *it;
  return ClusterExtent{.cluster = static_cast<uint32_t>(index)};
}

void GlyphStore::assign_other(Cluster& c, std::span<const Glyph> glyphs) {
  if (glyphs.empty()) {
    c.glyphs = GlyphForm::None;
    c.glyph = 0;
    return;
  }
  assign_table(c, glyphs);
}

// With 5 glyphs and 2 spans stored, adding 3 glyphs sets `c.glyph` to 2 and appends span {5, 8}. A
// span `c` had before stays in the lists unused. `glyphs` must not point into the table, which the
// insert may move.
void GlyphStore::assign_table(Cluster& c, std::span<const Glyph> glyphs) {
  Lists& l = lists();
  const uint32_t first = uint32_t(l.table.size());
  l.table.insert(l.table.end(), glyphs.begin(), glyphs.end());
  c.glyphs = GlyphForm::Table;
  c.glyph = uint32_t(l.spans.size());
  l.spans.push_back(GlyphSpan{first, uint32_t(l.table.size())});
}

// The returned span points into the table, so the next glyphs added can invalidate it. It is empty
// for a cluster without glyphs or with an index out of range.
std::span<Glyph> GlyphStore::edit(Cluster& c) {
  if (c.glyphs == GlyphForm::One) {
    const Glyph one{.id = c.glyph};
    assign_table(c, std::span<const Glyph>(&one, 1));
  }
  if (c.glyphs != GlyphForm::Table || !m_lists || c.glyph >= m_lists->spans.size()) return {};
  const GlyphSpan s = m_lists->spans[c.glyph];
  std::vector<Glyph>& table = m_lists->table;
  if (s.first > s.end || s.end > table.size()) return {};
  return std::span<Glyph>(table.data() + s.first, s.end - s.first);
}

// `c.start` must already be set, as `set_range` does, because it is the key here.
void GlyphStore::set_long_end(Cluster& c, uint32_t e) {
  c.len = LONG_CLUSTER;
  std::vector<std::pair<uint32_t, uint32_t>>& long_ends = lists().long_ends;
  // Clusters come front to back, so the new entry nearly always goes last.
  if (long_ends.empty() || long_ends.back().first < c.start) {
    long_ends.emplace_back(c.start, e);
    return;
  }
  const auto it = std::lower_bound(long_ends.begin(), long_ends.end(), c.start,
                                   [](const std::pair<uint32_t, uint32_t>& p, uint32_t v) { return p.first < v; });
  if (it != long_ends.end() && it->first == c.start) it->second = e;
  else long_ends.insert(it, {c.start, e});
}

uint32_t GlyphStore::long_end(uint32_t start) const {
  const std::vector<std::pair<uint32_t, uint32_t>>& ends = long_ends();
  const auto it = std::lower_bound(ends.begin(), ends.end(), start,
                                   [](const std::pair<uint32_t, uint32_t>& p, uint32_t v) { return p.first < v; });
  // A record marked long that this store was never told of ends where it
  // starts.
  return it != ends.end() && it->first == start ? it->second : start;
}

// Clusters given table glyphs after the mark must be dropped or reassigned, since their span
// indexes will be reused. Long ends stay.
void GlyphStore::truncate(Mark m) {
  if (!m_lists) return;
  if (m.table < m_lists->table.size()) m_lists->table.resize(m.table);
  if (m.spans < m_lists->spans.size()) m_lists->spans.resize(m.spans);
}

const GlyphStore::Lists& GlyphStore::no_lists() {
  static const Lists none;
  return none;
}

const LineSides& Line::no_sides() {
  static const LineSides none;
  return none;
}

namespace {

// Unlike `==`, this tells 0 from -0 and lets a NaN match itself.
bool same_bits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

}  // namespace

// Positions 72, 82, 87, 95 with widths 10, 5, 6 count as summed: 82 and 87 match, and the last is
// stored apart, so it need not be 93. The cluster range must be set first, and the widths must not
// change afterwards, or the positions read back would shift.
void Line::keep_xs(std::span<const float> xs, std::span<const Cluster> clusters) {
  const size_t n = cl_end >= cl_start ? size_t(cl_end - cl_start) : 0;
  bool summed = cl_end >= cl_start && cl_end <= clusters.size() && xs.size() == n + 1;
  // Added up as LineXs adds them, so reading them back gives these bits.
  for (size_t i = 1; summed && i < n; ++i) summed = same_bits(xs[i - 1] + clusters[cl_start + i - 1].width, xs[i]);
  if (summed) {
    summed_xs = true;
    first_x = xs.front();
    last_x = xs.back();
    if (m_sides) m_sides->xs.clear();
  } else {
    set_xs(std::vector<float>(xs.begin(), xs.end()));
  }
}

// Clearing the summed fields keeps lines with equal lists equal under the default comparison.
void Line::set_xs(std::vector<float> xs) {
  summed_xs = false;
  first_x = 0;
  last_x = 0;
  if (!xs.empty() || m_sides) sides_mut().xs = std::move(xs);
}

LineXs::LineXs(const Line& line, std::span<const Cluster> clusters) {
  if (!line.summed_xs) {
    const std::vector<float>& kept = line.sides().xs;
    m_data = kept.data();
    m_size = kept.size();
    return;
  }
  // `keep_xs` sums only lines whose clusters are all in the paragraph.
  const size_t first = std::min<size_t>(line.cl_start, clusters.size());
  const size_t n = std::clamp<size_t>(line.cl_end, first, clusters.size()) - first;
  float* out = m_inline.data();
  // Up to 63 clusters, with their 64 positions, fit without a heap allocation.
  if (n + 1 > INLINE) {
    m_heap.resize(n + 1);
    out = m_heap.data();
  }
  out[0] = line.first_x;
  // The additions must run left to right from `first_x`, since float rounding depends on the
  // order.
  for (size_t i = 1; i < n; ++i) out[i] = out[i - 1] + clusters[first + i - 1].width;
  out[n] = line.last_x;
  m_data = out;
  m_size = n + 1;
}

const ParaSides& ParaLayout::no_sides() {
  static const ParaSides none;
  return none;
}

namespace {

template <typename T>
void fit(std::vector<T>& v) {
  // At 160 entries up to 10 spare ones are tolerated; below 16 entries, none.
  if (v.capacity() > v.size() + v.size() / 16) v.shrink_to_fit();
}

// No drop cap, every field as a new record has it (floats by their bits).
bool no_drop(const DropCap& d) {
  return !d.present && d.clusters == 0 && d.lines == 0 && std::bit_cast<uint32_t>(d.width) == 0 &&
         std::bit_cast<uint32_t>(d.letter_width) == 0;
}

}  // namespace

void GlyphStore::fit() {
  if (!m_lists) return;
  // Long ends count too: without them `end_of` would return a long cluster's start.
  if (m_lists->table.empty() && m_lists->spans.empty() && m_lists->long_ends.empty()) {
    m_lists.reset();
    return;
  }
  // Qualified because the member `fit` hides the free template.
  brivel::layout::para::fit(m_lists->table);
  brivel::layout::para::fit(m_lists->spans);
}

void Line::fit_sides() {
  if (!m_sides) return;
  LineSides& s = *m_sides;
  if (s.xs.empty() && s.leaders.empty() && s.vis.empty() && !s.hyphen) {
    m_sides.reset();
    return;
  }
  fit(s.xs);
  fit(s.leaders);
  fit(s.vis);
}

void ParaLayout::fit_sides() {
  if (!m_sides) return;
  ParaSides& s = *m_sides;
  // A field added to `ParaSides` must be tested here too, or it could be dropped with the record.
  if (no_drop(s.drop) && s.extents.empty() && s.notes.empty() && s.hyphens.empty() && s.levels.empty() &&
      s.equations.empty() && s.rubies.empty() && s.displays.empty() && s.hidden.empty() && s.atomics.empty() &&
      s.enclosures.empty()) {
    m_sides.reset();
    return;
  }
  fit(s.extents);
  fit(s.notes);
  fit(s.hyphens);
  fit(s.levels);
  fit(s.equations);
  fit(s.rubies);
  fit(s.displays);
  fit(s.hidden);
  fit(s.atomics);
  fit(s.enclosures);
}

ParaLayout::ParaLayout() = default;
// Copies duplicate clusters, lines and side data, but share the format and style list.
ParaLayout::ParaLayout(const ParaLayout&) = default;
ParaLayout::ParaLayout(ParaLayout&&) noexcept = default;
ParaLayout& ParaLayout::operator=(const ParaLayout&) = default;
ParaLayout& ParaLayout::operator=(ParaLayout&&) noexcept = default;
ParaLayout::~ParaLayout() = default;

ParaEnv::ParaEnv() = default;
// A copy points to the same document, style cache and format table, which it does not own.
ParaEnv::ParaEnv(const ParaEnv&) = default;
ParaEnv::ParaEnv(ParaEnv&&) noexcept = default;
ParaEnv& ParaEnv::operator=(const ParaEnv&) = default;
ParaEnv& ParaEnv::operator=(ParaEnv&&) noexcept = default;
ParaEnv::~ParaEnv() = default;

}  // namespace brivel::layout::para
