#pragma once
// Our reader of the character map: the choice of subtable, mapping one code
// point, and every (code point, glyph) pair of the subtable in the order the
// subtable lists them. Formats 0, 4, 6, 12 and 13 are read.

#include "fonts/sfnt.h"

#include <functional>
#include <optional>

namespace brivel::fonts {

/// One subtable of a `cmap` table, checked to lie inside it.
class CharMap {
 public:
  /// The best subtable of a `cmap` table: a full-repertoire Unicode subtable
  /// of format 12 or 13, then a BMP Unicode subtable (format 4 first), then
  /// a symbol subtable, then any other subtable we can read. Nothing when the
  /// table is shorter than 4 bytes or has no subtable we can read.
  static std::optional<CharMap> best(Bytes cmap_table);
  /// The best subtable of an open face's `cmap` table, if any.
  static std::optional<CharMap> of(const sfnt::Font& font);

  /// The glyph of a code point; 0 when it is not mapped.
  uint32_t map(char32_t c) const;
  /// Calls `visit(code point, glyph)` for every mapping in subtable order,
  /// glyph 0 included. Work is bounded: at most MAX_PAIRS calls.
  void for_each(const std::function<void(uint32_t, uint32_t)>& visit) const;

  uint16_t format() const { return m_format; }

  /// The most pairs `for_each` yields: four times the Unicode code space,
  /// enough for any real font; hostile overlapping ranges stop there.
  static constexpr uint64_t MAX_PAIRS = 4 * 0x110000ULL;

 private:
  Bytes m_sub;  // the subtable, bounded by the table's end
  uint16_t m_format = 0;
};

}  // namespace brivel::fonts
