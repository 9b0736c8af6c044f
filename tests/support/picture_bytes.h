#pragma once
// Small pictures made in memory by the image libraries' own encoders, so
// that the tests of decoding, tracing and painting need no binary fixtures.

#include <cstdint>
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
/// Baseline JPEG of the colour channels (quality 90).
std::vector<uint8_t> jpeg_bytes(const Pixels& p);
/// Lossless WebP.
std::vector<uint8_t> webp_bytes(const Pixels& p);
/// Uncompressed RGBA TIFF (unassociated alpha) or RGB TIFF.
std::vector<uint8_t> tiff_bytes(const Pixels& p, bool alpha = true);
/// GIF with one frame: pixels of alpha below 128 take the transparent index.
std::vector<uint8_t> gif_bytes(const Pixels& p);
/// BMP, 24 or 32 bits per pixel, bottom-up.
std::vector<uint8_t> bmp_bytes(const Pixels& p, int bits = 32);

}  // namespace brivel::test
