#pragma once
// Small pictures made in memory by the image libraries' own encoders, so
// that the tests of decoding, tracing and painting need no binary fixtures.

#include <cstdint>
#include <optional>
#include <vector>

namespace brivel::test {

/// Straight RGBA pixels of a `width` × `height` image.
struct Pixels {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;

  /// Every pixel the same colour (0xRRGGBBAA).
  static Pixels filled(uint32_t width, uint32_t height, uint32_t rgba);
  void set(uint32_t x, uint32_t y, uint32_t rgba);
};

/// PNG; with `alpha` false the alpha bytes are dropped (an RGB PNG).
std::vector<uint8_t> png_bytes(const Pixels& p, bool alpha = true);
/// A PNG written row by row through libpng's full writer, for the kinds the
/// simple writer does not make: grey and palette of few bits, interlaced,
/// 16-bit, with tRNS or gAMA.
struct PngSpec {
  uint32_t width = 1;
  uint32_t height = 1;
  int depth = 8;
  int colour_type = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
  bool interlaced = false;
  std::vector<uint8_t> palette{};  // RGB triples
  std::vector<uint8_t> trns{};     // palette alphas, or grey/RGB 16-bit samples
  std::optional<double> gamma{};
  /// Packed rows, (width × channels × depth + 7) / 8 bytes each.
  std::vector<uint8_t> rows{};
  /// Each row filtered by whichever filter libpng finds best, so the data
  /// holds every kind.
  bool all_filters = true;
  /// The most data an IDAT chunk holds (small values give many chunks).
  uint32_t idat_size = 8192;
};
std::vector<uint8_t> png_spec_bytes(const PngSpec& spec);
/// A PNG whose header claims `w` × `h` RGB pixels, followed by a few bytes
/// of pixel data only: for size checks made before decoding.
std::vector<uint8_t> claimed_png(uint32_t w, uint32_t h);
/// Baseline JPEG of the colour channels (quality 90).
std::vector<uint8_t> jpeg_bytes(const Pixels& p);
/// Greyscale JPEG (quality 100) of one byte a pixel.
std::vector<uint8_t> jpeg_grey_bytes(uint32_t width, uint32_t height, const std::vector<uint8_t>& grey);
/// Lossless WebP.
std::vector<uint8_t> webp_bytes(const Pixels& p);
/// Uncompressed RGBA TIFF (unassociated alpha) or RGB TIFF.
std::vector<uint8_t> tiff_bytes(const Pixels& p, bool alpha = true);
/// GIF with one frame: pixels of alpha below 128 take the transparent index.
std::vector<uint8_t> gif_bytes(const Pixels& p);
/// BMP, 24 or 32 bits per pixel, bottom-up.
std::vector<uint8_t> bmp_bytes(const Pixels& p, int bits = 32);

}  // namespace brivel::test
