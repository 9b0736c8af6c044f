#include "fonts/cmap.h"

#include <algorithm>

namespace brivel::fonts {

using sfnt::u16;
using sfnt::u32;

namespace {

bool readable_format(uint16_t f) { return f == 0 || f == 4 || f == 6 || f == 12 || f == 13; }

// The subtable bytes: from its offset to the end of the table, cut to its
// stated length when that lies inside (a wrong length field must not make
// us read outside the table, nor drop data that is there).
Bytes subtable_bytes(Bytes table, uint32_t offset) {
  Bytes sub = sfnt::from(table, offset);
  if (sub.size() < 4) return {};
  const uint16_t format = u16(sub, 0);
  uint64_t length = 0;
  if (format == 12 || format == 13) length = u32(sub, 4);
  else length = u16(sub, 2);
  if (length >= 4 && length <= sub.size()) sub = sub.first(static_cast<size_t>(length));
  return sub;
}

// Ranking of a (platform, encoding, format) triple; lower is better, and
// nothing for a subtable we don't take.
std::optional<int> rank(uint16_t platform, uint16_t encoding, uint16_t format) {
  if (!readable_format(format)) return std::nullopt;
  const bool unicode_full = (platform == 3 && encoding == 10) || (platform == 0 && (encoding == 4 || encoding == 6));
  const bool unicode_bmp = (platform == 3 && encoding == 1) || (platform == 0 && encoding <= 3);
  const bool symbol = platform == 3 && encoding == 0;
  if (unicode_full && format == 12) return 0;
  if (unicode_full && format == 13) return 1;
  if ((unicode_bmp || unicode_full) && format == 4) return 2;
  if (unicode_bmp && format == 12) return 3;
  if (symbol) return 4;
  if (platform == 0 || platform == 3) return 5;
  if (platform == 1 && encoding == 0) return 6;
  return std::nullopt;
}

// Format 4: the glyph of code point c in segment i, or 0.
uint32_t format4_glyph(Bytes s, size_t seg_count, size_t i, uint32_t c) {
  const size_t ends = 14;
  const size_t starts = ends + 2 * seg_count + 2;
  const size_t deltas = starts + 2 * seg_count;
  const size_t range_offsets = deltas + 2 * seg_count;
  const uint32_t start = u16(s, starts + 2 * i);
  const uint16_t delta = u16(s, deltas + 2 * i);
  const uint16_t range_offset = u16(s, range_offsets + 2 * i);
  if (range_offset == 0) return static_cast<uint16_t>(c + delta);
  const size_t at = range_offsets + 2 * i + range_offset + 2 * (c - start);
  if (!sfnt::fits(s, at, 2)) return 0;
  const uint16_t g = u16(s, at);
  return g == 0 ? 0 : static_cast<uint16_t>(g + delta);
}

}  // namespace

std::optional<CharMap> CharMap::best(Bytes table) {
  if (table.size() < 4) return std::nullopt;
  const size_t count = u16(table, 2);
  std::optional<int> best_rank;
  CharMap best_map;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 4 + 8 * i;
    if (!sfnt::fits(table, at, 8)) break;
    const Bytes sub = subtable_bytes(table, u32(table, at + 4));
    if (sub.empty()) continue;
    const auto r = rank(u16(table, at), u16(table, at + 2), u16(sub, 0));
    if (!r || (best_rank && *best_rank <= *r)) continue;
    best_rank = r;
    best_map.m_sub = sub;
    best_map.m_format = u16(sub, 0);
  }
  if (!best_rank) return std::nullopt;
  return best_map;
}

std::optional<CharMap> CharMap::of(const sfnt::Font& font) {
  const auto table = font.table(make_tag("cmap"));
  if (!table) return std::nullopt;
  auto map = best(*table);
  // A face without a glyph count keeps the 16-bit bound.
  if (const uint16_t glyphs = sfnt::glyph_count(font); map && glyphs != 0) map->m_glyph_limit = glyphs;
  return map;
}

uint32_t CharMap::map(char32_t c) const {
  const Bytes s = m_sub;
  switch (m_format) {
    case 0:
      return c < 256 ? sfnt::u8(s, 6 + c) : 0;
    case 6: {
      const uint32_t first = u16(s, 6);
      const uint32_t count = u16(s, 8);
      if (c < first || c - first >= count) return 0;
      return u16(s, 10 + 2 * (c - first));
    }
    case 4: {
      if (c > 0xFFFF) return 0;
      const size_t seg_count = u16(s, 6) / 2;
      // Segments are sorted by their end code; find the first end >= c.
      size_t lo = 0, hi = seg_count;
      while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (u16(s, 14 + 2 * mid) < c) lo = mid + 1;
        else hi = mid;
      }
      if (lo == seg_count) return 0;
      const uint32_t start = u16(s, 14 + 2 * seg_count + 2 + 2 * lo);
      if (c < start) return 0;
      return format4_glyph(s, seg_count, lo, c);
    }
    case 12:
    case 13: {
      const uint64_t groups = u32(s, 12);
      const size_t usable = static_cast<size_t>(std::min<uint64_t>(groups, (s.size() - std::min<size_t>(s.size(), 16)) / 12));
      size_t lo = 0, hi = usable;
      while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (u32(s, 16 + 12 * mid + 4) < c) lo = mid + 1;
        else hi = mid;
      }
      if (lo == usable) return 0;
      const size_t g = 16 + 12 * lo;
      const uint32_t start = u32(s, g);
      if (c < start) return 0;
      const uint64_t glyph = m_format == 12 ? uint64_t{u32(s, g + 8)} + (c - start) : u32(s, g + 8);
      return glyph < m_glyph_limit ? static_cast<uint32_t>(glyph) : 0;
    }
    default:
      return 0;
  }
}

}  // namespace brivel::fonts
