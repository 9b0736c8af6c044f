// Raster in their own layout: decoding (PNG through libpng's full reader,
// JPEG through libturbojpeg, the rest through `decode`) and PNG encoding.
//
// libpng reports errors by longjmp. Every function that calls setjmp below
// is C-style: its locals are plain data, and the C++ buffers it fills are
// owned by its caller, so no destructor is skipped by the jump.

#include "image/codec_util.h"
#include "image/pixels.h"

#include <png.h>
#include <turbojpeg.h>

#include <bit>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace brivel::image {
namespace {

// ---- PNG reading ----------------------------------------------------------

struct PngReadState {
  // Position and input of one read. `at` never passes `size`, which keeps the subtraction in
  // `png_read_bytes` from wrapping. The caller zeroes the struct, so null `png` or `info` means
  // not created yet.
  const uint8_t* data;
  size_t size;
  size_t at;
  png_structp png;
  png_infop info;
  char message[200];
  uint32_t width;
  uint32_t height;
  int channels;
  int depth;
  size_t rowbytes;
  int passes;
};

// libpng requires an error handler that does not return. The text is copied first because it may
// live in a stack frame the jump abandons; the jump then lands in whichever of `png_begin` or
// `png_rows` last called setjmp.
void png_fail(png_structp png, png_const_charp message) {
  auto* s = static_cast<PngReadState*>(png_get_error_ptr(png));
  std::snprintf(s->message, sizeof s->message, "%s", message ? message : "error");
  std::longjmp(png_jmpbuf(png), 1);  // NOLINT: libpng's way out
}

// Drops warnings for both the reader and the writer; only errors end the work.
void png_quiet(png_structp, png_const_charp) {}

void png_read_bytes(png_structp png, png_bytep out, size_t n) {
  auto* s = static_cast<PngReadState*>(png_get_io_ptr(png));
  // `png_error` jumps away, so the copy below runs only when all `n` bytes are there.
  if (n > s->size - s->at) png_error(png, "the data ends early");
  std::memcpy(out, s->data + s->at, n);
  s->at += n;
}

// Reads the header and sets the transforms; 0 on success.
int png_begin(PngReadState* s) {
  // `s` becomes the error pointer, which is how `png_fail` finds the message buffer.
  s->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, s, png_fail, png_quiet);
  if (!s->png) return 1;
  s->info = png_create_info_struct(s->png);
  if (!s->info) return 1;
  // Errors raised by the calls below come back here as a second return, so this has to precede the
  // first read.
  if (setjmp(png_jmpbuf(s->png))) return 1;
  // Lifts libpng's own default side limit to the format's maximum, leaving the caller's `fits`
  // check to decide what is too large.
  png_set_user_limits(s->png, 0x7fffffff, 0x7fffffff);
  png_set_read_fn(s->png, s, png_read_bytes);
  png_read_info(s->png, s->info);
  png_set_expand(s->png);
  // PNG stores 16-bit samples high byte first, so little-endian hosts need the swap to get host
  // order.
  if (png_get_bit_depth(s->png, s->info) == 16 && std::endian::native == std::endian::little) png_set_swap(s->png);
  s->passes = png_set_interlace_handling(s->png);
  // Applies the transforms requested above, so the fields read next describe the output rows and
  // not the file's. A palette picture 100 wide with tRNS gives 4 channels, depth 8 and 400 bytes a
  // row.
  png_read_update_info(s->png, s->info);
  s->width = png_get_image_width(s->png, s->info);
  s->height = png_get_image_height(s->png, s->info);
  s->channels = png_get_channels(s->png, s->info);
  s->depth = png_get_bit_depth(s->png, s->info);
  s->rowbytes = png_get_rowbytes(s->png, s->info);
  return 0;
}

// Reads every row into `out` (height × rowbytes bytes); 0 on success.
int png_rows(PngReadState* s, uint8_t* out) {
  // The jump target set in `png_begin` died when that function returned, so it is set again for
  // this frame.
  if (setjmp(png_jmpbuf(s->png))) return 1;
  // An interlaced picture takes several passes, each filling in more pixels of the same rows.
  // `out` must therefore keep its contents between passes.
  for (int pass = 0; pass < s->passes; ++pass)
    for (uint32_t y = 0; y < s->height; ++y) png_read_row(s->png, out + size_t{y} * s->rowbytes, nullptr);
  return 0;
}

void png_end(PngReadState* s) {
  if (s->png) png_destroy_read_struct(&s->png, s->info ? &s->info : nullptr, nullptr);
}

// Lives in the caller of the setjmp functions, so it is destroyed normally after a jump has
// returned there. Declare it after the state it points to.
struct PngReadGuard {
  PngReadState* s;
  ~PngReadGuard() { png_end(s); }
};

[[nodiscard]] std::expected<Raster, Error> png_pixels(std::span<const uint8_t> bytes, const Limits& limits) {
  PngReadState s{};
  s.data = bytes.data();
  s.size = bytes.size();
  const PngReadGuard guard{&s};
  if (png_begin(&s) != 0) return detail::unreadable(Format::Png, s.message);
  if (!fits(s.width, s.height, limits)) return detail::too_large(s.width, s.height);
  Raster out;
  out.width = s.width;
  out.height = s.height;
  // Layout values run from 0 to 3 for 1 to 4 channels. The cast precedes the range check below,
  // which returns before an odd value is used.
  out.layout = static_cast<Layout>(s.channels - 1);
  out.depth = s.depth == 16 ? 16 : 8;
  // `png_rows` writes height × rowbytes bytes, so rowbytes must match the buffer sized below
  // exactly: 100 RGBA pixels at 16 bits must give 100 × 4 × 2 = 800.
  if (s.channels < 1 || s.channels > 4 || (s.depth != 8 && s.depth != 16) ||
      s.rowbytes != size_t{s.width} * static_cast<size_t>(s.channels) * (out.depth / 8))
    return detail::unreadable(Format::Png, "unexpected sample layout");
  uint8_t* rows = nullptr;
  if (out.depth == 16) {
    detail::size_samples(out.p16, out.sample_count());
    rows = reinterpret_cast<uint8_t*>(out.p16.data());
  } else {
    detail::size_samples(out.p8, out.sample_count());
    rows = out.p8.data();
  }
  if (png_rows(&s, rows) != 0) return detail::unreadable(Format::Png, s.message);
  return out;
}

// ---- JPEG -----------------------------------------------------------------

// Grey or RGB samples as stored; nothing for other colour spaces (CMYK).
[[nodiscard]] std::expected<std::optional<Raster>, Error> jpeg_pixels(std::span<const uint8_t> bytes,
                                                                     const Limits& limits, bool rgba) {
  // The handle is released on every return; a null handle never reaches `tjDestroy`.
  const std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitDecompress(), tjDestroy);
  int w = 0, h = 0, sub = 0, space = 0;
  const auto size = static_cast<unsigned long>(bytes.size());
  if (!tj || bytes.empty() || tjDecompressHeader3(tj.get(), bytes.data(), size, &w, &h, &sub, &space) != 0 || w < 1 ||
      h < 1)
    return detail::unreadable(Format::Jpeg, "the header could not be read");
  if (!fits(static_cast<uint64_t>(w), static_cast<uint64_t>(h), limits)) return detail::too_large(w, h);
  // An empty optional is not an error: it tells `decode_as` to try the general decoder. YCbCr
  // passes because the library converts it to RGB.
  if (space != TJCS_GRAY && space != TJCS_RGB && space != TJCS_YCbCr) return std::nullopt;
  Raster out;
  out.width = static_cast<uint32_t>(w);
  out.height = static_cast<uint32_t>(h);
  out.layout = rgba ? Layout::Rgba : space == TJCS_GRAY ? Layout::Grey : Layout::Rgb;
  detail::size_samples(out.p8, out.sample_count());
  // Must agree with the layout chosen above, since the library writes as many bytes per pixel as
  // this format says into a buffer sized from the layout.
  const int format = rgba ? TJPF_RGBA : space == TJCS_GRAY ? TJPF_GRAY : TJPF_RGB;
  // The pitch of 0 means rows packed without padding, as Raster holds them.
  if (tjDecompress2(tj.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), out.p8.data(), w, 0, h, format,
                    0) != 0)
    return detail::unreadable(Format::Jpeg, tjGetErrorStr2(tj.get()));
  return std::optional<Raster>(std::move(out));
}

// ---- PNG writing ----------------------------------------------------------

struct PngWriteState {
  // The output is a malloc buffer held by plain pointer, so a jump out of libpng skips no
  // destructor. `size` stays at or below `capacity`, and PngWriteGuard frees it.
  png_structp png;
  png_infop info;
  char message[200];
  uint8_t* out;
  size_t size;
  size_t capacity;
  uint32_t width;
  uint32_t height;
  int colour_type;
  int depth;
  const uint8_t* rows;
  size_t rowbytes;
};

void png_write_fail(png_structp png, png_const_charp message) {
  auto* s = static_cast<PngWriteState*>(png_get_error_ptr(png));
  std::snprintf(s->message, sizeof s->message, "%s", message ? message : "error");
  std::longjmp(png_jmpbuf(png), 1);  // NOLINT: libpng's way out
}

void png_write_bytes(png_structp png, png_bytep data, size_t n) {
  auto* s = static_cast<PngWriteState*>(png_get_io_ptr(png));
  // Doubles until the data fits. From capacity 0, a write of 10000 bytes goes 4096, 8192, 16384.
  if (n > s->capacity - s->size) {
    size_t capacity = s->capacity < 4096 ? 4096 : s->capacity;
    while (n > capacity - s->size) {
      if (capacity > SIZE_MAX / 2) png_error(png, "the PNG is too large");
      capacity *= 2;
    }
    // A failed realloc leaves the old block valid and still in `s->out`, so the guard frees it
    // after the jump.
    auto* grown = static_cast<uint8_t*>(std::realloc(s->out, capacity));
    if (!grown) png_error(png, "out of memory while writing the PNG");
    s->out = grown;
    s->capacity = capacity;
  }
  std::memcpy(s->out + s->size, data, n);
  s->size += n;
}

void png_flush_none(png_structp) {}

int png_write_all(PngWriteState* s) {
  s->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, s, png_write_fail, png_quiet);
  if (!s->png) return 1;
  s->info = png_create_info_struct(s->png);
  if (!s->info) return 1;
  // Covers every libpng call below, including errors raised from `png_write_bytes`.
  if (setjmp(png_jmpbuf(s->png))) return 1;
  png_set_write_fn(s->png, s, png_write_bytes, png_flush_none);
  png_set_user_limits(s->png, 0x7fffffff, 0x7fffffff);
  // One level and one filter: equal pixels give equal bytes.
  png_set_compression_level(s->png, 1);
  png_set_filter(s->png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(s->png, s->info, s->width, s->height, s->depth, s->colour_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(s->png, s->info);
  // Has to follow `png_write_info`, where libpng expects write transforms. It swaps in libpng's
  // own row copy, so the caller's const pixels stay unchanged.
  if (s->depth == 16 && std::endian::native == std::endian::little) png_set_swap(s->png);
  for (uint32_t y = 0; y < s->height; ++y) png_write_row(s->png, s->rows + size_t{y} * s->rowbytes);
  png_write_end(s->png, nullptr);
  return 0;
}

// Frees the stream too, so `encode_png` must copy it out before returning.
struct PngWriteGuard {
  PngWriteState* s;
  ~PngWriteGuard() {
    if (s->png) png_destroy_write_struct(&s->png, s->info ? &s->info : nullptr);
    std::free(s->out);
  }
};

int colour_type(Layout layout) {
  switch (layout) {
    case Layout::Grey: return PNG_COLOR_TYPE_GRAY;
    case Layout::GreyAlpha: return PNG_COLOR_TYPE_GRAY_ALPHA;
    case Layout::Rgb: return PNG_COLOR_TYPE_RGB;
    case Layout::Rgba: return PNG_COLOR_TYPE_RGBA;
  }
  return PNG_COLOR_TYPE_RGBA;
}

}  // namespace

namespace {

// Sniffs the format and picks the route. With `rgba` false a grey JPEG stays Grey, while a CMYK
// one falls through to `decode` and ends as Rgb or Rgba.
[[nodiscard]] std::expected<Raster, Error> decode_as(std::span<const uint8_t> bytes, const Limits& limits, bool rgba) {
  const auto format = sniff(bytes);
  if (!format) return std::unexpected(Error{Fault::Unknown, "no picture format recognised"});
  if (*format == Format::Png) {
    auto png = png_pixels(bytes, limits);
    // A failed read skips the conversion, and its error is returned as it stands.
    if (png && rgba) return to_rgba8(std::move(*png));
    return png;
  }
  if (*format == Format::Jpeg) {
    auto native = jpeg_pixels(bytes, limits, rgba);
    if (!native) return std::unexpected(std::move(native).error());
    // CMYK and other colour spaces go through the RGBA decoder.
    if (*native) return std::move(**native);
  }
  // Yields four bytes per pixel whether or not the picture has alpha, so the Rgba case can take
  // over the buffer without copying.
  auto image = decode(bytes, limits);
  if (!image) return std::unexpected(std::move(image).error());
  Raster out;
  out.width = image->width;
  out.height = image->height;
  if (image->alpha || rgba) {
    out.layout = Layout::Rgba;
    out.p8 = std::move(image->rgba);
  } else {
    out.layout = Layout::Rgb;
    detail::size_samples(out.p8, out.sample_count());
    const size_t n = out.pixel_count();
    // Packs four-byte pixels into three, dropping alpha: pixel 2 moves from bytes 8–10 to bytes
    // 6–8.
    for (size_t i = 0; i < n; ++i) {
      out.p8[i * 3] = image->rgba[i * 4];
      out.p8[i * 3 + 1] = image->rgba[i * 4 + 1];
      out.p8[i * 3 + 2] = image->rgba[i * 4 + 2];
    }
  }
  return out;
}

}  // namespace

std::expected<Raster, Error> decode_pixels(std::span<const uint8_t> bytes, const Limits& limits) {
  return decode_as(bytes, limits, false);
}

std::expected<Raster, Error> decode_rgba8(std::span<const uint8_t> bytes, const Limits& limits) {
  return decode_as(bytes, limits, true);
}

std::expected<std::vector<uint8_t>, std::string> encode_png(const Raster& pixels) {
  // PNG holds each side in 31 bits and allows no zero side.
  if (pixels.width == 0 || pixels.height == 0 || pixels.width > 0x7fffffff || pixels.height > 0x7fffffff)
    return std::unexpected(std::string("can't write an empty picture as PNG"));
  const bool wide = pixels.depth == 16;
  // Only the buffer selected by `depth` is checked. The match keeps the row pointers in
  // `png_write_all` inside it.
  if ((wide ? pixels.p16.size() : pixels.p8.size()) != pixels.sample_count())
    return std::unexpected(std::string("the picture's pixels don't match its size"));
  PngWriteState s{};
  const PngWriteGuard guard{&s};
  s.width = pixels.width;
  s.height = pixels.height;
  s.depth = wide ? 16 : 8;
  s.colour_type = colour_type(pixels.layout);
  s.rows = wide ? reinterpret_cast<const uint8_t*>(pixels.p16.data()) : pixels.p8.data();
  s.rowbytes = size_t{pixels.width} * pixels.channels() * (wide ? 2 : 1);
  // Room for the whole stream at once (pages are only touched as written),
  // so that it never moves while it grows.
  s.capacity = (s.rowbytes + 1) * s.height + (s.rowbytes + 1) * s.height / 500 + 65536;
  // Each row has one extra byte for its filter type. With 400-byte rows and height 100 the room is
  // 40100 + 80 + 65536 = 105716 bytes.
  s.out = static_cast<uint8_t*>(std::malloc(s.capacity));
  // A failed allocation is not final: with capacity 0, `png_write_bytes` starts from a small block
  // and grows it.
  if (!s.out) s.capacity = 0;
  detail::advise_huge_pages(s.out, s.capacity);
  if (png_write_all(&s) != 0) return std::unexpected(std::string("can't write the PNG: ") + s.message);
  std::vector<uint8_t> png;
  detail::size_samples(png, s.size);
  std::memcpy(png.data(), s.out, s.size);
  return png;
}

}  // namespace brivel::image
