#include "render/render.h"

#include "base/log.h"

#include <fmt/format.h>
#include <png.h>

#include <cstdlib>
#include <limits>

namespace brivel::render {

namespace {

constexpr std::string_view TARGET = "brivel_render";

void log_error(const std::string& message) { log::write(log::Level::Error, TARGET, message); }

}  // namespace

std::vector<uint8_t> Rendered::to_png() const {
  const uint64_t row = uint64_t(width) * 4;
  if (width == 0 || height == 0 || row > std::numeric_limits<uint32_t>::max() ||
      row * height > std::numeric_limits<uint32_t>::max() || row * height > std::numeric_limits<size_t>::max()) {
    log_error(fmt::format("PNG encode: bad size {}×{}", width, height));
    return {};
  }
  std::vector<uint8_t> straight = pixels;
  straight.resize(size_t(row * height), 0);
  for (size_t i = 0; i + 3 < straight.size(); i += 4) {
    const unsigned a = straight[i + 3];
    if (a == 0 || a == 255) continue;
    for (size_t k = 0; k < 3; ++k) straight[i + k] = uint8_t(std::min((straight[i + k] * 255u + a / 2) / a, 255u));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  // One pass into a buffer of the largest size the encoder can need,
  // rather than one pass to measure and a second to write.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, straight.data(), 0, nullptr) || size == 0) {
    log_error(fmt::format("PNG encode: {}", image.message[0] ? image.message : "no output"));
    png_image_free(&image);
    return {};
  }
  out.resize(size);
  out.shrink_to_fit();
  png_image_free(&image);
  return out;
}

}  // namespace brivel::render
