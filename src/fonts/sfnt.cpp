#include "fonts/sfnt.h"

#include <algorithm>

namespace brivel::fonts::sfnt {

namespace {

// A face's directory lists at most this many tables; the field is 16 bits,
// so this only guards the arithmetic.
constexpr size_t MAX_TABLES = 0xFFFF;

bool directory_parses(Bytes data, size_t at) {
  if (!fits(data, at, 12)) return false;
  const size_t count = u16(data, at + 4);
  return fits(data, at + 12, count * 16);
}

}  // namespace

uint32_t face_count(Bytes data) {
  if (data.size() <= 11) return 0;
  if (u32(data, 0) == TTCF) {
    const uint64_t count = u32(data, 8);
    if (data.size() < 12 + 4 * count) return 0;
    return static_cast<uint32_t>(count);
  }
  return directory_parses(data, 0) ? 1 : 0;
}

std::optional<Font> Font::open(Bytes data, uint32_t index) {
  size_t at = 0;
  if (data.size() >= 4 && u32(data, 0) == TTCF) {
    if (!fits(data, 0, 12)) return std::nullopt;
    const uint64_t count = u32(data, 8);
    if (index >= count || !fits(data, 12 + 4 * size_t{index}, 4)) return std::nullopt;
    at = u32(data, 12 + 4 * size_t{index});
  } else if (index != 0) {
    return std::nullopt;
  }
  if (!directory_parses(data, at)) return std::nullopt;
  const size_t count = std::min<size_t>(u16(data, at + 4), MAX_TABLES);
  Font font;
  font.m_data = data;
  font.m_records.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t rec = at + 12 + 16 * i;
    TableRecord r{u32(data, rec), u32(data, rec + 8), u32(data, rec + 12)};
    // A record whose table lies outside the data is left out: the face
    // opens, and only that table is missing.
    if (fits(data, r.offset, r.length)) font.m_records.push_back(r);
  }
  return font;
}

std::optional<Bytes> Font::table(uint32_t tag) const {
  for (const TableRecord& r : m_records)
    if (r.tag == tag) return m_data.subspan(r.offset, r.length);
  return std::nullopt;
}

bool shaper_accepts(const Font& font) {
  const auto head = font.table(make_tag("head"));
  const auto hhea = font.table(make_tag("hhea"));
  const auto maxp = font.table(make_tag("maxp"));
  return head && head->size() >= 54 && hhea && hhea->size() >= 36 && maxp && maxp->size() >= 6 &&
         u16(*maxp, 4) > 0;
}

uint16_t glyph_count(const Font& font) {
  const Bytes maxp = font.table_or_empty(make_tag("maxp"));
  return maxp.size() >= 6 ? u16(maxp, 4) : 0;
}

}  // namespace brivel::fonts::sfnt
