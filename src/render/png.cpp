/*
 * Encodes a rendered page as PNG by checking its size, copying the pixels, undoing their
 * premultiplication and passing them to the picture encoder. A bad size or a failed encode is
 * logged and gives an empty vector.
 */
#include "render/render.h"

#include "base/log.h"
#include "image/pixels.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace brivel::render {

namespace {

constexpr std::string_view TARGET = "brivel_render";

void log_error(const std::string& message) { log::write(log::Level::Error, TARGET, message); }

}  // namespace

std::vector<uint8_t> Rendered::to_png() const {
  const uint64_t row = uint64_t(width) * 4;
  // The row length is tested first, so that the 64-bit product with the height cannot wrap.
  if (width == 0 || height == 0 || row > std::numeric_limits<uint32_t>::max() ||
      row * height > std::numeric_limits<uint32_t>::max() || row * height > std::numeric_limits<size_t>::max()) {
    log_error(fmt::format("PNG encode: bad size {}×{}", width, height));
    return {};
  }
  // The encoder of the picture layer writes straight alpha.
  image::Raster straight;
  straight.width = width;
  straight.height = height;
  straight.layout = image::Layout::Rgba;
  straight.depth = 8;
  straight.p8 = pixels;
  straight.p8.resize(size_t(row * height), 0);
  std::vector<uint8_t>& samples = straight.p8;
  for (size_t i = 0; i + 3 < samples.size(); i += 4) {
    const unsigned a = samples[i + 3];
    // Alpha 0 would divide by zero, and at 255 both forms are equal.
    if (a == 0 || a == 255) continue;
    // For example, 100 at alpha 128 gives (25500 + 64) / 128 = 199; the cap holds a channel that
    // exceeds its alpha.
    for (size_t k = 0; k < 3; ++k) samples[i + k] = uint8_t(std::min((samples[i + k] * 255u + a / 2) / a, 255u));
  }
  auto png = image::encode_png(straight);
  if (!png || png->empty()) {
    log_error(fmt::format("PNG encode: {}", png ? std::string("no output") : png.error()));
    return {};
  }
  return std::move(*png);
}

}  // namespace brivel::render
