#pragma once
// Device-independent bitmaps: the uncompressed bitmaps that metafile records
// and BMP files carry (a BITMAPINFOHEADER or a larger V4/V5 header, optional
// colour masks, an optional colour table, then rows of pixels).
//
// Decoding is budgeted before anything is allocated: the caller names the
// source rectangle it will draw and the bytes it may still spend, and the
// decoder checks the cropped rectangle's width × height × 4 against that
// budget and against the per-picture cap, then decodes only that rectangle.
// A small hostile bitmap (say a 1-bit DIB claiming 40 million pixels) thus
// costs nothing when it would not fit, and a record repeated many times costs
// only what it draws.
//
// Pixels come out as straight (not premultiplied) RGBA, rows top to bottom.
// All functions are pure and run on the caller's thread.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace brivel::image::dib {

/// The most pixels one decoded bitmap may have (160,000,000 bytes of RGBA).
inline constexpr uint64_t MAX_PIXELS = 40'000'000;
/// The most bytes of RGBA one picture may decode to, whatever budget a
/// caller offers.
inline constexpr uint64_t MAX_PICTURE_BYTES = 64ull << 20;

/// Why a bitmap was not decoded.
enum class Fault : uint8_t {
  BadHeader,    // too short, biSize below 40, width ≤ 0, height 0, odd depth
  Compressed,   // run-length, JPEG or PNG compression
  TooManyPixels,// width × height above MAX_PIXELS
  ShortData,    // the colour table or the rows are cut short
  EmptyCrop,    // the source rectangle lies outside the image
  OverBudget,   // the cropped pixels exceed the budget or the per-picture cap
};

/// A short English text for `fault`.
std::string_view describe(Fault fault);

struct Header {
  uint32_t width = 0;
  uint32_t height = 0;  // |biHeight|
  uint16_t bits = 0;    // bits per pixel
  /// The offset of the colour table from the start of the header.
  uint32_t header_len = 0;
  uint32_t colour_count = 0;
  uint32_t red_mask = 0;
  uint32_t green_mask = 0;
  uint32_t blue_mask = 0;
  bool top_down = false;

  /// The header at the start of `bytes`, or nothing when it is refused.
  static std::optional<Header> read(std::span<const uint8_t> bytes);
  /// As `read`, saying why it was refused.
  [[nodiscard]] static std::expected<Header, Fault> parse(std::span<const uint8_t> bytes);

  /// The bytes of one stored row (a multiple of 4).
  uint64_t stride() const;
};

/// The byte length of the whole BITMAPINFO (header, masks, colour table).
std::optional<uint64_t> info_len(std::span<const uint8_t> bytes);

struct Rgba {
  std::vector<uint8_t> pixels;  // width × height × 4, straight RGBA, top row first
  uint32_t width = 0;
  uint32_t height = 0;
  /// The source rows were stored bottom-up; `pixels` is top-down regardless.
  bool bottom_up = false;
};

/// Whether the top byte of 32-bit pixels is alpha.
enum class Alpha : uint8_t { Ignore, Keep };

/// A rectangle in source pixels. A width or height below 1 means the whole
/// image. For a bottom-up bitmap y counts from the bottom, as GDI does.
struct SourceRect {
  int64_t x = 0, y = 0, w = 0, h = 0;
};

/// A rectangle in the caller's logical units.
struct DestRect {
  double x = 0, y = 0, w = 0, h = 0;
};

/// The whole bitmap. `header` holds the header, masks and colour table;
/// `bits` the rows. Fails (without decoding anything) beyond `budget_bytes`
/// of RGBA or MAX_PICTURE_BYTES.
[[nodiscard]] std::expected<Rgba, Fault> decode(std::span<const uint8_t> header,
                                                std::span<const uint8_t> bits, Alpha alpha,
                                                uint64_t budget_bytes = MAX_PICTURE_BYTES);

/// The pixels of `source` and where they land inside `dest`.
struct Blit {
  Rgba pixels;  // only the cropped rectangle; bottom_up is false
  DestRect dest;
};

/// Decodes only the part of the bitmap that `source` selects, after checking
/// its width × height × 4 against `budget_bytes` and MAX_PICTURE_BYTES, and
/// scales `dest` to the part kept (the same result as `decode` followed by
/// `clip_blit`, without decoding what is cut away).
[[nodiscard]] std::expected<Blit, Fault> decode_blit(std::span<const uint8_t> header,
                                                     std::span<const uint8_t> bits, Alpha alpha,
                                                     SourceRect source, DestRect dest,
                                                     uint64_t budget_bytes);

/// Crops decoded pixels to `source` and scales `dest` to match; nothing when
/// the crop is empty.
std::optional<Blit> clip_blit(const Rgba& pixels, SourceRect source, DestRect dest);

/// Changes the pixels for a drawing mode: bit 0 set is alpha blending (the
/// constant alpha in bits 8–15, per-pixel alpha in bit 16); bit 0 clear is a
/// raster operation in the high 32 bits (SRCPAINT and SRCINVERT drop black,
/// SRCAND drops white).
void prepare(Rgba& pixels, uint64_t mode);

/// Mirrors the pixels in place.
void flip(Rgba& pixels, bool horizontal, bool vertical);

}  // namespace brivel::image::dib
