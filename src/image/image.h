#pragma once
// Picture decoding: the one door to the image libraries.
//
// How this works. `sniff` recognises a format by its signature bytes only
// (never by a name); `read_info` reads the header alone and says the size
// and whether the image has an alpha channel; `decode` reads the header
// first and refuses an image whose width × height × 4 exceeds the caller's
// limits before it allocates anything, then decodes to straight 8-bit RGBA,
// rows top to bottom. PNG, JPEG, GIF (its first frame), WebP and TIFF go
// through their libraries; BMP is read here over the DIB decoder that the
// metafile bitmaps share.
//
// Everything is pure and thread-safe; no library writes to stderr.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::image {

enum class Format : uint8_t { Png, Jpeg, Gif, Webp, Tiff, Bmp };

/// The format's short lower-case name ("png", "jpeg", …).
std::string_view format_name(Format format);

/// The format whose signature starts `bytes` (at most the first 16 are
/// looked at); nothing when none does.
std::optional<Format> sniff(std::span<const uint8_t> bytes);

/// What decoding may cost.
struct Limits {
  uint32_t max_side = 65535;
  /// The most bytes of RGBA (width × height × 4).
  uint64_t max_bytes = 512ull << 20;
};

/// Why a picture was not decoded.
enum class Fault : uint8_t {
  Unknown,     // no format recognised
  Unreadable,  // the header or the pixels could not be read
  TooLarge,    // beyond the limits (checked before allocating)
};

struct Error {
  Fault fault = Fault::Unreadable;
  std::string message;
};

/// What the header says.
struct Info {
  Format format = Format::Png;
  uint32_t width = 0;
  uint32_t height = 0;
  /// The image has an alpha channel (PNG with alpha or tRNS, GIF, WebP with
  /// alpha, TIFF with extra samples, 32-bit BMP).
  bool alpha = false;
  /// For JPEG: the samples are grey or YCbCr/RGB, so the bytes can be kept
  /// as they are by writers that embed JPEG.
  bool plain_jpeg = false;
};

/// The size and kind of the picture from its header alone.
[[nodiscard]] std::expected<Info, Error> read_info(std::span<const uint8_t> bytes);

struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  /// width × height × 4 bytes, straight (not premultiplied) RGBA.
  std::vector<uint8_t> rgba;
  bool alpha = false;
};

/// The picture as straight RGBA, within `limits`.
[[nodiscard]] std::expected<Image, Error> decode(std::span<const uint8_t> bytes, const Limits& limits = {});

/// A PNG whose compressed pixel data can be used as it is by a writer that
/// unfilters PNG rows itself: not interlaced, grey or RGB of 1 to 8 bits a
/// sample or a palette, with no transparency (no alpha channel, no tRNS) and
/// no gamma that decoding would correct (none, or sRGB's). The data is not
/// inflated here, so damage inside it is not seen.
struct PngData {
  enum class Colour : uint8_t { Grey, Rgb, Palette };
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t bit_depth = 8;
  Colour colour = Colour::Rgb;
  /// Palette: RGB triples, padded with black to 2^bit_depth entries (as the
  /// decoder shows indexes past the palette).
  std::vector<uint8_t> palette;
  /// The IDAT chunks' data joined: one zlib stream of filtered rows.
  std::vector<uint8_t> zlib;
  /// Samples per pixel: 1 or 3.
  uint8_t channels() const { return colour == Colour::Rgb ? 3 : 1; }
};

/// The PNG's compressed data when it can be used as it is (see PngData) and
/// its size fits `limits`; nothing otherwise, also for any other format and
/// for damaged chunks (wrong CRC, bad order, truncation), which are left to
/// `decode` to report.
[[nodiscard]] std::optional<PngData> png_data(std::span<const uint8_t> bytes, const Limits& limits = {});

/// Turns straight RGBA pixels into grey shades of the same luma
/// (0.299 R + 0.587 G + 0.114 B, truncated); alpha is unchanged.
void to_grey(std::span<uint8_t> rgba);

/// Whether a `width` × `height` image fits `limits`.
bool fits(uint64_t width, uint64_t height, const Limits& limits);

namespace detail {
// One reader per format; each checks the header against the limits before
// allocating. Exposed for the format-specific tests.
[[nodiscard]] std::expected<Info, Error> png_info(std::span<const uint8_t> bytes);
[[nodiscard]] std::expected<Image, Error> png_decode(std::span<const uint8_t> bytes, const Limits& limits);
[[nodiscard]] std::expected<Info, Error> jpeg_info(std::span<const uint8_t> bytes);
[[nodiscard]] std::expected<Image, Error> jpeg_decode(std::span<const uint8_t> bytes, const Limits& limits);
[[nodiscard]] std::expected<Info, Error> gif_info(std::span<const uint8_t> bytes);
[[nodiscard]] std::expected<Image, Error> gif_decode(std::span<const uint8_t> bytes, const Limits& limits);
[[nodiscard]] std::expected<Info, Error> webp_info(std::span<const uint8_t> bytes);
[[nodiscard]] std::expected<Image, Error> webp_decode(std::span<const uint8_t> bytes, const Limits& limits);
[[nodiscard]] std::expected<Info, Error> tiff_info(std::span<const uint8_t> bytes);
[[nodiscard]] std::expected<Image, Error> tiff_decode(std::span<const uint8_t> bytes, const Limits& limits);
[[nodiscard]] std::expected<Info, Error> bmp_info(std::span<const uint8_t> bytes);
[[nodiscard]] std::expected<Image, Error> bmp_decode(std::span<const uint8_t> bytes, const Limits& limits);
}  // namespace detail

}  // namespace brivel::image
