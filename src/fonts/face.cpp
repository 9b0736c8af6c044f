/*
 * Reads what the program needs to know of a font from its tables, and makes the face objects used
 * for shaping and measuring. font_faces lists what a font offers, one record per named instance or
 * a single one for the plain face, while make_face builds a face from font data and chosen axis
 * values. Each new face takes its id from a shared counter, and FaceRef::of uses that id as an
 * index into a process-wide table that keeps registered faces alive. The style helpers at the end
 * work from names alone and fill in where the tables say nothing.
 */
#include "fonts/face.h"

#include "base/ascii.h"
#include "fonts/cmap.h"
#include "fonts/hb_util.h"
#include "fonts/name_table.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <shared_mutex>
#include <unordered_set>

namespace brivel::fonts {

using sfnt::i16;
using sfnt::u16;
using sfnt::u32;

namespace {

constexpr uint32_t OS2 = make_tag("OS/2");
constexpr uint32_t HHEA = make_tag("hhea");
constexpr uint32_t HEAD = make_tag("head");
constexpr uint32_t FVAR = make_tag("fvar");
constexpr uint32_t GSUB = make_tag("GSUB");
constexpr uint32_t NAME = make_tag("name");

// A localized name keeps at most this many characters.
constexpr size_t MAX_LOCAL_NAME_CHARS = 128;
// A face keeps at most this many localized names.
constexpr size_t MAX_LOCAL_NAMES = 64;
// A face gives at most this many named instances. Real variable fonts have
// a few dozen; without a limit a crafted `fvar` and `name` of under a
// megabyte would make tens of thousands of records, each with its own copy
// of the localized names.
constexpr size_t MAX_NAMED_INSTANCES = 1024;

// Ids index the slot table below, which grows to the highest one registered, so they must stay
// small and dense.
std::atomic<uint32_t> NEXT_ID{1};

// Words of a text split at White_Space.
std::vector<std::string_view> split_white_space(std::string_view s) {
  std::vector<std::string_view> words;
  // npos while between words, else the byte offset where the current word began. Runs of spaces
  // therefore give no empty words. The words are views, so the text must outlive them.
  size_t start = std::string_view::npos;
  for (auto [cp, off, len] : unicode::Utf8Chars(s)) {
    if (unicode::is_white_space(cp)) {
      if (start != std::string_view::npos) words.push_back(s.substr(start, off - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = off;
    }
  }
  if (start != std::string_view::npos) words.push_back(s.substr(start));
  return words;
}

// One named instance of `fvar` as our reader reads it.
struct FvarInstance {
  uint16_t subfamily_name_id = 0;
  std::vector<Variation> coordinates;
};

// The axis tags of `fvar` in axis order, and the instances we can read.
struct Fvar {
  std::vector<AxisTag> axes;
  std::vector<FvarInstance> instances;
};

std::optional<Fvar> read_fvar(Bytes t) {
  // Nothing means there is no usable header. A header with a bad axis array gives an empty Fvar
  // instead; font_faces treats both as a font without instances.
  if (t.size() < 16) return std::nullopt;
  const size_t axes_at = u16(t, 4);
  const size_t axis_count = u16(t, 8);
  const size_t axis_size = u16(t, 10);
  const size_t instance_count = u16(t, 12);
  const size_t instance_size = u16(t, 14);
  Fvar fvar;
  if (axis_size < 20 || !sfnt::fits(t, axes_at, axis_count * axis_size)) return fvar;
  for (size_t a = 0; a < axis_count; ++a) {
    const size_t at = axes_at + a * axis_size;
    fvar.axes.push_back({static_cast<char>(t[at]), static_cast<char>(t[at + 1]), static_cast<char>(t[at + 2]),
                         static_cast<char>(t[at + 3])});
  }
  // A record is a name id, flags and 4 bytes per axis, so two axes need 12 bytes. It may state a
  // larger size, which is why the loop steps by instance_size but only checks the part it reads.
  if (instance_size < 4 + 4 * axis_count) return fvar;
  const size_t instances_at = axes_at + axis_count * axis_size;
  for (size_t i = 0; i < instance_count; ++i) {
    const size_t at = instances_at + i * instance_size;
    if (!sfnt::fits(t, at, 4 + 4 * axis_count)) break;
    FvarInstance inst;
    inst.subfamily_name_id = u16(t, at);
    for (size_t a = 0; a < axis_count; ++a) {
      // Coordinates are signed 16.16 fixed point: 0x02BC0000 gives 700, and 0xFFF40000 gives -12.
      const auto fixed = static_cast<int32_t>(u32(t, at + 4 + 4 * a));
      inst.coordinates.push_back({fvar.axes[a], static_cast<float>(fixed / 65536.0)});
    }
    fvar.instances.push_back(std::move(inst));
  }
  return fvar;
}

// Localized family names of a face: two passes over the `name` records.
std::vector<LocalName> local_names(const std::vector<NameRecord>& records, const std::string& family,
                                   const std::optional<std::string>& legacy) {
  std::vector<LocalName> out;
  // Name 16 is the typographic family and name 1 the legacy one. When a font has 16, translations
  // of name 1 belong to the legacy English name; otherwise name 1 is the family itself. Name 16
  // goes first, so its translations are kept first if the limit is reached.
  const bool has_typographic = std::any_of(records.begin(), records.end(), [](const NameRecord& r) { return r.name_id == 16; });
  struct Pass {
    uint16_t id;
    std::string english;
  };
  std::vector<Pass> passes{{16, family}};
  if (has_typographic) {
    if (legacy) passes.push_back({1, *legacy});
  } else {
    passes.push_back({1, family});
  }
  for (const Pass& pass : passes) {
    for (const NameRecord& r : records) {
      if (r.name_id != pass.id || !r.language) continue;
      if (is_english_tag(*r.language)) continue;
      const std::string prefix = r.text(MAX_LOCAL_NAME_CHARS);
      const std::string text(unicode::trim(prefix));
      // A translation that equals the English name would add nothing to a lookup.
      if (text.empty() || ascii::iequals(text, pass.english)) continue;
      const bool repeat = std::any_of(out.begin(), out.end(),
                                      [&](const LocalName& n) { return n.language == *r.language && n.name == text; });
      if (repeat) continue;
      if (out.size() >= MAX_LOCAL_NAMES) return out;
      out.push_back({*r.language, text, pass.english});
    }
  }
  return out;
}

// The font's own ascender or descender: the typographic value
// when the font asks for it, else `hhea`, else the typographic or Windows
// value when `hhea` says 0.
double vertical_metric(const sfnt::Font& font, bool ascender) {
  const Bytes os2 = font.table_or_empty(OS2);
  const Bytes hhea = font.table_or_empty(HHEA);
  // 78 bytes reach the end of the Windows descent at 76. Bit 7 of the selection flags at 62 is the
  // font's request for its typographic values.
  const bool has_os2 = os2.size() >= 78;
  const bool use_typo = has_os2 && (u16(os2, 62) & (1u << 7)) != 0;
  const int16_t typo = ascender ? i16(os2, 68) : i16(os2, 70);
  // The Windows descent is stored as a positive number, while the other two sources count down as
  // negative. Negating it gives all three the same sign.
  const int32_t win = ascender ? int32_t{u16(os2, 74)} : -int32_t{u16(os2, 76)};
  if (use_typo) return typo;
  double value = hhea.size() >= 8 ? (ascender ? i16(hhea, 4) : i16(hhea, 6)) : 0;
  if (value == 0 && has_os2) value = typo != 0 ? typo : win;
  return value;
}

double metric_variation(hb_font_t* font, hb_ot_metrics_tag_t tag) {
  return font != nullptr ? static_cast<double>(hb_ot_metrics_get_variation(font, tag)) : 0.0;
}

}  // namespace

// ---------------------------------------------------------------- FontData

FontData FontData::compiled_in(std::span<const uint8_t> bytes) {
  FontData d;
  // Only a view is kept and no owner is set, so the bytes must outlive every copy of this object.
  d.m_bytes = bytes;
  return d;
}

FontData FontData::shared(std::vector<uint8_t> bytes) {
  return shared(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)));
}

FontData FontData::shared(std::shared_ptr<const std::vector<uint8_t>> bytes) {
  FontData d;
  d.m_owner = std::move(bytes);
  // The view is taken from m_owner, since `bytes` has been moved from. A null pointer leaves it
  // empty.
  if (d.m_owner) d.m_bytes = Bytes(d.m_owner->data(), d.m_owner->size());
  return d;
}

// ---------------------------------------------------------------- FontFace

FontFace::FontFace() : m_coverage(std::make_unique<Coverage>()) {}

// The members are listed by hand because the coverage cache isn't copied: a copy starts with an
// empty one. A new field must be added here and in operator=, or copies will silently lose it. The
// id is copied too, so a copy counts as the same face.
FontFace::FontFace(const FontFace& o)
    : data(o.data),
      index(o.index),
      id(o.id),
      family(o.family),
      style(o.style),
      legacy_family(o.legacy_family),
      names(o.names),
      variations(o.variations),
      location(o.location),
      shaper_data(o.shaper_data),
      shaper_instance(o.shaper_instance),
      units_per_em(o.units_per_em),
      ascent(o.ascent),
      descent(o.descent),
      cap_height(o.cap_height),
      x_height(o.x_height),
      weight(o.weight),
      italic(o.italic),
      m_coverage(std::make_unique<Coverage>()) {}

FontFace& FontFace::operator=(const FontFace& o) {
  // Without this check, assigning a face to itself would throw away its coverage.
  if (this == &o) return *this;
  data = o.data;
  index = o.index;
  id = o.id;
  family = o.family;
  style = o.style;
  legacy_family = o.legacy_family;
  names = o.names;
  variations = o.variations;
  location = o.location;
  shaper_data = o.shaper_data;
  shaper_instance = o.shaper_instance;
  units_per_em = o.units_per_em;
  ascent = o.ascent;
  descent = o.descent;
  cap_height = o.cap_height;
  x_height = o.x_height;
  weight = o.weight;
  italic = o.italic;
  // What was cached described the face held before.
  m_coverage = std::make_unique<Coverage>();
  return *this;
}

FontFace::~FontFace() = default;

bool FontFace::named(std::string_view n) const { return ascii::iequals(n, family) || ascii::iequals(n, legacy_family); }

std::optional<sfnt::Font> FontFace::reader_font() const { return sfnt::Font::open(data.bytes(), index); }

bool FontFace::has_layout_tables() const {
  const auto font = reader_font();
  if (!font) return false;
  const auto gsub = font->table(GSUB);
  // More than 9 bytes means that the 10-byte GSUB header fits. Positioning tables aren't looked
  // at.
  return gsub && gsub->size() > 9;
}

bool FontFace::is_east_asian() const {
  const auto font = reader_font();
  return font && east_asian_font(*font);
}

// ---------------------------------------------------------------- FaceRef

namespace {

// The slot table of registered faces, indexed by face id. It holds one
// reference to every registered face for the rest of the process, and is
// itself never destroyed (raster threads may still use faces at exit).
struct SlotTable {
  std::shared_mutex lock;
  std::vector<SharedFace> slots;
};

SlotTable& slot_table() {
  static SlotTable* table = new SlotTable();
  return *table;
}

}  // namespace

FaceRef FaceRef::of(const SharedFace& face) {
  SlotTable& table = slot_table();
  const size_t id = face->id;
  {
    // Most calls find the face registered already, so the shared lock is tried first. `face` must
    // not be null.
    std::shared_lock read(table.lock);
    if (id < table.slots.size() && table.slots[id]) return FaceRef(table.slots[id].get());
  }
  std::unique_lock write(table.lock);
  // Growing the table moves the shared pointers but not the faces they point to, so the plain
  // pointers held by earlier FaceRefs stay valid.
  if (table.slots.size() <= id) table.slots.resize(id + 1);
  // Another thread may have registered this id between the two locks. The first face stays, and a
  // later copy with the same id gets a reference to that one.
  if (!table.slots[id]) table.slots[id] = face;
  return FaceRef(table.slots[id].get());
}

// ---------------------------------------------------------------- making faces

std::shared_ptr<FontFace> make_face(const FontData& data, uint32_t index, std::string family, std::string style,
                                    std::string legacy, std::vector<Variation> variations) {
  const auto font = sfnt::Font::open(data.bytes(), index);
  if (!font) return nullptr;
  // The shaper wants `head`, `hhea` and `maxp`; a face it would refuse is no face.
  if (!sfnt::shaper_accepts(*font)) return nullptr;

  auto face = std::make_shared<FontFace>();
  face->data = data;
  face->index = index;
  face->shaper_data.face = hb::face_of(data, index);
  hb_face_t* hb_face = face->shaper_data.face.get();
  if (hb_face_get_glyph_count(hb_face) == 0) return nullptr;

  if (!variations.empty()) {
    const auto fvar = font->table(FVAR);
    // Without axes the location stays empty, and the metrics below are read as for a font that
    // doesn't vary, even when axis values were asked for.
    const unsigned axes = fvar && fvar->size() >= 16 ? hb_ot_var_get_axis_count(hb_face) : 0;
    if (axes > 0) {
      std::vector<hb_variation_t> settings;
      for (const Variation& v : variations) settings.push_back({HB_TAG(v.tag[0], v.tag[1], v.tag[2], v.tag[3]), v.value});
      face->location.assign(axes, 0);
      hb_ot_var_normalize_variations(hb_face, settings.data(), static_cast<unsigned>(settings.size()),
                                     face->location.data(), axes);
    }
  }
  face->shaper_data.font = hb::font_of(face->shaper_data.face, {});
  if (!variations.empty()) face->shaper_instance = ShaperInstance{hb::font_of(face->shaper_data.face, face->location)};
  // Taken from the face itself, so the shaper objects above must be set first.
  hb_font_t* measured = hb::font_for(*face);
  const bool varied = !face->location.empty();

  const Bytes head = font->table_or_empty(HEAD);
  const Bytes os2 = font->table_or_empty(OS2);
  const uint16_t upem = u16(head, 18);
  // A font that states 0 gets 1, so that dividing by the em size is always possible.
  face->units_per_em = upem == 0 ? 1.0 : upem;
  face->ascent = vertical_metric(*font, true);
  // The face keeps its descent as a positive number: -200 in the font becomes 200. A variation of
  // -20 has the font's sign, so it is subtracted below and gives 220.
  face->descent = -vertical_metric(*font, false);
  if (varied) {
    face->ascent += metric_variation(measured, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER);
    face->descent -= metric_variation(measured, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER);
  }
  // These two heights exist from OS/2 version 2 on, and 90 bytes reach the end of the cap height
  // at 88.
  const bool os2_v2 = os2.size() >= 90 && u16(os2, 0) >= 2;
  double cap = os2_v2 ? i16(os2, 88) : 0;
  double x = os2_v2 ? i16(os2, 86) : 0;
  if (varied && os2_v2) {
    cap += metric_variation(measured, HB_OT_METRICS_TAG_CAP_HEIGHT);
    x += metric_variation(measured, HB_OT_METRICS_TAG_X_HEIGHT);
  }
  // Missing or non-positive heights are estimated from the ascent: 1000 gives a cap height of 720
  // and an x-height of 500.
  face->cap_height = cap > 0 ? cap : 0.72 * face->ascent;
  face->x_height = x > 0 ? x : 0.5 * face->ascent;

  // Weight and slant.
  const float own_weight = os2.size() >= 6 ? static_cast<float>(u16(os2, 4)) : 400.0f;
  const uint16_t selection = os2.size() >= 64 ? u16(os2, 62) : 0;
  // Bit 0 marks italic and bit 9 oblique; either one makes the face slanted.
  const bool upright = (selection & 1u) == 0 && (selection & (1u << 9)) == 0;
  const auto setting = [&](std::string_view tag) -> std::optional<float> {
    for (const Variation& v : variations)
      if (v.tag == axis_tag(tag)) return v.value;
    return std::nullopt;
  };
  // The OS/2 weight describes the font's default instance, so a face with axis values takes its
  // weight from "wght", or from the style name when that axis isn't set.
  if (variations.empty()) {
    face->weight = own_weight;
  } else {
    face->weight = setting("wght").value_or(style_weight(style));
  }
  if (const auto ital = setting("ital"); ital && !variations.empty()) {
    face->italic = *ital >= 0.5f;
  } else if (const auto slnt = setting("slnt"); slnt && !variations.empty()) {
    // The slant angle can have either sign, so -12 counts as italic just as 12 does.
    face->italic = std::fabs(*slnt) > 0.1f;
  } else {
    face->italic = !upright || style_italic(style);
  }

  // Moved only now, because the weight and slant above still read `style` and `variations`.
  face->family = std::move(family);
  face->style = std::move(style);
  face->legacy_family = std::move(legacy);
  face->variations = std::move(variations);
  // Taken last, so a font that was refused uses up no id. Only uniqueness matters here, which the
  // relaxed order already gives.
  face->id = NEXT_ID.fetch_add(1, std::memory_order_relaxed);
  return face;
}

// ---------------------------------------------------------------- names

namespace {

std::optional<std::string> name_in(const NamePicker& records, std::initializer_list<uint16_t> ids) {
  // The ids are in order of preference, and an empty text counts as missing, so the next id gets
  // its turn.
  for (uint16_t id : ids) {
    auto text = records.pick(id);
    if (text && !text->empty()) return text;
  }
  return std::nullopt;
}

std::optional<FaceNames> face_names_in(const NamePicker& records) {
  auto family = name_in(records, {16, 1});
  if (!family) return std::nullopt;
  FaceNames names;
  names.family = std::move(*family);
  names.style = name_in(records, {17, 2}).value_or("Regular");
  names.legacy_family = name_in(records, {1});
  return names;
}

}  // namespace

std::optional<std::string> name(const sfnt::Font& font, std::initializer_list<uint16_t> ids) {
  const auto records = read_name_records(font.table_or_empty(NAME));
  return name_in(NamePicker(records), ids);
}

std::optional<FaceNames> face_names(const sfnt::Font& font) {
  const auto records = read_name_records(font.table_or_empty(NAME));
  return face_names_in(NamePicker(records));
}

std::vector<Found> font_faces(const sfnt::Font& font, uint32_t index) {
  std::vector<Found> out;
  // The name records are read once; every name below is picked from them.
  const auto records = read_name_records(font.table_or_empty(NAME));
  const NamePicker picker(records);
  const auto names = face_names_in(picker);
  if (!names) return out;
  const std::vector<LocalName> locals = local_names(records, names->family, names->legacy_family);
  const bool east_asian = east_asian_font(font);

  if (const auto fvar = read_fvar(font.table_or_empty(FVAR))) {
    std::unordered_set<std::string> styles;  // ASCII lower case
    for (const FvarInstance& inst : fvar->instances) {
      if (out.size() >= MAX_NAMED_INSTANCES) break;
      auto style = name_in(picker, {inst.subfamily_name_id});
      // An instance without a style name can't be asked for, and of two whose names differ only in
      // ASCII case the first is kept.
      if (!style || !styles.insert(ascii::to_lower(*style)).second) continue;
      Found f;
      f.family = names->family;
      // Built from the instance's own style, since name 1 in the file describes the default
      // instance only. For the same reason, translations of the legacy name are left out below.
      f.legacy_family = legacy_family(names->family, *style);
      f.style = std::move(*style);
      for (const LocalName& n : locals)
        if (ascii::iequals(n.english, names->family)) f.names.push_back(n);
      f.variations = inst.coordinates;
      f.index = index;
      f.east_asian = east_asian;
      out.push_back(std::move(f));
    }
  }
  // Also reached by a variable font none of whose instances has a usable name; it is then listed
  // once, at its default position.
  if (out.empty()) {
    Found f;
    f.family = names->family;
    f.style = names->style;
    f.names = locals;
    f.index = index;
    f.east_asian = east_asian;
    // A legacy name that merely repeats the family says nothing about the style, so one is built:
    // "Foo" with style "Light" gives "Foo Light".
    if (!names->legacy_family || ascii::iequals(*names->legacy_family, names->family)) {
      f.legacy_family = legacy_family(names->family, names->style);
    } else {
      f.legacy_family = *names->legacy_family;
    }
    out.push_back(std::move(f));
  }
  return out;
}

std::string legacy_family(std::string_view family, std::string_view style) {
  // Anything from a '{' on is cut off. The words dropped below are those a bold or italic switch
  // covers, so "Light Italic" of "Foo" gives "Foo Light" and "Bold Italic" gives plain "Foo".
  const std::string_view base = unicode::trim(style.substr(0, std::min(style.find('{'), style.size())));
  std::string words;
  for (std::string_view w : split_white_space(base)) {
    if (ascii::iequals(w, "bold") || ascii::iequals(w, "italic") || ascii::iequals(w, "normal") || ascii::iequals(w, "oblique") ||
        ascii::iequals(w, "regular"))
      continue;
    if (!words.empty()) words.push_back(' ');
    words.append(w);
  }
  std::string out(family);
  if (!words.empty()) {
    out.push_back(' ');
    out.append(words);
  }
  return out;
}

// Keeps letters and digits only, in lower case, so that spelling variants compare equal:
// "Semi-Bold Italic" becomes "semibolditalic".
std::string norm(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (auto [cp, off, len] : unicode::Utf8Chars(text))
    if (unicode::is_alphabetic(cp) || unicode::is_numeric(cp)) unicode::append_lower(out, cp);
  return out;
}

float style_weight(std::string_view style) {
  struct Row {
    std::initializer_list<std::string_view> words;
    float weight;
  };
  // The first match wins, so the compound words must stand before the words they contain: "Extra
  // Light" becomes "extralight" and must give 200, not the 300 of "light".
  static const Row ROWS[] = {
      {{"extralight", "ultralight"}, 200}, {{"semibold", "demibold"}, 600}, {{"extrabold", "ultrabold"}, 800},
      {{"hairline", "thin"}, 100},         {{"light"}, 300},                {{"medium"}, 500},
      {{"bold"}, 700},                     {{"black"}, 900},                {{"heavy"}, 900},
  };
  const std::string key = norm(style);
  for (const Row& row : ROWS)
    for (std::string_view w : row.words)
      if (key.find(w) != std::string::npos) return row.weight;
  return 400;
}

bool style_italic(std::string_view style) {
  const std::string key = norm(style);
  // "it" counts only as the whole name, because it also occurs inside other words, such as
  // "white".
  return key.find("italic") != std::string::npos || key.find("oblique") != std::string::npos || key == "it";
}

bool east_asian_font(const sfnt::Font& font) {
  const Bytes os2 = font.table_or_empty(OS2);
  // The code page bits at 78 need 82 bytes and a version above 0. All zero is taken as not stated,
  // and the characters decide instead.
  if (os2.size() >= 82 && u16(os2, 0) != 0 && u32(os2, 78) != 0) {
    constexpr uint32_t EAST_ASIAN_CODE_PAGES = 0x1Fu << 17;  // 932, 936, 949, 950, 1361
    // Bits 17 to 21. A font that states its code pages is judged by them alone, even if it maps
    // ideographs.
    return (u32(os2, 78) & EAST_ASIAN_CODE_PAGES) != 0;
  }
  const auto cmap = CharMap::of(font);
  // Three common ideographs must all be mapped, so a font with just a stray one doesn't count.
  return cmap && cmap->map(0x4E2D) != 0 && cmap->map(0x56FD) != 0 && cmap->map(0x65E5) != 0;
}

}  // namespace brivel::fonts
