#pragma once
// The fonts of one PDF file: each made from font-file bytes, embedded at
// the end as a subset of the glyphs drawn with it.
//
// How this works. Glyphs are shown by their glyph ids (Identity-H, so a
// two-byte code is the glyph id); the subset keeps every glyph id where it
// was, so the content written while drawing stays valid whatever the
// subsetter keeps. A TrueType-outline face becomes a CIDFontType2 with
// FontFile2, a CFF face a CIDFontType0 with FontFile3 /OpenType. /W comes
// from the widths the caller gives when the font is made, so the reader
// advances exactly as the content expects. The ToUnicode map gives every
// glyph the first text it was drawn for. A glyph drawn for another text as
// well (a capital standing for a small capital or for a letter shown in
// capitals, one glyph for a space and a no-break space, or for a hyphen
// and a minus) is shown through a variant: a further Type0 font over the
// same CIDFont whose own ToUnicode map gives that glyph the other text, so
// that every reader, with or without /ActualText, reads each glyph's own
// text in place. A run that even the variants cannot reproduce carries
// its own /ActualText (see Surface::draw_glyphs).

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::pdf {

class ObjectStore;
struct PdfError;

/// One glyph of a run. Distances are in ems of the run's size; `y_offset`
/// is positive upwards.
struct PdfGlyph {
  uint32_t id = 0;
  /// The bytes [start, end) of the run's text that this glyph shows.
  uint32_t start = 0;
  uint32_t end = 0;
  float x_advance = 0;
  float x_offset = 0;
  float y_offset = 0;
  float y_advance = 0;
  friend bool operator==(const PdfGlyph&, const PdfGlyph&) = default;
};

/// A font of the writer (a number from 1).
struct FontRef {
  uint32_t id = 0;
  friend bool operator==(const FontRef&, const FontRef&) = default;
};

/// A variation setting pinned in the embedded font: axis tag and value.
using AxisValue = std::pair<std::array<char, 4>, float>;
/// A glyph's advance in thousandths of an em.
using GlyphWidth = std::function<double(uint32_t glyph)>;

class FontSet {
 public:
  FontSet();
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  /// A font from `data` (which must outlive `write`), face `index` of it,
  /// with the variation axes pinned at `axes`; nothing when the data holds
  /// no such face or the face has no glyph outlines.
  std::optional<FontRef> add(ObjectStore& objects, std::span<const uint8_t> data, uint32_t index,
                             std::span<const AxisValue> axes, GlyphWidth width);
  /// The object number of the font's dictionary (for page resources), or
  /// of its variant `variant` (0 is the font itself).
  uint32_t object(FontRef font, uint8_t variant = 0) const;
  /// The glyph's width in thousandths of an em.
  double width(FontRef font, uint32_t glyph);
  /// Notes that the glyphs of a run are drawn, each showing its range of
  /// `text` (clamped into it; nothing of its own when it has the same range
  /// as the glyph before, as a separately drawn accent has), and gives
  /// their widths (as `width` does) in `widths` and the variant of the font
  /// to show each with in `variants`, one per glyph. A glyph's variant is
  /// the first whose ToUnicode map gives it exactly the text it shows, a
  /// new variant (its object reserved in `objects`) when none does yet. A
  /// glyph that shows nothing keeps no text in the font's own map. True
  /// when every glyph found its variant, no glyph that shows nothing has a
  /// text in the font's own map, and no glyph's range overlaps the one
  /// before (which would give some text twice when read glyph by glyph).
  bool use_run(ObjectStore& objects, FontRef font, std::span<const PdfGlyph> glyphs, std::string_view text,
               std::vector<double>& widths, std::vector<uint8_t>& variants);

  /// Subsets and writes every font that was drawn with. A font the
  /// subsetter refuses fails with the font named in the error.
  [[nodiscard]] std::optional<PdfError> write(ObjectStore& objects);

 private:
  struct Font;
  std::vector<std::unique_ptr<Font>> m_fonts;
};

}  // namespace brivel::pdf
