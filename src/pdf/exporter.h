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

#include "pdf/fwd.h"
#include "pdf/surface.h"

#include "layout/display/draw.h"
#include "layout/display/page_display.h"

#include "doc/fwd.h"

#include <map>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <utility>

namespace brivel::layout::display {
struct ArtPaint;
}

namespace brivel::pdf {

using layout::display::ArtPaint;
struct MetafileVector;

/// A WordArt layer's paint as the writer takes it, with its opacity: a
/// solid colour at its alpha, or a gradient (opacity 1) whose stops have
/// their offsets and alphas clamped to 0..1 (not finite: 1).
std::pair<Paint, float> layer_paint(const ArtPaint& paint);

class Exporter {
 public:
  /// Draws for `doc` (picture bytes come from its store) into `writer`.
  Exporter(const doc::Document& doc, Writer& writer);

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
  /// Paints a line item in its style (solid, dotted, dashed, double, wavy).
  static void line(Surface& surface, const layout::display::draw::Line& line);
  /// Paints a picture item: the picture cut to its crop and fitted so its
  /// visible part fills the rectangle, at its opacity; a light grey box
  /// when the bytes cannot be used.
  void picture(Surface& surface, const layout::display::draw::Picture& picture);

 private:
  void shape(Surface& surface, const layout::display::draw::Shape& shape);
  void art_text(Surface& surface, const layout::display::draw::ArtText& art);
  void draw_all(Surface& surface, const layout::display::DrawList& items);
  std::optional<ImageRef> image(const std::string& name);
  // Metafile pictures (metafile.cpp): false when the bytes are not a
  // readable metafile, so the picture is drawn as any other.
  bool metafile_picture(Surface& surface, const layout::display::draw::Picture& picture, const Path& box);
  std::shared_ptr<const MetafileVector> metafile_vector(const std::string& name, std::span<const uint8_t> bytes);

  const doc::Document& m_doc;
  Writer& m_writer;
  // Pictures by media name, made once per export (absent: unusable).
  std::map<std::string, std::optional<ImageRef>, std::less<>> m_images;
  // Parsed metafiles by media name, once per export (null: unreadable).
  std::map<std::string, std::shared_ptr<const MetafileVector>, std::less<>> m_vectors;
};

}  // namespace brivel::pdf
