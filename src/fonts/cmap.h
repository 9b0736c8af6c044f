#pragma once
// Our reader of the character map: the choice of subtable, mapping one code
// point, and every (code point, glyph) pair of the subtable in the order the
// subtable lists them. Formats 0, 4, 6, 12 and 13 are read.

#include "fonts/sfnt.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <type_traits>

namespace brivel::fonts {

/// One subtable of a `cmap` table, checked to lie inside it.
class CharMap {
 public:
  /// The best subtable of a `cmap` table: a full-repertoire Unicode subtable
  /// of format 12 or 13, then a BMP Unicode subtable (format 4 first), then
  /// a symbol subtable, then any other subtable we can read. Nothing when the
  /// table is shorter than 4 bytes or has no subtable we can read.
  static std::optional<CharMap> best(Bytes cmap_table);
  /// The best subtable of an open face's `cmap` table, if any; its glyph
  /// ids are bounded by the face's glyph count (`maxp`).
  static std::optional<CharMap> of(const sfnt::Font& font);

  /// The glyph of a code point; 0 when it is not mapped. In formats 12 and
  /// 13 a glyph id at or past the glyph limit is no mapping.
  uint32_t map(char32_t c) const;
  /// Calls `visit(code point, glyph)` for every mapping in subtable order,
  /// glyph 0 included, except for pairs that can only give glyph 0 (a
  /// format 13 group of glyph 0, format 4 glyph ids past the subtable).
  /// Work is bounded: at most MAX_PAIRS calls. A group of format 12 or 13
  /// yields only glyph ids below the glyph limit: a group's glyph ids run on
  /// with its code points, so a group longer than the face's glyphs (up to
  /// the whole code space in twelve bytes) stops there. Every glyph yielded
  /// fits in 16 bits. A `visit` that returns bool ends the walk by
  /// returning false.
  template <typename Visit>
  void for_each(Visit&& visit) const;

  uint16_t format() const { return m_format; }

  /// The most pairs `for_each` yields: four times the Unicode code space,
  /// enough for any real font; hostile overlapping ranges stop there.
  static constexpr uint64_t MAX_PAIRS = 4 * 0x110000ULL;

 private:
  Bytes m_sub;  // the subtable, bounded by the table's end
  uint16_t m_format = 0;
  // Glyph ids are 16-bit; `of` lowers this to the face's glyph count.
  uint32_t m_glyph_limit = 0x10000;
};

template <typename Visit>
void CharMap::for_each(Visit&& visit) const {
  using sfnt::u16;
  using sfnt::u32;
  const Bytes s = m_sub;
  uint64_t budget = MAX_PAIRS;
  const auto go_on = [&visit](uint32_t c, uint32_t glyph) {
    if constexpr (std::is_same_v<std::invoke_result_t<Visit&, uint32_t, uint32_t>, bool>) {
      return visit(c, glyph);
    } else {
      visit(c, glyph);
      return true;
    }
  };
  switch (m_format) {
    case 0:
      for (uint32_t c = 0; c < 256 && sfnt::fits(s, 6 + c, 1); ++c)
        if (!go_on(c, uint32_t{s[6 + c]})) return;
      return;
    case 6: {
      const uint32_t first = u16(s, 6);
      const uint32_t count = u16(s, 8);
      for (uint32_t i = 0; i < count && sfnt::fits(s, 10 + 2 * i, 2); ++i)
        if (!go_on(first + i, uint32_t{u16(s, 10 + 2 * i)})) return;
      return;
    }
    case 4: {
      const size_t seg_count = u16(s, 6) / 2;
      // The four segment arrays must lie inside; glyph ids read through the
      // range offsets are checked one by one.
      if (!sfnt::fits(s, 14, 8 * seg_count + 2)) return;
      const size_t starts = 14 + 2 * seg_count + 2;
      const size_t deltas = starts + 2 * seg_count;
      const size_t range_offsets = deltas + 2 * seg_count;
      for (size_t i = 0; i < seg_count; ++i) {
        const uint32_t start = u16(s, starts + 2 * i);
        uint32_t end = u16(s, 14 + 2 * i);
        const uint16_t delta = u16(s, deltas + 2 * i);
        const uint16_t range_offset = u16(s, range_offsets + 2 * i);
        const size_t first_id = range_offsets + 2 * i + range_offset;
        if (range_offset != 0) {
          // Glyph ids past the subtable's end are 0: they map nothing, so
          // the walk stops at the last one inside.
          if (first_id + 2 > s.size() || start > end) continue;
          end = static_cast<uint32_t>(std::min<size_t>(end, start + (s.size() - first_id - 2) / 2));
        }
        for (uint32_t c = start; c <= end; ++c) {
          uint32_t glyph = static_cast<uint16_t>(c + delta);
          if (range_offset != 0) {
            const uint16_t id = u16(s, first_id + 2 * (c - start));
            glyph = id == 0 ? 0 : static_cast<uint16_t>(id + delta);
          }
          if (budget-- == 0 || !go_on(c, glyph)) return;
        }
      }
      return;
    }
    case 12:
    case 13: {
      const uint64_t groups = u32(s, 12);
      for (uint64_t i = 0; i < groups; ++i) {
        const size_t g = 16 + 12 * static_cast<size_t>(i);
        if (!sfnt::fits(s, g, 12)) return;
        const uint32_t start = u32(s, g);
        const uint32_t glyph = u32(s, g + 8);
        // A format 13 group of glyph 0 maps nothing: it is passed over.
        if (glyph >= m_glyph_limit || (m_format == 13 && glyph == 0)) continue;
        uint64_t end = std::min<uint32_t>(u32(s, g + 4), 0x10FFFF);
        if (m_format == 12) end = std::min<uint64_t>(end, uint64_t{start} + (m_glyph_limit - 1 - glyph));
        for (uint64_t c = start; c <= end; ++c) {
          if (budget-- == 0) return;
          if (!go_on(static_cast<uint32_t>(c), m_format == 12 ? glyph + static_cast<uint32_t>(c - start) : glyph)) return;
        }
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace brivel::fonts
