#pragma once
// Metafile pictures in the raster painter.

#include "render/canvas.h"
#include "render/paint.h"

#include "layout/display/draw.h"

#include "doc/fwd.h"

namespace brivel::render {

/// Paints a picture item whose bytes are a readable metafile: its placed
/// paths and bitmaps, clipped to the item's rectangle. False when the bytes
/// are missing, not a metafile or unreadable (the caller then draws the
/// picture as any other); an unreadable metafile logs a warning.
bool paint_metafile(Canvas& canvas, const doc::Document& doc, const layout::display::draw::Picture& picture,
                    const Transform& m, const Cull& cull);

}  // namespace brivel::render
