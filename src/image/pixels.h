#pragma once
// Pixel buffers in a picture's own layout, and the operations that edit
// them: the picture edit commands decode into a Raster, change it and write
// it back as PNG.
//
// How this works. `decode_pixels` keeps what the file holds: grey, grey +
// alpha, RGB or RGBA at 8 or 16 bits a sample (PNG as stored, palettes and
// low bit depths expanded to 8 bits and tRNS to an alpha channel; JPEG grey
// or RGB; GIF, WebP, TIFF and BMP as RGB or RGBA through `decode`). 16-bit
// samples are held as uint16_t in host order. `to_rgba8` widens grey, adds
// alpha 255 and takes the high byte of 16-bit samples (v × 255 / 65535,
// rounded). `encode_png` writes every layout with one fixed zlib level (1)
// and one fixed row filter (Sub), so equal pixels always give equal bytes:
// the picture store reuses a stored picture only for identical bytes.
//
// The choices the operations make, fixed here once:
// - Gaussian blur: a separable kernel of radius ⌈3σ⌉, weights
//   exp(−x² / 2σ²) normalised to sum 1, pixels past an edge repeat the
//   edge pixel; sums in single precision, rounded to nearest. Every
//   channel is blurred, alpha included. σ ≤ 0 changes nothing.
// - Unsharp mask: amount 1; a sample v with blurred value b (the blur's
//   single-precision sum, not rounded) becomes v + (v − b) (rounded,
//   clamped) where |v − b| > threshold, and stays v elsewhere. Every
//   channel, alpha included.
// - Nearest-neighbour resize: destination x takes source
//   ⌊(x + 0.5) · src / dst⌋ (the same for y), in integers.
// - Lanczos resize (radius 3): destination x is centred on the source
//   point (x + 0.5) · src / dst (pixel centres at j + 0.5); when shrinking
//   the kernel is widened by the scale (support 3 · src / dst); taps past
//   an edge are dropped and the rest normalised; sums in single precision,
//   rounded to nearest and clamped. The vertical pass runs first, on whole
//   rows.
// - Compositing (straight alpha, source over): with a = As / 255,
//   out alpha = As + Ad · (1 − a) and out colour = (Cs · As + Cd · Ad ·
//   (1 − a)) / out alpha, each rounded to nearest in integers; a fully
//   transparent result is (0, 0, 0, 0). Parts of the source outside the
//   destination are dropped.
// - Inversion: every colour channel v becomes max − v (255 or 65535);
//   alpha unchanged; layout unchanged.
//
// The libraries stay out of this header; libpng's longjmp happens only
// inside C-style functions with no C++ object alive across it.

#include "image/image.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace brivel::image {

enum class Layout : uint8_t { Grey, GreyAlpha, Rgb, Rgba };

/// Samples per pixel of a layout: 1, 2, 3 or 4.
constexpr uint32_t channels_of(Layout layout) { return static_cast<uint32_t>(layout) + 1; }
constexpr bool has_alpha(Layout layout) { return layout == Layout::GreyAlpha || layout == Layout::Rgba; }

/// A picture's pixels, rows top to bottom, samples interleaved. Exactly one
/// of `p8` and `p16` holds them, by `depth`.
struct Raster {
  uint32_t width = 0;
  uint32_t height = 0;
  Layout layout = Layout::Rgba;
  /// 8 or 16 bits a sample.
  uint8_t depth = 8;
  std::vector<uint8_t> p8;
  std::vector<uint16_t> p16;

  uint32_t channels() const { return channels_of(layout); }
  uint64_t pixel_count() const { return uint64_t{width} * height; }
  size_t sample_count() const { return static_cast<size_t>(pixel_count()) * channels(); }

  /// A `width` × `height` 8-bit RGBA buffer of one colour (0xRRGGBBAA).
  static Raster filled(uint32_t width, uint32_t height, uint32_t rgba);
};

/// The picture's pixels in its own layout, within `limits` (checked from
/// the header before anything is allocated).
[[nodiscard]] std::expected<Raster, Error> decode_pixels(std::span<const uint8_t> bytes, const Limits& limits = {});

/// The same pixels as 8-bit RGBA (a copy only when the layout differs).
Raster to_rgba8(Raster pixels);
/// to_rgba8(decode_pixels(bytes, limits)), without the step between where
/// the decoder can give 8-bit RGBA itself.
[[nodiscard]] std::expected<Raster, Error> decode_rgba8(std::span<const uint8_t> bytes, const Limits& limits = {});

/// PNG of the buffer's layout and depth; the text of what failed otherwise.
[[nodiscard]] std::expected<std::vector<uint8_t>, std::string> encode_png(const Raster& pixels);

/// Resized to exactly `width` × `height` (each at least 1) by nearest
/// neighbour; layout kept.
Raster resize_nearest(const Raster& pixels, uint32_t width, uint32_t height);
/// Resized to exactly `width` × `height` (each at least 1) by Lanczos of
/// radius 3; layout kept.
Raster resize_lanczos(const Raster& pixels, uint32_t width, uint32_t height);
/// The size that fits a `box` × `box` square keeping the aspect: both sides
/// times min(box / width, box / height), rounded, at least 1. The size as
/// it is when the longer side is within the box.
std::pair<uint32_t, uint32_t> fit_within(uint32_t width, uint32_t height, uint32_t box);

/// Gaussian blur in place, every channel.
void gaussian_blur(Raster& pixels, float sigma);
/// Unsharp mask in place, every channel.
void unsharp_mask(Raster& pixels, float sigma, float threshold);
/// Colour channels inverted in place; alpha kept.
void invert(Raster& pixels);
/// `src` (8-bit RGBA) composited over `dst` (8-bit RGBA) with its top left
/// at (x, y), which may lie outside `dst`.
void overlay(Raster& dst, const Raster& src, int64_t x, int64_t y);

}  // namespace brivel::image
