#include "layout/para/para_layout.h"

#include <algorithm>
#include <bit>

namespace brivel::layout::para {

const doc::ResolvedPara& SharedPara::fallback() {
  static const doc::ResolvedPara empty;
  return empty;
}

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

void GlyphStore::assign_table(Cluster& c, std::span<const Glyph> glyphs) {
  Lists& l = lists();
  const uint32_t first = uint32_t(l.table.size());
  l.table.insert(l.table.end(), glyphs.begin(), glyphs.end());
  c.glyphs = GlyphForm::Table;
  c.glyph = uint32_t(l.spans.size());
  l.spans.push_back(GlyphSpan{first, uint32_t(l.table.size())});
}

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

void GlyphStore::truncate(Mark m) {
  if (!m_lists) return;
  if (m.table < m_lists->table.size()) m_lists->table.resize(m.table);
  if (m.spans < m_lists->spans.size()) m_lists->spans.resize(m.spans);
}

const GlyphStore::Lists& GlyphStore::no_lists() {
  static const Lists none;
  return none;
}

const ParaSides& ParaLayout::no_sides() {
  static const ParaSides none;
  return none;
}

namespace {

template <typename T>
void fit(std::vector<T>& v) {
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
  if (m_lists->table.empty() && m_lists->spans.empty() && m_lists->long_ends.empty()) {
    m_lists.reset();
    return;
  }
  brivel::layout::para::fit(m_lists->table);
  brivel::layout::para::fit(m_lists->spans);
}

void ParaLayout::fit_sides() {
  if (!m_sides) return;
  ParaSides& s = *m_sides;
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
ParaLayout::ParaLayout(const ParaLayout&) = default;
ParaLayout::ParaLayout(ParaLayout&&) noexcept = default;
ParaLayout& ParaLayout::operator=(const ParaLayout&) = default;
ParaLayout& ParaLayout::operator=(ParaLayout&&) noexcept = default;
ParaLayout::~ParaLayout() = default;

ParaEnv::ParaEnv() = default;
ParaEnv::ParaEnv(const ParaEnv&) = default;
ParaEnv::ParaEnv(ParaEnv&&) noexcept = default;
ParaEnv& ParaEnv::operator=(const ParaEnv&) = default;
ParaEnv& ParaEnv::operator=(ParaEnv&&) noexcept = default;
ParaEnv::~ParaEnv() = default;

}  // namespace brivel::layout::para
