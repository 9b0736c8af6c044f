// A PNG's compressed rows taken as they are, for writers whose own streams
// unfilter PNG rows: a chunk walk, no inflating.

#include "image/image.h"

#include "base/bytes.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace brivel::image {
namespace {

constexpr std::array<uint8_t, 8> SIGNATURE = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
/// A chunk's length has at most 31 bits.
constexpr uint32_t MAX_CHUNK = 0x7FFFFFFF;
/// gAMA values (× 100000) that decoding leaves alone, as sRGB's 1/2.2.
constexpr uint32_t SRGB_GAMMA_LOW = 45000;
constexpr uint32_t SRGB_GAMMA_HIGH = 46000;

constexpr uint32_t tag(const char (&name)[5]) {
  return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
         uint32_t(uint8_t(name[3]));
}

bool crc_ok(std::span<const uint8_t> type_and_data, uint32_t stored) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // crc32 takes an unsigned int length; chunks are below 2^31 bytes.
  crc = crc32(crc, type_and_data.data(), static_cast<uInt>(type_and_data.size()));
  return static_cast<uint32_t>(crc) == stored;
}

bool depth_allowed(uint8_t colour_type, uint8_t depth) {
  switch (colour_type) {
    case 0:
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2: return depth == 8;
    default: return false;
  }
}

}  // namespace

std::optional<PngData> png_data(std::span<const uint8_t> bytes, const Limits& limits) {
  if (bytes.size() < SIGNATURE.size() || !std::equal(SIGNATURE.begin(), SIGNATURE.end(), bytes.begin()))
    return std::nullopt;
  ByteReader r(bytes, Endian::Big, SIGNATURE.size());
  PngData out;
  bool header = false, palette = false, data_ended = false, ended = false;
  uint32_t previous = 0;
  while (!ended) {
    const auto length = r.u32();
    if (!length || *length > MAX_CHUNK) return std::nullopt;
    const size_t start = r.pos();
    const auto type = r.u32();
    const auto body = r.take(*length);
    const auto crc = r.u32();
    if (!type || !body || !crc) return std::nullopt;
    if (!crc_ok(bytes.subspan(start, size_t{4} + *length), *crc)) return std::nullopt;
    if (!header && *type != tag("IHDR")) return std::nullopt;
    // IDAT chunks are consecutive.
    if (previous == tag("IDAT") && *type != tag("IDAT")) data_ended = true;
    previous = *type;
    ByteReader c(*body, Endian::Big);
    switch (*type) {
      case tag("IHDR"): {
        if (header || *length != 13) return std::nullopt;
        const auto fields = c.fields<uint32_t, uint32_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t>();
        if (!fields) return std::nullopt;
        const auto [width, height, depth, colour_type, compression, filter, interlace] = *fields;
        if (!fits(width, height, limits) || !depth_allowed(colour_type, depth) || compression != 0 || filter != 0 ||
            interlace != 0)
          return std::nullopt;
        out.width = width;
        out.height = height;
        out.bit_depth = depth;
        out.colour = colour_type == 0 ? PngData::Colour::Grey
                     : colour_type == 2 ? PngData::Colour::Rgb
                                        : PngData::Colour::Palette;
        header = true;
        break;
      }
      case tag("PLTE"): {
        if (palette || !out.zlib.empty() || *length == 0 || *length % 3 != 0 || *length / 3 > 256)
          return std::nullopt;
        palette = true;
        if (out.colour == PngData::Colour::Palette) {
          out.palette.assign(body->begin(), body->end());
          out.palette.resize(size_t{3} << out.bit_depth, 0);
        }
        break;
      }
      case tag("IDAT"):
        if (data_ended) return std::nullopt;
        out.zlib.insert(out.zlib.end(), body->begin(), body->end());
        break;
      case tag("IEND"): ended = true; break;
      // Transparency needs a mask: decoded.
      case tag("tRNS"): return std::nullopt;
      case tag("gAMA"): {
        const auto gamma = c.u32();
        if (!gamma || *gamma < SRGB_GAMMA_LOW || *gamma > SRGB_GAMMA_HIGH) return std::nullopt;
        break;
      }
      default:
        // An unknown critical chunk (upper-case first letter) is for the
        // decoder to judge.
        if ((*type >> 24 & 0x20) == 0) return std::nullopt;
        break;
    }
  }
  if (out.colour == PngData::Colour::Palette && !palette) return std::nullopt;
  // A zlib header: deflate with a window of at most 32 KiB and no preset
  // dictionary, its check bits right.
  if (out.zlib.size() < 6) return std::nullopt;
  const uint8_t cmf = out.zlib[0], flg = out.zlib[1];
  if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || (flg & 0x20) != 0 || (cmf * 256 + flg) % 31 != 0) return std::nullopt;
  return out;
}

}  // namespace brivel::image
