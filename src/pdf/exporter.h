#pragma once
// The PDF painter of display items: one `Draw` at a time onto a page's
// surface, group items recursing into their nested lists.
//
// Nothing is culled; geometry at or beyond ±1,000,000 points, empty paths
// and unusable rectangles draw nothing, and the rest of the page is
// unaffected. Every branch sets the fill and the stroke it needs just
// before drawing and clears both when done, and every transform, clip and
// group it pushes is popped before it returns. Formatting marks never
// reach PDF.

#include "pdf/export.h"
#include "pdf/fwd.h"
#include "pdf/para_index.h"
#include "pdf/surface.h"
#include "pdf/writer.h"

#include "layout/display/draw.h"
#include "layout/display/page_display.h"

#include "doc/fwd.h"
#include "doc/text/paragraph.h"
#include "layout/page/placed.h"

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>
#include <optional>
#include <string>
#include <utility>

namespace brivel::layout::display {
struct ArtPaint;
struct ArtLayer;
}
namespace brivel::fonts {
class FontFace;
struct ShapedGlyph;
}

namespace brivel::pdf {

using layout::display::ArtPaint;
struct MetafileVector;

/// A WordArt layer's paint as the writer takes it, with its opacity: a
/// solid colour at its alpha, or a gradient (opacity 1) whose stops have
/// their offsets and alphas clamped to 0..1 (not finite: 1).
std::pair<Paint, float> layer_paint(const ArtPaint& paint);

/// A hyperlink area recorded while drawing text: corners in layout page
/// coordinates and the target ("#name" for a bookmark, else a URI).
struct LinkBox {
  float x0 = 0;
  float y0 = 0;
  float x1 = 0;
  float y1 = 0;
  std::string target;
  friend bool operator==(const LinkBox&, const LinkBox&) = default;
};

/// At most this many unmergeable link areas per page.
inline constexpr size_t MAX_LINK_BOXES = 10'000;

/// The glyphs' outlines placed at their origins at `size`, as one path in
/// page coordinates; nothing when no glyph has an outline.
std::optional<Path> glyph_outlines(const fonts::FontFace& face, float size,
                                   std::span<const layout::display::GlyphAt> glyphs);

/// The glyph records of a run whose glyphs are laid out at (x, y), into
/// `out`: each put back exactly at its origin when drawn from the first
/// glyph's origin; the last advances by `last_advance` ems.
void run_glyphs(std::span<const layout::display::GlyphAt> glyphs,
                std::span<const std::pair<uint32_t, uint32_t>> ranges, float last_advance, float size,
                std::vector<PdfGlyph>& out);

/// The glyph records of shaped text drawn from its origin (the watermark).
std::vector<PdfGlyph> shaped_glyphs(std::span<const fonts::ShapedGlyph> glyphs, size_t text_length,
                                    double units_per_em);

/// Whether every cluster lies on character boundaries of `text` and there
/// is one per glyph.
bool clusters_usable(std::string_view text, std::span<const std::pair<uint32_t, uint32_t>> clusters,
                     size_t glyph_count);

/// The first `count` characters of the text.
std::string first_chars(std::string_view text, size_t count);

/// The text of `paragraph` without `excluded` and, unless `markup`, without
/// its tracked deletions.
std::string title_text(bool markup, const doc::Paragraph& paragraph, std::vector<doc::ByteRange> excluded);

/// The outline levels of a document's paragraphs, each distinct formatting
/// resolved once: a long document has many paragraphs and few formats. The
/// document must not change while this is in use (formatting is known by
/// the address of its shared record).
class OutlineLevels {
 public:
  explicit OutlineLevels(const doc::Document& doc) : m_doc(doc) {}
  /// The paragraph's resolved outline level, if any.
  std::optional<uint8_t> of(const doc::Paragraph& para);

 private:
  const doc::Document& m_doc;
  std::unordered_map<const doc::ParaProps*, std::optional<uint8_t>> m_levels;
};

class Exporter {
 public:
  /// A glyph id → character map of a face.
  using CharMap = std::unordered_map<uint32_t, char32_t>;

  /// Draws for `doc` (picture bytes come from its store) into `writer`.
  Exporter(const doc::Document& doc, Writer& writer);
  /// The same for one export attempt: text of faces in `outlined` is drawn
  /// as outlines.
  Exporter(const doc::Document& doc, Writer& writer, const PdfOptions& options, std::set<uint32_t> outlined);

  /// The display list of a whole page, built once, with the place of each
  /// placed item's draws in it: painting an item's draws apart (to mark
  /// them for tagging) still paints what the page shows, WordArt text
  /// boxes included.
  static layout::display::PageDisplay draws(const doc::Document& doc, const layout::page::Page& page,
                                            const layout::display::DisplayOptions& options);
  /// The draws of one placed item (`range` from `draws`).
  static std::span<const layout::display::Draw> item_draws(const layout::display::PageDisplay& display,
                                                           layout::display::DrawRange range);

  /// Paints one display item.
  void draw(Surface& surface, const layout::display::Draw& item);
  /// Paints a text run with its embedded font (or as outlines) and records
  /// its link area.
  void glyphs(Surface& surface, const layout::display::draw::Glyphs& run);
  /// The PDF font of a face, made once per attempt; nothing when the
  /// writer cannot use it or the face is drawn as outlines.
  std::optional<FontRef> font(const fonts::FontFace& face);
  /// Rebuilt text ranges of a run whose clusters cannot be used: the text
  /// (built from the glyphs when `text` is empty) and one range per glyph.
  std::pair<std::string, std::vector<std::pair<uint32_t, uint32_t>>> map_text(
      const fonts::FontFace& face, std::span<const layout::display::GlyphAt> glyphs, std::string_view text);

  /// Writes one laid-out page (page colour, watermark, header and footer,
  /// body), tagging what it paints when the export is tagged.
  void page(Surface& surface, const layout::page::Page& page, float width, float height);
  /// The watermark of the document's settings on a page of W × H.
  void watermark(Surface& surface, float width, float height);

  /// Link areas of the page being written.
  std::vector<LinkBox> links;
  /// Top-level structure entries in creation order; a long document has
  /// one for each paragraph, which a deque never moves as it grows.
  std::deque<TagNode> tags;
  /// The entries that hold anything, in order, for the writer: the
  /// exporter hands over its own entries and lets go of its index of
  /// them, so a long document's tree is never held twice. No page may be
  /// written after this.
  std::deque<TagNode> take_tags();
  /// The faces whose embedding failed, by writer font: (face id, family,
  /// style).
  struct FaceName {
    uint32_t id = 0;
    std::string family;
    std::string style;
  };
  std::map<uint32_t, FaceName> font_faces;
  /// What the user should hear about (faces that could not be embedded).
  std::vector<std::string> warnings;
  /// Charts and diagrams drawn as empty frames: their drawings are not
  /// built (counted per placed frame).
  uint32_t blank_charts = 0;
  uint32_t blank_diagrams = 0;
  /// Glyphs drawn for characters that no face covers (glyph 0).
  uint64_t missing_glyphs = 0;
  /// Presets drawn as their box's outline, each once.
  std::vector<std::string> stand_ins;
  /// Paints a line item in its style (solid, dotted, dashed, double, wavy).
  static void line(Surface& surface, const layout::display::draw::Line& line);
  /// Paints a picture item: the picture cut to its crop and fitted so its
  /// visible part fills the rectangle, at its opacity; a light grey box
  /// when the bytes cannot be used.
  void picture(Surface& surface, const layout::display::draw::Picture& picture);

 private:
  void shape(Surface& surface, const layout::display::draw::Shape& shape);
  void art_text(Surface& surface, const layout::display::draw::ArtText& art);
  /// Paints layers in order, each a fill or a stroke of its path.
  void paint_layers(Surface& surface, const std::vector<layout::display::ArtLayer>& layers);
  void draw_all(Surface& surface, const layout::display::DrawList& items);
  std::optional<ImageRef> image(const std::string& name, bool grey = false);
  // Metafile pictures (metafile.cpp): false when the bytes are not a
  // readable metafile, so the picture is drawn as any other.
  bool metafile_picture(Surface& surface, const layout::display::draw::Picture& picture, const Path& box);
  std::shared_ptr<const MetafileVector> metafile_vector(const std::string& name, std::span<const uint8_t> bytes);

  const CharMap& char_map(const fonts::FontFace& face);
  /// The glyph's advance in ems of the face, worked out once per export.
  float advance_in_ems(const fonts::FontFace& face, uint32_t glyph);
  /// The index in `tags` of the paragraph's entry, made on first use.
  size_t para_entry(const layout::page::Lines& lines);

  const doc::Document& m_doc;
  Writer& m_writer;
  PdfOptions m_options;
  std::set<uint32_t> m_outlined;
  std::map<uint32_t, std::optional<FontRef>> m_fonts;
  std::map<uint32_t, std::shared_ptr<const CharMap>> m_char_maps;
  // Every paragraph drawn so far, by its index in `tags`: a long document
  // has hundreds of thousands, each looked up for every page it is on.
  ParaIndex m_para_tags;
  OutlineLevels m_outline_levels{m_doc};
  std::set<uint32_t> m_warned;
  // Pictures by media name, made once per export (absent: unusable).
  std::map<std::string, std::optional<ImageRef>, std::less<>> m_images;
  // Parsed metafiles by media name, once per export (null: unreadable).
  std::map<std::string, std::shared_ptr<const MetafileVector>, std::less<>> m_vectors;
  // Advances by face id and glyph, and the records of the run being drawn.
  std::unordered_map<uint64_t, float> m_advances;
  std::vector<PdfGlyph> m_records;
};

}  // namespace brivel::pdf
