// WebP through libwebp.

#include "image/codec_util.h"

#include <webp/decode.h>

namespace brivel::image::detail {

std::expected<Info, Error> webp_info(std::span<const uint8_t> bytes) {
  WebPBitstreamFeatures features{};
  // WebPGetFeatures parses only the header, so this is cheap enough for webp_decode to run before
  // it decides whether to decode at all.
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK)
    return unreadable(Format::Webp, "the header could not be read");
  if (features.width < 1 || features.height < 1) return unreadable(Format::Webp, "the image is empty");
  return Info{Format::Webp, static_cast<uint32_t>(features.width), static_cast<uint32_t>(features.height),
              features.has_alpha != 0, false};
}

std::expected<Image, Error> webp_decode(std::span<const uint8_t> bytes, const Limits& limits) {
  const auto info = webp_info(bytes);
  if (!info) return std::unexpected(info.error());
  // The limits are checked on the header's size before the pixel buffer below is allocated, so a
  // refused picture costs no pixel memory.
  if (!fits(info->width, info->height, limits)) return too_large(info->width, info->height);
  Image out{info->width, info->height, std::vector<uint8_t>(size_t{info->width} * info->height * 4), info->alpha};
  // Rows are packed with no padding: a picture 100 wide and 50 high has a stride of 400 bytes and
  // a buffer of 20000.
  if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), out.rgba.data(), out.rgba.size(),
                          static_cast<int>(info->width * 4)))
    return unreadable(Format::Webp, "the pixels could not be read");
  return out;
}

}  // namespace brivel::image::detail
