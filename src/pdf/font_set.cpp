#include "pdf/font_set.h"

#include "pdf/objects.h"
#include "pdf/syntax.h"
#include "pdf/writer.h"

#include "base/siphash.h"

#include <fmt/format.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace brivel::pdf {

namespace {

template <class T, void (*Destroy)(T*)>
struct HbDelete {
  void operator()(T* p) const { Destroy(p); }
};
using BlobPtr = std::unique_ptr<hb_blob_t, HbDelete<hb_blob_t, hb_blob_destroy>>;
using FacePtr = std::unique_ptr<hb_face_t, HbDelete<hb_face_t, hb_face_destroy>>;
using InputPtr = std::unique_ptr<hb_subset_input_t, HbDelete<hb_subset_input_t, hb_subset_input_destroy>>;

int16_t be16(const char* p) {
  return static_cast<int16_t>((static_cast<uint8_t>(p[0]) << 8) | static_cast<uint8_t>(p[1]));
}

bool has_table(hb_face_t* face, std::string_view tag) {
  const hb_tag_t t = hb_tag_from_string(tag.data(), static_cast<int>(tag.size()));
  BlobPtr blob(hb_face_reference_table(face, t));
  return hb_blob_get_length(blob.get()) > 0;
}

// A ToUnicode CMap of (glyph id, UTF-16 hex) entries in glyph order.
std::string unicode_cmap(const std::vector<std::pair<uint32_t, std::string>>& entries) {
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  for (size_t i = 0; i < entries.size(); i += 100) {
    const size_t end = std::min(entries.size(), i + 100);
    cmap += fmt::format("{} beginbfchar\n", end - i);
    for (size_t j = i; j < end; ++j) cmap += fmt::format("<{:04X}> <{}>\n", entries[j].first, entries[j].second);
    cmap += "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return cmap;
}

}  // namespace

struct FontSet::Font {
  // What is known of one glyph: its width (NaN until asked; a stored width
  // is always finite) and its entry in `glyphs` (null until drawn).
  struct Slot {
    double width = std::nan("");
    std::optional<std::string>* text = nullptr;
  };

  uint32_t object = 0;
  BlobPtr blob;
  FacePtr face;
  std::vector<AxisValue> axes;
  GlyphWidth width;
  // Glyph → its text in the ToUnicode map (absent: none yet), in glyph
  // order for the subset and the map.
  std::map<uint32_t, std::optional<std::string>> glyphs;
  // Slots of glyph ids of two bytes (every id a font has) in a table
  // indexed by id, others in the map; either reaches a glyph's text
  // without a walk down the tree (map entries never move).
  std::vector<Slot> table;
  std::unordered_map<uint32_t, Slot> others;
  // Glyphs drawn showing no text before any text was theirs (a mark drawn
  // apart from its letter): they keep no entry in the font's own map, so
  // that a later text of theirs is not read back in those places too.
  std::unordered_set<uint32_t> silent;
  // The variants: further Type0 fonts over the same CIDFont, each with the
  // map of its own glyph texts.
  struct Variant {
    uint32_t object = 0;
    std::map<uint32_t, std::string> texts;
  };
  std::vector<Variant> variants;

  Slot& slot(uint32_t glyph);
  /// The variant (from 1) whose map gives `glyph` exactly `text`, a new
  /// entry or a new variant when none does; nothing when the variants are
  /// used up or the glyph is the missing glyph (which stands for every
  /// character no face covers).
  std::optional<uint8_t> variant(ObjectStore& objects, uint32_t glyph, std::string_view text);
  double width_of(Slot& s, uint32_t glyph);
  std::optional<std::string>& text_of(Slot& s, uint32_t glyph) {
    if (s.text == nullptr) s.text = &glyphs[glyph];
    return *s.text;
  }
};

namespace {

constexpr uint32_t TABLE_IDS = 0x10000;
// Variants a font may have: a glyph rarely stands for more than a few
// texts (a letter and its small capital, a space and a no-break space).
constexpr size_t MAX_VARIANTS = 8;

double clamped_width(const GlyphWidth& width, uint32_t glyph) {
  const double w = width ? width(glyph) : 0.0;
  return std::isfinite(w) ? std::clamp(w, -100000.0, 100000.0) : 0.0;
}

}  // namespace

FontSet::Font::Slot& FontSet::Font::slot(uint32_t glyph) {
  if (glyph < TABLE_IDS) {
    if (glyph >= table.size()) table.resize(glyph + 1);
    return table[glyph];
  }
  return others[glyph];
}

std::optional<uint8_t> FontSet::Font::variant(ObjectStore& objects, uint32_t glyph, std::string_view text) {
  if (glyph == 0) return std::nullopt;
  for (size_t k = 0; k < variants.size(); ++k) {
    const auto [at, fresh] = variants[k].texts.try_emplace(glyph, text);
    if (fresh || at->second == text) return static_cast<uint8_t>(k + 1);
  }
  if (variants.size() >= MAX_VARIANTS) return std::nullopt;
  variants.push_back({objects.reserve(), {}});
  variants.back().texts.emplace(glyph, text);
  return static_cast<uint8_t>(variants.size());
}

double FontSet::Font::width_of(Slot& s, uint32_t glyph) {
  if (std::isnan(s.width)) s.width = clamped_width(width, glyph);
  return s.width;
}

FontSet::FontSet() = default;
FontSet::~FontSet() = default;

std::optional<FontRef> FontSet::add(ObjectStore& objects, std::span<const uint8_t> data, uint32_t index,
                                    std::span<const AxisValue> axes, GlyphWidth width) {
  if (data.empty() || data.size() > 0x7fffffff) return std::nullopt;
  BlobPtr blob(hb_blob_create(reinterpret_cast<const char*>(data.data()), static_cast<unsigned>(data.size()),
                              HB_MEMORY_MODE_READONLY, nullptr, nullptr));
  if (index >= hb_face_count(blob.get())) return std::nullopt;
  FacePtr face(hb_face_create(blob.get(), index));
  if (hb_face_get_glyph_count(face.get()) == 0) return std::nullopt;
  if (!has_table(face.get(), "glyf") && !has_table(face.get(), "CFF ")) return std::nullopt;
  auto font = std::make_unique<Font>();
  font->object = objects.reserve();
  font->blob = std::move(blob);
  font->face = std::move(face);
  font->axes.assign(axes.begin(), axes.end());
  font->width = std::move(width);
  m_fonts.push_back(std::move(font));
  return FontRef{static_cast<uint32_t>(m_fonts.size())};
}

uint32_t FontSet::object(FontRef font, uint8_t variant) const {
  const Font& f = *m_fonts.at(font.id - 1);
  return variant == 0 ? f.object : f.variants.at(variant - 1).object;
}

double FontSet::width(FontRef font, uint32_t glyph) {
  Font& f = *m_fonts.at(font.id - 1);
  return f.width_of(f.slot(glyph), glyph);
}

bool FontSet::use_run(ObjectStore& objects, FontRef font, std::span<const PdfGlyph> glyphs, std::string_view text,
                      std::vector<double>& widths, std::vector<uint8_t>& variants) {
  Font& f = *m_fonts.at(font.id - 1);
  widths.resize(glyphs.size());
  variants.assign(glyphs.size(), 0);
  const auto length = static_cast<uint32_t>(text.size());
  bool faithful = true;
  // A glyph the font's own map does not give its text: shown through a
  // variant that does, and the run cannot be read back when none can.
  const auto in_variant = [&](size_t i, std::string_view own) {
    if (const auto v = f.variant(objects, glyphs[i].id, own)) variants[i] = *v;
    else faithful = false;
  };
  // The table and the widths are read through locals, refreshed only when
  // a glyph beyond the table makes it grow.
  double* const out = widths.data();
  Font::Slot* table = f.table.data();
  size_t table_size = f.table.size();
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const PdfGlyph& g = glyphs[i];
    Font::Slot* found = g.id < table_size ? &table[g.id] : nullptr;
    if (found == nullptr) {
      found = &f.slot(g.id);
      table = f.table.data();
      table_size = f.table.size();
    }
    Font::Slot& s = *found;
    out[i] = std::isnan(s.width) ? f.width_of(s, g.id) : s.width;
    std::optional<std::string>& mapped = s.text != nullptr ? *s.text : f.text_of(s, g.id);
    const bool repeat = i > 0 && glyphs[i - 1].start == g.start && glyphs[i - 1].end == g.end;
    // Overlapping ranges give some text twice when read glyph by glyph.
    if (i > 0 && !repeat && g.start < glyphs[i - 1].end) faithful = false;
    const uint32_t a = std::min(g.start, length);
    const uint32_t b = std::clamp(g.end, a, length);
    if (repeat || a == b) {
      // A glyph that shows nothing here but has a text elsewhere would be
      // read with nothing in its place by some readers and with a stand-in
      // character by others: the run is not read back.
      if (!mapped) f.silent.insert(g.id);
      else faithful = false;
      continue;
    }
    const std::string_view own(text.data() + a, b - a);
    if (!mapped) {
      if (f.silent.empty() || !f.silent.contains(g.id)) mapped = std::string(own);
      else if (faithful) in_variant(i, own);
      continue;
    }
    // A glyph's text is a character or two: compared in place rather than
    // through a library call per glyph.
    if (!faithful) continue;
    const std::string& known = *mapped;
    bool same = known.size() == own.size();
    for (size_t k = 0; same && k < own.size(); ++k) same = known[k] == own[k];
    if (!same) in_variant(i, own);
  }
  return faithful;
}

std::optional<PdfError> FontSet::write(ObjectStore& objects) {
  for (size_t n = 0; n < m_fonts.size(); ++n) {
    Font& f = *m_fonts[n];
    const auto fail = [&](std::string reason) {
      PdfError e = PdfError::write(std::move(reason));
      e.font = static_cast<uint32_t>(n + 1);
      return e;
    };
    if (f.glyphs.empty()) {
      // Reserved but never drawn with: a harmless empty placeholder.
      objects.put(f.object, "null");
      continue;
    }
    InputPtr input(hb_subset_input_create_or_fail());
    if (!input) return fail("the subsetter could not start");
    hb_set_t* gids = hb_subset_input_glyph_set(input.get());
    hb_set_add(gids, 0);
    for (const auto& [gid, text] : f.glyphs) hb_set_add(gids, gid);
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
    // Only the glyphs matter: keep no character map, layout or name tables
    // beyond what a font program needs.
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern", "DSIG"}) {
      hb_set_add(hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG), hb_tag_from_string(tag, 4));
    }
    for (const AxisValue& axis : f.axes) {
      hb_subset_input_pin_axis_location(input.get(), f.face.get(), HB_TAG(axis.first[0], axis.first[1], axis.first[2], axis.first[3]),
                                        axis.second);
    }
    if (has_table(f.face.get(), "fvar")) {
      // Axes the face does not name stay at their defaults, so the
      // embedded font is a static instance.
      hb_ot_var_axis_info_t infos[64];
      unsigned count = 64;
      hb_ot_var_get_axis_infos(f.face.get(), 0, &count, infos);
      for (unsigned i = 0; i < count; ++i) {
        const bool named = std::ranges::any_of(f.axes, [&](const AxisValue& a) {
          return HB_TAG(a.first[0], a.first[1], a.first[2], a.first[3]) == infos[i].tag;
        });
        if (!named) hb_subset_input_pin_axis_to_default(input.get(), f.face.get(), infos[i].tag);
      }
    }
    FacePtr sub(hb_subset_or_fail(f.face.get(), input.get()));
    if (!sub) return fail("the subsetter refused the font");
    BlobPtr bytes(hb_face_reference_blob(sub.get()));
    unsigned length = 0;
    const char* data = hb_blob_get_data(bytes.get(), &length);
    if (data == nullptr || length == 0) return fail("the subset font is empty");
    const bool cff = has_table(sub.get(), "CFF ");

    const double upem = std::max(1u, hb_face_get_upem(f.face.get()));
    const auto scale = [&](double v) { return v * 1000.0 / upem; };
    double bbox[4] = {0, -200, 1000, 900};
    {
      BlobPtr head(hb_face_reference_table(f.face.get(), HB_TAG('h', 'e', 'a', 'd')));
      unsigned hl = 0;
      const char* h = hb_blob_get_data(head.get(), &hl);
      if (h != nullptr && hl >= 44) {
        for (int i = 0; i < 4; ++i) bbox[i] = scale(be16(h + 36 + 2 * i));
      }
    }
    hb_font_t* hf = hb_font_create(f.face.get());
    hb_font_extents_t ext{};
    hb_font_get_h_extents(hf, &ext);
    hb_font_destroy(hf);
    const double ascent = ext.ascender != 0 ? scale(ext.ascender) : bbox[3];
    const double descent = ext.descender != 0 ? scale(ext.descender) : bbox[1];

    // A subset tag of six capitals from the glyphs kept, as readers expect
    // of a subset font's name.
    SipHasher13 hash;
    for (const auto& [gid, text] : f.glyphs) hash.write_u32(gid);
    uint64_t h = hash.finish() ^ n;
    std::string tag;
    for (int i = 0; i < 6; ++i, h /= 26) tag += static_cast<char>('A' + h % 26);
    std::string ps = "Font";
    {
      char buf[128];
      unsigned size = sizeof buf;
      if (hb_ot_name_get_utf8(f.face.get(), HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, buf) > 0) {
        std::string raw(buf, size);
        std::string clean;
        for (const char c : raw)
          if (c > 0x20 && c < 0x7f && std::string_view("[](){}<>/%#").find(c) == std::string_view::npos) clean += c;
        if (!clean.empty()) ps = clean;
      }
    }
    const std::string base = tag + "+" + ps;

    const uint32_t file = cff ? objects.add_stream("/Subtype /OpenType", std::string_view(data, length), Compression::Flate)
                              : objects.add_stream(fmt::format("/Length1 {}", length), std::string_view(data, length),
                                                   Compression::Flate);
    const uint32_t descriptor = objects.add(fmt::format(
        "<< /Type /FontDescriptor /FontName {} /Flags 4 /FontBBox [{} {} {} {}] /ItalicAngle 0 /Ascent {} "
        "/Descent {} /CapHeight {} /StemV 80 /{} {} >>",
        name(base), number(bbox[0]), number(bbox[1]), number(bbox[2]), number(bbox[3]), number(ascent),
        number(descent), number(ascent), cff ? "FontFile3" : "FontFile2", ref(file)));

    std::string w;
    std::optional<uint32_t> last;
    for (const auto& [gid, text] : f.glyphs) {
      if (!last || gid != *last + 1) {
        if (last) w += "] ";
        w += fmt::format("{} [", gid);
      } else {
        w += ' ';
      }
      w += number(width(FontRef{static_cast<uint32_t>(n + 1)}, gid));
      last = gid;
    }
    if (last) w += "]";
    const uint32_t cid = objects.add(fmt::format(
        "<< /Type /Font /Subtype /{} /BaseFont {} /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
        "/Supplement 0 >> /FontDescriptor {} /W [{}]{} >>",
        cff ? "CIDFontType0" : "CIDFontType2", name(base), ref(descriptor), w,
        cff ? "" : " /CIDToGIDMap /Identity"));

    std::vector<std::pair<uint32_t, std::string>> entries;
    for (const auto& [gid, text] : f.glyphs)
      if (text && gid <= 0xffff) entries.emplace_back(gid, utf16_hex(*text));
    const std::string cmap = unicode_cmap(entries);
    const uint32_t to_unicode = objects.add_stream("", cmap, Compression::Flate);
    const auto type0 = [&](uint32_t unicode_map) {
      return fmt::format("<< /Type /Font /Subtype /Type0 /BaseFont {} /Encoding /Identity-H "
                         "/DescendantFonts [{}] /ToUnicode {} >>",
                         name(base), ref(cid), ref(unicode_map));
    };
    objects.put(f.object, type0(to_unicode));
    for (const Font::Variant& variant : f.variants) {
      std::vector<std::pair<uint32_t, std::string>> own;
      for (const auto& [gid, text] : variant.texts)
        if (gid <= 0xffff) own.emplace_back(gid, utf16_hex(text));
      objects.put(variant.object, type0(objects.add_stream("", unicode_cmap(own), Compression::Flate)));
    }
  }
  return std::nullopt;
}

}  // namespace brivel::pdf
