/*
 * Decodes device-independent bitmaps into top-down RGBA pixels, whole or cropped to a source
 * rectangle, and edits such pixels in place. Header::parse settles size, depth, masks and palette
 * length; check_sizes and check_budget then prove that the input is long enough and the output
 * small enough. decode_crop does no checks of its own, so both must come before it. clip_blit,
 * prepare and flip work on pixels that are already decoded.
 */
#include "image/dib.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

#include "base/try.h"

namespace brivel::image::dib {
namespace {

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;

constexpr uint32_t SRCPAINT = 0xee0086;
constexpr uint32_t SRCINVERT = 0x660046;
constexpr uint32_t SRCAND = 0x8800c6;

// Overflow needs both operands to have the same sign, so the sign of b tells at which end to stop.
int64_t sat_add(int64_t a, int64_t b) {
  int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out)) return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return out;
}

int64_t sat_sub(int64_t a, int64_t b) {
  int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out)) return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return out;
}

// A crop of a width × height image in top-down pixel rows, with the source
// rectangle it came from (y already turned top-down).
struct Crop {
  // Half-open ranges, x1 and y1 excluded; crop_of keeps them inside the image and not empty.
  uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int64_t sx = 0, sy = 0, sw = 0, sh = 0;
};

std::optional<Crop> crop_of(uint32_t width, uint32_t height, bool bottom_up, SourceRect s) {
  // A source width or height below 1 selects the whole image, which also keeps place from dividing
  // by zero.
  if (s.w < 1 || s.h < 1) s = {0, 0, width, height};
  // Bottom-up sources count y from the lower edge: with height 100, y 10 and h 20 become y 70,
  // rows 70 to 89. Saturation keeps extreme values from wrapping into range.
  if (bottom_up) s.y = sat_sub(sat_sub(int64_t{height}, s.y), s.h);
  const int64_t x0 = std::max<int64_t>(s.x, 0);
  const int64_t x1 = std::min<int64_t>(sat_add(s.x, s.w), width);
  const int64_t y0 = std::max<int64_t>(s.y, 0);
  const int64_t y1 = std::min<int64_t>(sat_add(s.y, s.h), height);
  if (x0 >= x1 || y0 >= y1) return std::nullopt;
  return Crop{static_cast<uint32_t>(x0), static_cast<uint32_t>(y0), static_cast<uint32_t>(x1),
              static_cast<uint32_t>(y1), s.x, s.y, s.w, s.h};
}

// Shrinks the destination in step with the crop, so the scale stays that of the full source.
// Source x -10, width 100, cut to pixels 0 to 89 and drawn at x 0, width 200, lands at x 20, width
// 180.
DestRect place(const Crop& c, DestRect d) {
  const double ux = d.w / static_cast<double>(c.sw);
  const double uy = d.h / static_cast<double>(c.sh);
  return {d.x + static_cast<double>(int64_t{c.x0} - c.sx) * ux,
          d.y + static_cast<double>(int64_t{c.y0} - c.sy) * uy,
          static_cast<double>(c.x1 - c.x0) * ux, static_cast<double>(c.y1 - c.y0) * uy};
}

// One colour channel under a mask, scaled to 0..255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint64_t max = 0;

  explicit Channel(uint32_t m) : mask(m) {
    if (m != 0) {
      shift = std::countr_zero(m);
      max = m >> shift;
    }
  }
  uint8_t operator()(uint32_t pixel) const {
    // A zero mask has no bits to scale and would divide by zero.
    if (max == 0) return 0;
    const uint64_t value = (pixel & mask) >> shift;
    // Rounded to nearest: under mask 0x7C00 max is 31, so 31 gives 255 and 16 gives 4095 / 31 =
    // 132. 64-bit arithmetic keeps value * 255 from overflowing with wide masks.
    return static_cast<uint8_t>((value * 255 + max / 2) / max);
  }
};

uint32_t le32(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// Decodes rows and columns of `crop` into a new image; every size was checked
// by the caller.
Rgba decode_crop(const Header& h, std::span<const uint8_t> info, std::span<const uint8_t> bits,
                 Alpha alpha, const Crop& crop) {
  Rgba out;
  out.width = crop.x1 - crop.x0;
  out.height = crop.y1 - crop.y0;
  // Records how the source was stored; the pixels written below are top-down either way. clip_blit
  // needs it to interpret the y of a source rectangle.
  out.bottom_up = !h.top_down;
  out.pixels.resize(uint64_t{out.width} * out.height * 4);

  // The palette as RGBA, padded to 256 with opaque black so that any index
  // of an 8-bit pixel can be looked up without a check.
  std::array<std::array<uint8_t, 4>, 256> palette{};
  for (auto& entry : palette) entry = {0, 0, 0, 255};
  if (h.bits <= 8) {
    for (uint32_t i = 0; i < h.colour_count && i < 256; ++i) {
      const size_t at = size_t{h.header_len} + size_t{i} * 4;
      palette[i] = {info[at + 2], info[at + 1], info[at], 255};
    }
  }
  const Channel red(h.red_mask), green(h.green_mask), blue(h.blue_mask);
  const uint64_t stride = h.stride();

  uint8_t* dst = out.pixels.data();
  for (uint32_t row = crop.y0; row < crop.y1; ++row) {
    const uint64_t stored = h.top_down ? row : h.height - 1 - row;
    const uint8_t* src = bits.data() + stored * stride;
    for (uint32_t col = crop.x0; col < crop.x1; ++col, dst += 4) {
      switch (h.bits) {
        case 1: {
          // The leftmost pixel is the highest bit: column 10 is bit 5 of byte 1.
          const auto& c = palette[(src[col >> 3] >> (7 - (col & 7))) & 1];
          std::copy(c.begin(), c.end(), dst);
          break;
        }
        case 4: {
          const uint8_t byte = src[col >> 1];
          const auto& c = palette[(col & 1) ? (byte & 0x0f) : (byte >> 4)];
          std::copy(c.begin(), c.end(), dst);
          break;
        }
        case 8: {
          const auto& c = palette[src[col]];
          std::copy(c.begin(), c.end(), dst);
          break;
        }
        case 24: {
          // 24-bit pixels are blue, green, red in fixed order; the masks play no part.
          const uint8_t* p = src + size_t{col} * 3;
          dst[0] = p[2];
          dst[1] = p[1];
          dst[2] = p[0];
          dst[3] = 255;
          break;
        }
        case 16: {
          const uint8_t* p = src + size_t{col} * 2;
          const uint32_t pixel = uint32_t{p[0]} | uint32_t{p[1]} << 8;
          dst[0] = red(pixel);
          dst[1] = green(pixel);
          dst[2] = blue(pixel);
          dst[3] = 255;
          break;
        }
        default: {  // 32
          const uint8_t* p = src + size_t{col} * 4;
          const uint32_t pixel = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
          dst[0] = red(pixel);
          dst[1] = green(pixel);
          dst[2] = blue(pixel);
          // Alpha is taken from the top byte, whatever the masks say.
          dst[3] = alpha == Alpha::Keep ? static_cast<uint8_t>(pixel >> 24) : 255;
          break;
        }
      }
    }
  }
  return out;
}

// The checks every decode makes before it allocates anything: the header,
// the pixel cap, and that the colour table and every row are present.
[[nodiscard]] std::expected<Header, Fault> check_sizes(std::span<const uint8_t> info, std::span<const uint8_t> bits) {
  const Header h = TRY(Header::parse(info));
  const uint64_t pixels = uint64_t{h.width} * h.height;
  if (pixels < 1 || pixels > MAX_PIXELS) return std::unexpected(Fault::TooManyPixels);
  // Dividing avoids the overflow that stride times height could reach; parse refuses a width of 0,
  // so the stride is at least 4.
  if (bits.size() / h.stride() < h.height) return std::unexpected(Fault::ShortData);
  // decode_crop reads the palette unchecked and relies on this test.
  if (info.size() < uint64_t{h.header_len} + uint64_t{h.colour_count} * 4) return std::unexpected(Fault::ShortData);
  return h;
}

// Counts only the cropped pixels, at 4 bytes each, so a small part of a large bitmap can pass.
[[nodiscard]] std::expected<void, Fault> check_budget(const Crop& c, uint64_t budget_bytes) {
  const uint64_t bytes = uint64_t{c.x1 - c.x0} * (c.y1 - c.y0) * 4;
  if (bytes > budget_bytes || bytes > MAX_PICTURE_BYTES) return std::unexpected(Fault::OverBudget);
  return {};
}

}  // namespace

std::string_view describe(Fault fault) {
  switch (fault) {
    case Fault::BadHeader: return "the bitmap header is not one we read";
    case Fault::Compressed: return "compressed bitmaps are not supported";
    case Fault::TooManyPixels: return "the bitmap has too many pixels";
    case Fault::ShortData: return "the bitmap is cut short";
    case Fault::EmptyCrop: return "the source rectangle lies outside the bitmap";
    case Fault::OverBudget: return "the bitmap would exceed the pixel budget";
  }
  return "the bitmap is unreadable";
}

std::expected<Header, Fault> Header::parse(std::span<const uint8_t> bytes) {
  if (bytes.size() < 36) return std::unexpected(Fault::BadHeader);
  const uint32_t size = le32(bytes, 0);
  const auto width = static_cast<int32_t>(le32(bytes, 4));
  const auto height = static_cast<int32_t>(le32(bytes, 8));
  const uint16_t bits = static_cast<uint16_t>(bytes[14] | bytes[15] << 8);
  const uint32_t compression = le32(bytes, 16);
  const uint32_t colours_used = le32(bytes, 32);
  if (size < 40 || width <= 0 || height == 0) return std::unexpected(Fault::BadHeader);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return std::unexpected(Fault::BadHeader);

  Header h;
  h.width = static_cast<uint32_t>(width);
  // |biHeight| taken unsigned, so INT32_MIN is 2^31 rather than overflow.
  h.height = height < 0 ? 0u - static_cast<uint32_t>(height) : static_cast<uint32_t>(height);
  h.top_down = height < 0;
  h.bits = bits;
  h.header_len = size;
  if (compression == BI_RGB) {
    if (bits == 16) {
      h.red_mask = 0x7C00;
      h.green_mask = 0x03E0;
      h.blue_mask = 0x001F;
    } else {
      h.red_mask = 0xff0000;
      h.green_mask = 0xff00;
      h.blue_mask = 0xff;
    }
  } else if (compression == BI_BITFIELDS) {
    if (bytes.size() < 52) return std::unexpected(Fault::BadHeader);
    h.red_mask = le32(bytes, 40);
    h.green_mask = le32(bytes, 44);
    h.blue_mask = le32(bytes, 48);
    // After a 40-byte header the three masks follow as 12 extra bytes, which push the colour table
    // to 52; a longer header already contains them.
    if (size == 40) h.header_len = 52;
  } else {
    return std::unexpected(Fault::Compressed);
  }
  if (bits > 8) {
    h.colour_count = std::min<uint32_t>(colours_used, 256);
  } else {
    const uint32_t full = 1u << bits;
    // A count of 0, or beyond what the depth can index, means a full table: at 4 bits, 0 and 300
    // give 16, while 10 stays 10.
    h.colour_count = colours_used != 0 && colours_used <= full ? colours_used : full;
  }
  return h;
}

std::optional<Header> Header::read(std::span<const uint8_t> bytes) {
  auto h = parse(bytes);
  if (!h) return std::nullopt;
  return *h;
}

// Rows are padded to whole 32-bit units: 5 pixels at 24 bits take 15 bytes and occupy 16.
uint64_t Header::stride() const { return (uint64_t{width} * bits + 31) / 32 * 4; }

std::optional<uint64_t> info_len(std::span<const uint8_t> bytes) {
  const auto h = Header::read(bytes);
  if (!h) return std::nullopt;
  // The same sum that check_sizes demands of the header span, in 64 bits because header_len can be
  // near the 32-bit limit.
  return uint64_t{h->header_len} + uint64_t{h->colour_count} * 4;
}

std::expected<Rgba, Fault> decode(std::span<const uint8_t> header, std::span<const uint8_t> bits, Alpha alpha,
                                  uint64_t budget_bytes) {
  const Header h = TRY(check_sizes(header, bits));
  const Crop all{0, 0, h.width, h.height, 0, 0, h.width, h.height};
  TRY(check_budget(all, budget_bytes));
  return decode_crop(h, header, bits, alpha, all);
}

std::expected<Blit, Fault> decode_blit(std::span<const uint8_t> header, std::span<const uint8_t> bits,
                                       Alpha alpha, SourceRect source, DestRect dest, uint64_t budget_bytes) {
  const Header h = TRY(check_sizes(header, bits));
  const auto crop = crop_of(h.width, h.height, !h.top_down, source);
  if (!crop) return std::unexpected(Fault::EmptyCrop);
  TRY(check_budget(*crop, budget_bytes));
  Blit out{decode_crop(h, header, bits, alpha, *crop), place(*crop, dest)};
  // The source rectangle has been applied and the rows are top-down, so a later clip must count y
  // from the top.
  out.pixels.bottom_up = false;
  return out;
}

std::optional<Blit> clip_blit(const Rgba& image, SourceRect source, DestRect dest) {
  // Pixels shorter than their size claims are cropped to the rows present.
  const uint64_t row_bytes = uint64_t{image.width} * 4;
  // A width of 0 would divide by zero; with 0 rows crop_of finds no overlap and the result is
  // empty.
  const uint32_t rows = row_bytes == 0 ? 0
                        : static_cast<uint32_t>(std::min<uint64_t>(image.pixels.size() / row_bytes, image.height));
  const auto crop = crop_of(image.width, rows, image.bottom_up, source);
  if (!crop) return std::nullopt;
  Blit out;
  out.dest = place(*crop, dest);
  out.pixels.width = crop->x1 - crop->x0;
  out.pixels.height = crop->y1 - crop->y0;
  out.pixels.pixels.reserve(uint64_t{out.pixels.width} * out.pixels.height * 4);
  for (uint32_t row = crop->y0; row < crop->y1; ++row) {
    const auto first = image.pixels.begin() + static_cast<ptrdiff_t>(row * row_bytes + uint64_t{crop->x0} * 4);
    out.pixels.pixels.insert(out.pixels.pixels.end(), first, first + static_cast<ptrdiff_t>(out.pixels.width) * 4);
  }
  return out;
}

// Bit 0 of mode selects alpha blending, with the constant alpha in bits 8 to 15 and the per-pixel
// flag in bit 16; the upper 32 bits are then ignored. Otherwise those hold a raster operation, and
// one not handled here leaves the image as it is.
void prepare(Rgba& image, uint64_t mode) {
  auto& px = image.pixels;
  if (mode & 1) {
    const uint32_t constant = (mode >> 8) & 0xff;
    const bool per_pixel = (mode >> 16) & 1;
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
      const uint32_t a = px[i + 3];
      // Alpha 0 would divide by zero and 255 changes nothing. Alpha 128 with a channel of 64 gives
      // 16384 / 128 = 128; the cap catches channels larger than their alpha.
      if (per_pixel && a > 0 && a < 255) {
        // The source is premultiplied: back to straight alpha.
        for (size_t c = 0; c < 3; ++c) px[i + c] = static_cast<uint8_t>(std::min<uint32_t>(255, (a / 2 + px[i + c] * 255u) / a));
      }
      px[i + 3] = static_cast<uint8_t>(a * constant / 255);
    }
    return;
  }
  const auto rop = static_cast<uint32_t>(mode >> 32);
  if (rop != SRCPAINT && rop != SRCINVERT && rop != SRCAND) return;
  // Combining by AND leaves the destination alone where the source is white, by OR or XOR where it
  // is black; such pixels become transparent instead.
  const uint8_t dropped = rop == SRCAND ? 255 : 0;
  for (size_t i = 0; i + 3 < px.size(); i += 4)
    if (px[i] == dropped && px[i + 1] == dropped && px[i + 2] == dropped) px[i + 3] = 0;
}

void flip(Rgba& image, bool horizontal, bool vertical) {
  // Keeps row_bytes from being 0 in the division below and width - 1 from wrapping.
  if (image.width == 0 || image.height == 0) return;
  const size_t row_bytes = size_t{image.width} * 4;
  const size_t rows = std::min<size_t>(image.pixels.size() / row_bytes, image.height);
  uint8_t* data = image.pixels.data();
  if (horizontal) {
    for (size_t r = 0; r < rows; ++r) {
      uint8_t* row = data + r * row_bytes;
      for (size_t a = 0, b = image.width - 1; a < b; ++a, --b) std::swap_ranges(row + a * 4, row + a * 4 + 4, row + b * 4);
    }
  }
  if (vertical) {
    // Rows swap in pairs from the outside in; of 5 rows, the third stays.
    for (size_t r = 0; r < rows / 2; ++r)
      std::swap_ranges(data + r * row_bytes, data + (r + 1) * row_bytes, data + (rows - 1 - r) * row_bytes);
  }
}

}  // namespace brivel::image::dib
