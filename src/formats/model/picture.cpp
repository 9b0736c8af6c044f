/*
 * Builds a flow picture from encoded bytes, taking the type from their signature alone. The
 * natural size comes from the header, given sides override it, and the limits are applied last so
 * that they hold whichever way the size was found.
 */
#include "formats/model/picture.h"

#include "image/image.h"

#include <algorithm>
#include <cmath>

namespace brivel::formats::model {
namespace {

bool starts(std::span<const uint8_t> bytes, std::string_view prefix, size_t at = 0) {
  if (bytes.size() < at + prefix.size()) return false;
  for (size_t k = 0; k < prefix.size(); ++k) {
    // The cast matters where char is signed: 0x89 would otherwise compare as a negative number.
    if (bytes[at + k] != static_cast<uint8_t>(prefix[k])) return false;
  }
  return true;
}

bool counts(std::optional<float> side) { return side && std::isfinite(*side) && *side > 0; }

}  // namespace

std::optional<std::string_view> picture_ext(std::span<const uint8_t> bytes) {
  if (starts(bytes, "\x89PNG\r\n\x1A\n")) return "png";
  if (starts(bytes, "\xFF\xD8\xFF")) return "jpeg";
  if (starts(bytes, "GIF89a") || starts(bytes, "GIF87a")) return "gif";
  // RIFF also wraps other media, so the form name after the four size bytes decides.
  if (starts(bytes, "RIFF") && starts(bytes, "WEBP", 8)) return "webp";
  if (starts(bytes, "BM")) return "bmp";
  return std::nullopt;
}

std::optional<std::pair<uint32_t, uint32_t>> image_px(std::span<const uint8_t> bytes) {
  const auto info = image::read_info(bytes);
  if (!info) return std::nullopt;
  return std::pair{info->width, info->height};
}

std::optional<Img> make_img(Bytes data, std::optional<float> width, std::optional<float> height, std::string alt) {
  if (!data) return std::nullopt;
  const auto ext = picture_ext(*data);
  if (!ext) return std::nullopt;
  // An unreadable header does not reject the picture; it counts as 72 pt square.
  float natural_w = 72;
  float natural_h = 72;
  if (const auto px = image_px(*data)) {
    // 96 pixels make 72 points, so 800 pixels give 600. The minimum of 1 keeps the divisions below
    // off zero.
    natural_w = std::max(static_cast<float>(px->first) * 0.75f, 1.0f);
    natural_h = std::max(static_cast<float>(px->second) * 0.75f, 1.0f);
  }
  float w = natural_w;
  float h = natural_h;
  if (counts(width) && counts(height)) {
    w = *width;
    h = *height;
  } else if (counts(width)) {
    w = *width;
    h = w * natural_h / natural_w;
  } else if (counts(height)) {
    h = *height;
    w = h * natural_w / natural_h;
  }
  // Height is scaled while w still holds the full width: 600 x 450 becomes 468 x 351.
  if (w > MAX_IMG_WIDTH) h *= MAX_IMG_WIDTH / w;
  w = std::clamp(w, 1.0f, MAX_IMG_WIDTH);
  // The proportion can overflow to infinity, which takes the cap. Capping the height leaves the
  // width unchanged.
  h = std::isfinite(h) ? std::clamp(h, 1.0f, 1584.0f) : 1584.0f;
  return Img{std::string(*ext), std::move(alt), std::move(data), w, h};
}

std::optional<Img> make_img(std::vector<uint8_t> data, std::optional<float> width, std::optional<float> height,
                            std::string alt) {
  return make_img(std::make_shared<const std::vector<uint8_t>>(std::move(data)), width, height, std::move(alt));
}

}  // namespace brivel::formats::model
