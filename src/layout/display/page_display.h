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

}  // namespace brivel::layout::display
