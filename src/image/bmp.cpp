// BMP files: a 14-byte file header before a device-independent bitmap.

#include "image/codec_util.h"
#include "image/dib.h"

#include "base/try.h"

#include <algorithm>

namespace brivel::image::detail {
namespace {

constexpr size_t FILE_HEADER = 14;

// The caller must have checked that 4 bytes exist from `at`; bmp_decode reads at 10 only after
// bmp_info has seen 14 bytes.
uint32_t le32(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

}  // namespace

// Alpha here is only a claim from the 32-bit depth; bmp_decode withdraws it when every alpha byte
// is 0.
std::expected<Info, Error> bmp_info(std::span<const uint8_t> bytes) {
  if (bytes.size() < FILE_HEADER) return unreadable(Format::Bmp, "the file header is cut short");
  const auto h = dib::Header::parse(bytes.subspan(FILE_HEADER));
  if (!h) return unreadable(Format::Bmp, dib::describe(h.error()));
  return Info{Format::Bmp, h->width, h->height, h->bits == 32, false};
}

std::expected<Image, Error> bmp_decode(std::span<const uint8_t> bytes, const Limits& limits) {
  const Info info = TRY(bmp_info(bytes));
  // Refused before decoding, so an oversized picture costs no pixel buffer.
  if (!fits(info.width, info.height, limits)) return too_large(info.width, info.height);
  const uint64_t bits_at = le32(bytes, 10);
  if (bits_at < FILE_HEADER || bits_at > bytes.size()) return unreadable(Format::Bmp, "the pixel offset is outside the file");
  // The pixel offset counts from the start of the file, so an offset of 54 leaves a 40-byte
  // header; masks and colour table must fit before it or decode reports a fault.
  const auto header = bytes.subspan(FILE_HEADER, bits_at - FILE_HEADER);
  const auto bits = bytes.subspan(bits_at);
  auto rgba = dib::decode(header, bits, dib::Alpha::Keep, limits.max_bytes);
  if (!rgba) {
    if (rgba.error() == dib::Fault::OverBudget) return too_large(info.width, info.height);
    return unreadable(Format::Bmp, dib::describe(rgba.error()));
  }
  Image out{rgba->width, rgba->height, std::move(rgba->pixels), info.alpha};
  // Many writers leave the fourth byte of 32-bit pixels at 0: an alpha
  // channel that is 0 everywhere is no alpha channel.
  if (out.alpha) {
    bool any = false;
    for (size_t i = 3; i < out.rgba.size() && !any; i += 4) any = out.rgba[i] != 0;
    // Left at 0, the picture would be fully transparent, so it becomes opaque.
    if (!any) {
      for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
      out.alpha = false;
    }
  }
  return out;
}

}  // namespace brivel::image::detail
