#pragma once
// The pixel work of the picture edit commands, on buffers alone (no
// session), so each operation is tested by itself.
//
// Channel arithmetic is in single precision, clamped to 0..255 and then
// truncated, unless an operation says integers. Operations named "on 8-bit
// RGBA" expect that layout (image::to_rgba8 first); the others keep the
// layout they are given. Operations that make a larger canvas refuse one
// beyond MAX_EDIT_PIXELS before allocating it.

#include "image/pixels.h"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace brivel::engine::cmd::objects::picture_ops {

/// The most pixels a picture edit works on (80,000,000 is allowed).
inline constexpr uint64_t MAX_EDIT_PIXELS = 80'000'000;
inline constexpr std::string_view TOO_LARGE = "picture is too large to edit";

/// Whether a `width` × `height` canvas is within MAX_EDIT_PIXELS.
bool within_limit(uint64_t width, uint64_t height);

/// Red, green and blue plus `delta` in integers, clamped; on 8-bit RGBA.
void brightness(image::Raster& rgba, int delta);
/// Red, green and blue through ((v / 255 − 0.5) · factor + 0.5) · 255;
/// alpha kept; on 8-bit RGBA.
void contrast(image::Raster& rgba, float factor);

enum class ColourMode : uint8_t { Grayscale, Sepia, Washout, BlackAndWhite, Tint, Saturation };
/// The mode a name gives (exact, case-sensitive); any other text is
/// Saturation.
ColourMode colour_mode(std::string_view name);
/// Recolours by the mode, with the saturation factor `n` for Saturation;
/// alpha kept; on 8-bit RGBA.
void recolour(image::Raster& rgba, ColourMode mode, float n);
/// Every pixel's red, green and blue set to one colour; alpha kept.
void icon_colour(image::Raster& rgba, uint8_t r, uint8_t g, uint8_t b);
/// Alpha times `factor`; on 8-bit RGBA.
void fade(image::Raster& rgba, float factor);
/// Red, green and blue to ⌊v / 64⌋ · 85; on 8-bit RGBA.
void posterize(image::Raster& rgba);
/// Blocks of about 12 × 12 pixels (down and back up by nearest neighbour).
image::Raster pixelate(const image::Raster& pixels);
/// Clears (alpha 0) the pixels of the top-left pixel's colour, within
/// `tolerance` on each of red, green and blue, that reach the border
/// through such pixels, stepping left, right, up and down; on 8-bit RGBA.
void remove_background(image::Raster& rgba, float tolerance);

/// The band width of the picture styles: max(4, ⌊max(w, h) / 40⌋).
uint32_t style_band(uint32_t width, uint32_t height);
/// A canvas `band` pixels larger on every side in one colour (0xRRGGBBAA)
/// with the picture (as 8-bit RGBA) over it at (band, band).
[[nodiscard]] std::expected<image::Raster, std::string> frame(const image::Raster& pixels, uint64_t band,
                                                             uint32_t rgba);
/// A white mat of 2t inside a (40, 40, 40) edge of ⌊t / 2⌋.
[[nodiscard]] std::expected<image::Raster, std::string> thick_frame(const image::Raster& pixels);
/// The picture at the top left of a canvas 2t larger each way, over a
/// blurred (0, 0, 0, 90) shadow offset by t + ⌊t / 2⌋.
[[nodiscard]] std::expected<image::Raster, std::string> shadow(const image::Raster& pixels);
/// Alpha times clamp(d / feather, 0, 1), d the distance of the pixel's
/// centre from the edge, or inside a corner square of side `radius` from
/// the quarter circle; on 8-bit RGBA.
void soft_mask(image::Raster& rgba, float radius, float feather);

}  // namespace brivel::engine::cmd::objects::picture_ops
