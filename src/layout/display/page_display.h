#pragma once
// The display list of one laid-out page: header, footer and body items in
// that order (so the body paints over both), each pass at its opacity, the
// text of WordArt text boxes drawn once where the box's first piece
// stands, and change bars beside changed lines. The page background and
// the watermark are the painters' business.

#include "layout/display/draw.h"
#include "layout/display/options.h"

#include "doc/fwd.h"

namespace brivel::layout::page {
struct Page;
}

namespace brivel::layout::display {

/// Opacity of dimmed headers, footers or body.
inline constexpr float DIMMED_ALPHA = 0.45f;
/// Change bars stand this far outside the text area, this wide.
inline constexpr float CHANGE_BAR_OFFSET = 9;
inline constexpr float CHANGE_BAR_WIDTH = 0.75f;
inline constexpr Rgb CHANGE_BAR_GREY{0x50, 0x50, 0x50};

DrawList page_display(const doc::Document& doc, const page::Page& page, const DisplayOptions& options);

/// The draws [begin, end) of one placed item in a page's display list.
struct DrawRange {
  size_t begin = 0;
  size_t end = 0;
  friend bool operator==(const DrawRange&, const DrawRange&) = default;
};

/// A page's display list with the place of each placed item's draws, one
/// range per item of each list, in the lists' order. Items whose drawing
/// another item took over (the later pieces of a WordArt text box) get an
/// empty range.
struct PageDisplay {
  DrawList draws;
  std::vector<DrawRange> header;
  std::vector<DrawRange> footer;
  std::vector<DrawRange> body;
  DrawRange change_bars;
};

/// `page_display`, built once for the whole page, remembering which placed
/// item each draw came from: painters that treat items apart (tagged PDF)
/// still paint exactly what the page shows.
PageDisplay page_display_by_item(const doc::Document& doc, const page::Page& page, const DisplayOptions& options);

}  // namespace brivel::layout::display
