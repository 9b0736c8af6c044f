#pragma once
// The bitmap path shared by the EMF and WMF bitmap records: a DIB checked,
// cropped to its source rectangle, decoded, prepared for the raster
// operation or blend, and placed on the canvas.

#include "metafile/canvas.h"

#include <cstdint>
#include <span>

namespace brivel::metafile {

/// A source rectangle in bitmap pixels (x, y, width, height); a width or
/// height below 1 means the whole bitmap.
using SourceRect = image::dib::SourceRect;

/// Converts a record's source coordinate to an integer: toward zero,
/// saturating, NaN as 0.
int64_t source_coord(double v);

/// The drawing mode of a blit: a raster operation in the high 32 bits, or
/// alpha blending (bit 0) with the constant alpha in bits 8..15 and the
/// per-pixel-alpha flag in bit 16.
uint64_t rop_mode(uint32_t rop);
uint64_t blend_mode(uint8_t constant_alpha, bool per_pixel_alpha);

/// Draws the DIB whose BITMAPINFO (header, masks, colour table) is `info`
/// and whose rows are `bits` into the logical destination. A refused DIB,
/// an empty crop or pixels over the canvas's budget draw nothing; the
/// pixel cost is checked before anything is decoded.
void blit(Canvas& canvas, std::span<const uint8_t> info, std::span<const uint8_t> bits, const Box& dest,
          SourceRect source, uint64_t mode);
/// The same for a packed DIB: the BITMAPINFO followed by the rows.
void blit_packed(Canvas& canvas, std::span<const uint8_t> dib, const Box& dest, SourceRect source, uint64_t mode);

}  // namespace brivel::metafile
