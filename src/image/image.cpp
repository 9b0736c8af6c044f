/*
 * Recognises a picture's format from its leading bytes and hands the whole buffer to that format's
 * reader. read_info and decode both run sniff first and fail with Fault::Unknown when it finds
 * nothing; neither keeps state between calls. decode checks no limit itself but passes limits on,
 * and fits holds the size rule for that check. to_grey stands apart and works on pixels that are
 * already RGBA.
 */
#include "image/image.h"

#include <algorithm>

namespace brivel::image {

std::string_view format_name(Format format) {
  switch (format) {
    case Format::Png: return "png";
    case Format::Jpeg: return "jpeg";
    case Format::Gif: return "gif";
    case Format::Webp: return "webp";
    case Format::Tiff: return "tiff";
    case Format::Bmp: return "bmp";
  }
  return "image";
}

std::optional<Format> sniff(std::span<const uint8_t> b) {
  const auto starts = [&](std::initializer_list<uint8_t> sig, size_t at = 0) {
    // The length test comes first, so a short or empty buffer fails to match instead of being read
    // past its end.
    return b.size() >= at + sig.size() && std::equal(sig.begin(), sig.end(), b.begin() + static_cast<ptrdiff_t>(at));
  };
  if (starts({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return Format::Png;
  if (starts({0xFF, 0xD8, 0xFF})) return Format::Jpeg;
  if (starts({'G', 'I', 'F', '8', '7', 'a'}) || starts({'G', 'I', 'F', '8', '9', 'a'})) return Format::Gif;
  // RIFF is a container that other kinds of file use too, so the type at offset 8 has to match as
  // well.
  if (starts({'R', 'I', 'F', 'F'}) && starts({'W', 'E', 'B', 'P'}, 8)) return Format::Webp;
  if (starts({'I', 'I', 42, 0}) || starts({'M', 'M', 0, 42})) return Format::Tiff;
  if (starts({'B', 'M'}) && b.size() >= 18) return Format::Bmp;
  return std::nullopt;
}

bool fits(uint64_t width, uint64_t height, const Limits& limits) {
  // Checking the sides first keeps the product within 64 bits, as max_side is a 32-bit value. With
  // the default limits 512 MiB / 4 allows 134,217,728 pixels: 11585 × 11585 fits, 11586 × 11586
  // does not.
  return width >= 1 && height >= 1 && width <= limits.max_side && height <= limits.max_side &&
         width * height <= limits.max_bytes / 4;
}

std::expected<Info, Error> read_info(std::span<const uint8_t> bytes) {
  const auto format = sniff(bytes);
  if (!format) return std::unexpected(Error{Fault::Unknown, "no picture format recognised"});
  switch (*format) {
    case Format::Png: return detail::png_info(bytes);
    case Format::Jpeg: return detail::jpeg_info(bytes);
    case Format::Gif: return detail::gif_info(bytes);
    case Format::Webp: return detail::webp_info(bytes);
    case Format::Tiff: return detail::tiff_info(bytes);
    case Format::Bmp: return detail::bmp_info(bytes);
  }
  return std::unexpected(Error{Fault::Unknown, "no picture format recognised"});
}

std::expected<Image, Error> decode(std::span<const uint8_t> bytes, const Limits& limits) {
  const auto format = sniff(bytes);
  if (!format) return std::unexpected(Error{Fault::Unknown, "no picture format recognised"});
  switch (*format) {
    case Format::Png: return detail::png_decode(bytes, limits);
    case Format::Jpeg: return detail::jpeg_decode(bytes, limits);
    case Format::Gif: return detail::gif_decode(bytes, limits);
    case Format::Webp: return detail::webp_decode(bytes, limits);
    case Format::Tiff: return detail::tiff_decode(bytes, limits);
    case Format::Bmp: return detail::bmp_decode(bytes, limits);
  }
  return std::unexpected(Error{Fault::Unknown, "no picture format recognised"});
}

void to_grey(std::span<uint8_t> rgba) {
  // A trailing group of fewer than four bytes is left alone. Pure red (255, 0, 0) gives 76.245,
  // stored as 76.
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const float luma = (0.299f * rgba[i] + 0.587f * rgba[i + 1]) + 0.114f * rgba[i + 2];
    const auto v = static_cast<uint8_t>(std::clamp(luma, 0.0f, 255.0f));
    rgba[i] = rgba[i + 1] = rgba[i + 2] = v;
  }
}

}  // namespace brivel::image
