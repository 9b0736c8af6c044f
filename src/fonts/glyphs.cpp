// Glyph-level queries on a face: coverage, glyph of a character, advances
// and the characters a face maps.

#include "fonts/cmap.h"
#include "fonts/face.h"
#include "fonts/hb_util.h"

#include <algorithm>

namespace brivel::fonts {

const FontFace::Bitmap& FontFace::coverage() const {
  std::call_once(m_coverage->once, [this] {
    auto bits = std::make_unique<Bitmap>();
    bits->fill(0);
    if (const auto font = reader_font()) {
      if (const auto cmap = CharMap::of(*font)) {
        cmap->for_each([&](uint32_t c, uint32_t glyph) {
          if (glyph == 0 || c > 0xFFFF) return;
          (*bits)[c / 64] |= uint64_t{1} << (c % 64);
        });
      }
    }
    m_coverage->bits = std::move(bits);
  });
  return *m_coverage->bits;
}

bool FontFace::covers(char32_t c) const {
  if (c > 0xFFFF) return glyph_for(c) != 0;
  return ((coverage()[c / 64] >> (c % 64)) & 1u) != 0;
}

uint32_t FontFace::glyph_for(char32_t c) const {
  const auto font = reader_font();
  if (!font) return 0;
  const auto cmap = CharMap::of(*font);
  return cmap ? cmap->map(c) : 0;
}

double FontFace::advance(uint32_t glyph) const {
  const double fallback = units_per_em * 0.5;
  const auto font = reader_font();
  if (!font) return fallback;
  // A glyph beyond the font's glyphs, or a font without horizontal metrics,
  // has no advance width.
  const Bytes hhea = font->table_or_empty(make_tag("hhea"));
  const Bytes hmtx = font->table_or_empty(make_tag("hmtx"));
  const uint16_t long_metrics = sfnt::u16(hhea, 34);
  if (glyph >= sfnt::glyph_count(*font) || hhea.size() < 36 || long_metrics == 0 || hmtx.size() < 4) return fallback;
  hb_font_t* hb_font = hb::font_for(*this);
  if (hb_font == nullptr || location.empty()) {
    // Unvaried: straight from `hmtx` (the last long metric serves the glyphs after it).
    const size_t entry = std::min<size_t>(glyph, long_metrics - 1);
    if (!sfnt::fits(hmtx, 4 * entry, 2)) return fallback;
    return sfnt::u16(hmtx, 4 * entry);
  }
  return hb_font_get_glyph_h_advance(hb_font, glyph);
}

std::vector<std::pair<char32_t, uint32_t>> FontFace::chars() const {
  std::vector<std::pair<char32_t, uint32_t>> out;
  const auto font = reader_font();
  if (!font) return out;
  const auto cmap = CharMap::of(*font);
  if (!cmap) return out;
  // Real maps list their characters in order, so pairs are appended as they
  // come and need no sort. Overlapping ranges out of order can yield
  // millions of pairs, and sorting those costs far more than one pass over
  // the code space: past SORTED_AT_MOST pairs out of order, they move to a
  // table by code point that keeps each character's smallest glyph (the
  // map's glyphs fit in 16 bits, 0 meaning unmapped).
  constexpr size_t SORTED_AT_MOST = 16384;
  bool in_order = true;
  std::vector<uint16_t> smallest;
  const auto keep = [&](uint32_t c, uint32_t glyph) {
    uint16_t& slot = smallest[c];
    if (slot == 0 || glyph < slot) slot = static_cast<uint16_t>(glyph);
  };
  cmap->for_each([&](uint32_t c, uint32_t glyph) {
    if (glyph == 0 || glyph > 0xFFFF || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return;
    if (!smallest.empty()) return keep(c, glyph);
    if (in_order && !out.empty() && out.back().first >= c) {
      if (out.back().first == c) {
        out.back().second = std::min(out.back().second, glyph);
        return;
      }
      in_order = false;
    }
    out.emplace_back(static_cast<char32_t>(c), glyph);
    if (!in_order && out.size() > SORTED_AT_MOST) {
      smallest.assign(0x110000, 0);
      for (const auto& [ch, g] : out) keep(ch, g);
      out.clear();
    }
  });
  if (!smallest.empty()) {
    for (char32_t c = 0; c < smallest.size(); ++c)
      if (smallest[c] != 0) out.emplace_back(c, smallest[c]);
  } else if (!in_order) {
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
              out.end());
  }
  return out;
}

}  // namespace brivel::fonts
