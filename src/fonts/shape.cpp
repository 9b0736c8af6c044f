#include "fonts/shape.h"

#include "fonts/cmap.h"
#include "fonts/hb_util.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brivel::fonts {

using unicode::Script;

namespace {

bool all_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The script a run is cut by: the kana and Bopomofo go with Han; nothing for
// the scripts that never end a run.
std::optional<Script> run_script(char32_t c) {
  const Script s = unicode::script_of(c);
  switch (s) {
    case Script::Common:
    case Script::Inherited:
    case Script::Unknown:
      return std::nullopt;
    case Script::Hiragana:
    case Script::Katakana:
    case Script::Bopomofo:
      return Script::Han;
    default:
      return s;
  }
}

// Logical order of a right-to-left run: groups of equal clusters sorted by cluster.
void regroup(std::vector<ShapedGlyph>& glyphs) {
  if (glyphs.size() < 2) return;
  struct Group {
    size_t begin, end;
  };
  std::vector<Group> groups;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    if (groups.empty() || glyphs[i].cluster != glyphs[groups.back().begin].cluster) groups.push_back({i, i + 1});
    else groups.back().end = i + 1;
  }
  std::stable_sort(groups.begin(), groups.end(),
                   [&](const Group& a, const Group& b) { return glyphs[a.begin].cluster < glyphs[b.begin].cluster; });
  std::vector<ShapedGlyph> out;
  out.reserve(glyphs.size());
  for (const Group& g : groups) out.insert(out.end(), glyphs.begin() + g.begin, glyphs.begin() + g.end);
  glyphs = std::move(out);
}

int32_t saturate_round(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);  // halves away from zero
  if (r >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (r <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

// One glyph per character from the character map, for a face the shaper
// cannot open.
std::vector<ShapedGlyph> shape_per_char(const FontFace& face, std::string_view text, CharMapping map,
                                        std::vector<ShapedGlyph> out) {
  const auto font = face.reader_font();
  if (!font) return out;
  const auto cmap_table = font->table(make_tag("cmap"));
  std::optional<CharMap> cmap;
  if (cmap_table && cmap_table->size() >= 4) cmap = CharMap::best(*cmap_table);
  for (auto [cp, off, len] : unicode::Utf8Chars(text)) {
    const uint32_t glyph = cmap ? cmap->map(map(cp)) : 0;
    out.push_back({off, glyph, saturate_round(face.advance(glyph)), 0, 0});
  }
  return out;
}

}  // namespace

FontFeature feature_value(std::array<char, 4> tag, uint32_t value) { return FontFeature{tag, value, 0, 0xFFFFFFFFu}; }

bool is_rtl(char32_t c) {
  const unicode::BidiClass b = unicode::bidi_class(c);
  return b == unicode::BidiClass::R || b == unicode::BidiClass::AL;
}

std::vector<std::pair<ByteRange, bool>> direction_runs(std::string_view text) {
  std::vector<std::pair<ByteRange, bool>> runs;
  for (auto [cp, off, len] : unicode::Utf8Chars(text)) {
    const unicode::BidiClass b = unicode::bidi_class(cp);
    const bool rtl = b == unicode::BidiClass::R || b == unicode::BidiClass::AL;
    if (!rtl && b != unicode::BidiClass::L) continue;
    if (runs.empty()) {
      runs.push_back({{0, text.size()}, rtl});
    } else if (runs.back().second != rtl) {
      runs.back().first.second = off;
      runs.push_back({{off, text.size()}, rtl});
    }
  }
  if (runs.empty()) runs.push_back({{0, text.size()}, false});
  return runs;
}

namespace script {

std::vector<ByteRange> script_runs(std::string_view text) {
  if (all_ascii(text)) return {{0, text.size()}};
  std::vector<ByteRange> runs;
  std::optional<Script> current;
  for (auto [cp, off, len] : unicode::Utf8Chars(text)) {
    const auto s = run_script(cp);
    if (!s) continue;
    if (!current) {
      current = s;
      runs.push_back({0, text.size()});
    } else if (*s != *current) {
      runs.back().second = off;
      runs.push_back({off, text.size()});
      current = s;
    }
  }
  if (runs.empty()) runs.push_back({0, text.size()});
  return runs;
}

bool needs_layout_tables(char32_t c) {
  switch (unicode::script_of(c)) {
    case Script::Arabic:
    case Script::Balinese:
    case Script::Bengali:
    case Script::Devanagari:
    case Script::Gujarati:
    case Script::Gurmukhi:
    case Script::Javanese:
    case Script::Khmer:
    case Script::Kannada:
    case Script::TaiTham:
    case Script::Lao:
    case Script::Malayalam:
    case Script::Myanmar:
    case Script::Oriya:
    case Script::Sinhala:
    case Script::Syriac:
    case Script::Tamil:
    case Script::Telugu:
    case Script::Thai:
    case Script::Tibetan:
      return true;
    default:
      return false;
  }
}

}  // namespace script

std::vector<ShapedGlyph> shape_dir(const FontFace& face, std::string_view text, std::span<const FontFeature> features,
                                   CharMapping map, bool right_to_left) {
  std::vector<ShapedGlyph> out;
  out.reserve(text.size());
  hb_font_t* font = hb::font_for(face);
  const auto opened = sfnt::Font::open(face.data.bytes(), face.index);
  if (font == nullptr || !opened || !sfnt::shaper_accepts(*opened)) return shape_per_char(face, text, map, std::move(out));

  std::vector<hb_feature_t> hb_features;
  hb_features.reserve(features.size());
  for (const FontFeature& f : features)
    hb_features.push_back({HB_TAG(f.tag[0], f.tag[1], f.tag[2], f.tag[3]), f.value, f.start, f.end});

  hb_buffer_t* buffer = hb_buffer_create();
  for (const ByteRange& run : script::script_runs(text)) {
    hb_buffer_clear_contents(buffer);
    hb_buffer_set_content_type(buffer, HB_BUFFER_CONTENT_TYPE_UNICODE);
    for (size_t off = run.first; off < run.second;) {
      const unicode::Decoded d = unicode::decode_utf8(text, off);
      hb_buffer_add(buffer, map(d.cp), static_cast<unsigned>(off));
      off += d.len;
    }
    hb_buffer_guess_segment_properties(buffer);
    hb_buffer_set_direction(buffer, right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_shape(font, buffer, hb_features.data(), static_cast<unsigned>(hb_features.size()));
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    for (unsigned i = 0; i < count; ++i)
      out.push_back({infos[i].cluster, infos[i].codepoint, positions[i].x_advance, positions[i].x_offset,
                     positions[i].y_offset});
  }
  hb_buffer_destroy(buffer);
  return out;
}

std::vector<ShapedGlyph> shape_math(const FontFace& face, std::string_view text,
                                    std::span<const FontFeature> features) {
  std::vector<ShapedGlyph> out;
  out.reserve(text.size());
  hb_font_t* font = hb::font_for(face);
  const auto opened = sfnt::Font::open(face.data.bytes(), face.index);
  if (font == nullptr || !opened || !sfnt::shaper_accepts(*opened))
    return shape_per_char(face, text, same_char, std::move(out));

  std::vector<hb_feature_t> hb_features;
  hb_features.reserve(features.size());
  for (const FontFeature& f : features)
    hb_features.push_back({HB_TAG(f.tag[0], f.tag[1], f.tag[2], f.tag[3]), f.value, f.start, f.end});
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_set_content_type(buffer, HB_BUFFER_CONTENT_TYPE_UNICODE);
  for (size_t off = 0; off < text.size();) {
    const unicode::Decoded d = unicode::decode_utf8(text, off);
    hb_buffer_add(buffer, d.cp, static_cast<unsigned>(off));
    off += d.len;
  }
  hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer, HB_SCRIPT_MATH);
  hb_shape(font, buffer, hb_features.data(), static_cast<unsigned>(hb_features.size()));
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  for (unsigned i = 0; i < count; ++i)
    out.push_back({infos[i].cluster, infos[i].codepoint, positions[i].x_advance, positions[i].x_offset,
                   positions[i].y_offset});
  hb_buffer_destroy(buffer);
  return out;
}

std::vector<ShapedGlyph> shape_run(const FontFace& face, std::string_view text, std::span<const FontFeature> features,
                                   CharMapping map, bool right_to_left) {
  std::vector<ShapedGlyph> glyphs = shape_dir(face, text, features, map, right_to_left);
  if (right_to_left) regroup(glyphs);
  return glyphs;
}

std::vector<ShapedGlyph> shape(const FontFace& face, std::string_view text, std::span<const FontFeature> features,
                               CharMapping map) {
  bool any_rtl = false;
  if (!all_ascii(text)) {
    for (auto [cp, off, len] : unicode::Utf8Chars(text)) {
      if (is_rtl(cp)) {
        any_rtl = true;
        break;
      }
    }
  }
  if (!any_rtl) return shape_dir(face, text, features, map, false);
  std::vector<ShapedGlyph> out;
  out.reserve(text.size());
  for (const auto& [range, rtl] : direction_runs(text)) {
    std::vector<ShapedGlyph> glyphs =
        shape_dir(face, text.substr(range.first, range.second - range.first), features, map, rtl);
    if (rtl) regroup(glyphs);
    for (ShapedGlyph& g : glyphs) {
      g.cluster += range.first;
      out.push_back(g);
    }
  }
  return out;
}

}  // namespace brivel::fonts
