// PNG through libpng's simplified reader.

#include "image/codec_util.h"

#include <png.h>

namespace brivel::image::detail {
namespace {

// Frees the reader's state on every path out.
struct PngReader {
  png_image image{};
  PngReader() { image.version = PNG_IMAGE_VERSION; }
  ~PngReader() { png_image_free(&image); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  bool begin(std::span<const uint8_t> bytes) {
    return png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) != 0;
  }
};

}  // namespace

std::expected<Info, Error> png_info(std::span<const uint8_t> bytes) {
  PngReader r;
  if (!r.begin(bytes)) return unreadable(Format::Png, r.image.message);
  // The simplified reader sets the alpha flag for an alpha channel and for tRNS.
  return Info{Format::Png, r.image.width, r.image.height, (r.image.format & PNG_FORMAT_FLAG_ALPHA) != 0, false};
}

std::expected<Image, Error> png_decode(std::span<const uint8_t> bytes, const Limits& limits) {
  PngReader r;
  if (!r.begin(bytes)) return unreadable(Format::Png, r.image.message);
  if (!fits(r.image.width, r.image.height, limits)) return too_large(r.image.width, r.image.height);
  const bool alpha = (r.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  r.image.format = PNG_FORMAT_RGBA;
  Image out{r.image.width, r.image.height, std::vector<uint8_t>(PNG_IMAGE_SIZE(r.image)), alpha};
  if (!png_image_finish_read(&r.image, nullptr, out.rgba.data(), 0, nullptr))
    return unreadable(Format::Png, r.image.message);
  return out;
}

}  // namespace brivel::image::detail
