#include "fonts/sfnt.h"

namespace brivel::fonts::sfnt {

namespace {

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
  Font font;
  font.m_data = data;
  font.m_directory = at;
  font.m_count = u16(data, at + 4);
  return font;
}

std::optional<Bytes> Font::table(uint32_t tag) const {
  // Opening checked that the whole directory lies inside the data, so its
  // records are read without a bounded cursor: shaping asks for tables on
  // every call, and this scan is most of what that costs.
  const uint8_t* record = m_data.data() + m_directory + 12;
  const auto be32 = [](const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
  };
  for (size_t i = 0; i < m_count; ++i, record += 16) {
    if (be32(record) != tag) continue;
    const uint32_t offset = be32(record + 8);
    const uint32_t length = be32(record + 12);
    // A table that lies outside the data is missing; a later record with
    // the same tag does not stand in for it.
    if (!fits(m_data, offset, length)) return std::nullopt;
    return m_data.subspan(offset, length);
  }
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
