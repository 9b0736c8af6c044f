#pragma once
// Font faces: one loaded face with its names, variation instance and the
// metrics layout reads again and again, and how faces are made from font
// data and named from the font's `name` table.
//
// A face never changes after it is made (only its coverage bitmap is built
// once, on first use) and is shared between threads without locks. Every
// glyph query opens the face's table directory again from its data; the
// shaper's per-face data is the only parsed state a face keeps.

#include "fonts/fwd.h"
#include "fonts/sfnt.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct hb_face_t;
struct hb_font_t;

namespace brivel::fonts {

/// A variation axis tag: four bytes such as "wght".
using AxisTag = std::array<char, 4>;

/// Makes an axis tag of a four-character text (shorter texts are padded with
/// spaces).
constexpr AxisTag axis_tag(std::string_view s) {
  AxisTag t{' ', ' ', ' ', ' '};
  for (size_t i = 0; i < 4 && i < s.size(); ++i) t[i] = s[i];
  return t;
}

/// One variation setting: an axis and its value in user coordinates.
struct Variation {
  AxisTag tag{};
  float value = 0;
  friend bool operator==(const Variation&, const Variation&) = default;
};

/// One localized family name.
struct LocalName {
  std::string language;  ///< the record's language tag in ASCII lower case
  std::string name;      ///< the localized name
  std::string english;   ///< the English name it stands for (family or legacy family)
  friend bool operator==(const LocalName&, const LocalName&) = default;
};

/// A face found in font data, before it becomes a face or a catalog entry.
struct Found {
  std::string family;
  std::string style;
  std::string legacy_family;
  std::vector<LocalName> names;
  std::vector<Variation> variations;  ///< settings of a named instance, else empty
  uint32_t index = 0;                 ///< face index in the font data
  bool east_asian = false;
  friend bool operator==(const Found&, const Found&) = default;
};

/// Font data: a compiled-in block used in place, or a whole font file shared
/// by all the faces made from it.
class FontData {
 public:
  FontData() = default;
  /// Data that lives for the whole process; never copied.
  static FontData compiled_in(std::span<const uint8_t> bytes);
  /// A whole font file, shared from now on.
  static FontData shared(std::vector<uint8_t> bytes);
  static FontData shared(std::shared_ptr<const std::vector<uint8_t>> bytes);

  Bytes bytes() const { return m_bytes; }
  bool is_compiled_in() const { return m_owner == nullptr; }
  /// The shared buffer (null for compiled-in data).
  const std::shared_ptr<const std::vector<uint8_t>>& owner() const { return m_owner; }

 private:
  Bytes m_bytes;
  std::shared_ptr<const std::vector<uint8_t>> m_owner;
};

/// The shaper's prepared data of a face: its face object and a font object
/// at the default location, both immutable.
struct ShaperData {
  std::shared_ptr<hb_face_t> face;
  std::shared_ptr<hb_font_t> font;
};

/// The shaper's variation instance of a named instance: a font object set to
/// the face's location.
struct ShaperInstance {
  std::shared_ptr<hb_font_t> font;
};

/// One loaded face. Built by `make_face`; shared as `SharedFace` afterwards.
class FontFace {
 public:
  FontData data;
  uint32_t index = 0;  ///< face index within the data
  uint32_t id = 0;     ///< process-wide unique id (never 0 for a made face)
  std::string family;
  std::string style;
  std::string legacy_family;
  std::vector<LocalName> names;       ///< empty when made; filled by the caller
  std::vector<Variation> variations;  ///< settings of a named instance
  std::vector<int32_t> location;      ///< normalized coordinates (2.14) from `variations`
  ShaperData shaper_data;
  std::optional<ShaperInstance> shaper_instance;  ///< present when `variations` is not empty
  double units_per_em = 1;
  double ascent = 0;
  double descent = 0;  ///< positive below the baseline
  double cap_height = 0;
  double x_height = 0;
  float weight = 400;
  bool italic = false;

  FontFace();
  /// A copy has its own, not yet built, coverage bitmap.
  FontFace(const FontFace& other);
  FontFace& operator=(const FontFace& other);
  ~FontFace();

  /// True when `name` equals `family` or `legacy_family`, ASCII
  /// case-insensitively. Localized names do not count.
  bool named(std::string_view name) const;
  /// The face opened with our font reader, or nothing when the data does not
  /// open at `index`.
  std::optional<sfnt::Font> reader_font() const;
  /// True when the face opens and has a `GSUB` table longer than 9 bytes.
  bool has_layout_tables() const;
  /// False when the face does not open, else the East Asian font test.
  bool is_east_asian() const;

  /// Whether the face maps the character (glyph 0 counts as not mapped).
  bool covers(char32_t c) const;
  /// The glyph of a character; 0 when it is not mapped or the face does not open.
  uint32_t glyph_for(char32_t c) const;
  /// The advance width of a glyph in font units at `location`; half an em
  /// when the face does not open or the glyph has no advance width.
  double advance(uint32_t glyph) const;
  /// Every (character, glyph) pair of the character map with a glyph other
  /// than 0, one per character (the smallest glyph), sorted.
  std::vector<std::pair<char32_t, uint32_t>> chars() const;

 private:
  using Bitmap = std::array<uint64_t, 1024>;
  struct Coverage {
    std::once_flag once;
    std::unique_ptr<Bitmap> bits;
  };
  const Bitmap& coverage() const;
  mutable std::unique_ptr<Coverage> m_coverage;
};

/// A handle of a face that stays valid for the rest of the process.
class FaceRef {
 public:
  /// Registers the face (once; it is never freed afterwards) and returns its
  /// handle. The same face gives the same handle every time.
  static FaceRef of(const SharedFace& face);

  const FontFace& operator*() const { return *m_face; }
  const FontFace* operator->() const { return m_face; }
  const FontFace* get() const { return m_face; }
  friend bool operator==(const FaceRef&, const FaceRef&) = default;

 private:
  explicit FaceRef(const FontFace* face) : m_face(face) {}
  const FontFace* m_face;
};

/// Makes a face of font data at a face index, with its names and variation
/// settings. Null when the data does not open at that index with our reader
/// or with the shaper.
std::shared_ptr<FontFace> make_face(const FontData& data, uint32_t index, std::string family, std::string style,
                                    std::string legacy_family, std::vector<Variation> variations);

/// The face's family, style and legacy family as the font names them.
struct FaceNames {
  std::string family;
  std::string style;
  std::optional<std::string> legacy_family;
  friend bool operator==(const FaceNames&, const FaceNames&) = default;
};

/// The names of an opened font; nothing when it has no family name.
std::optional<FaceNames> face_names(const sfnt::Font& font);
/// The first non-empty string among the name ids, tried in order (each id's
/// English record, else its first record).
std::optional<std::string> name(const sfnt::Font& font, std::initializer_list<uint16_t> ids);
/// The `Found` records of a face: several for a variable font with named
/// instances, none when the face has no family name.
std::vector<Found> font_faces(const sfnt::Font& font, uint32_t index);
/// The legacy family derived from a family and a style: the family followed
/// by the style's words other than Bold, Italic, Normal, Oblique and Regular.
std::string legacy_family(std::string_view family, std::string_view style);
/// The weight a style name implies (400 when it names none).
float style_weight(std::string_view style);
/// Whether a style name names a slanted style.
bool style_italic(std::string_view style);
/// The key form of a text: its alphanumeric characters in full lower case.
std::string norm(std::string_view text);
/// Whether an opened font is an East Asian font: by its `OS/2` code pages,
/// else by whether its character map maps 中, 国 and 日.
bool east_asian_font(const sfnt::Font& font);

}  // namespace brivel::fonts
