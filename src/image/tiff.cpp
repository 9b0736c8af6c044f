// TIFF through libtiff's RGBA interface, read from memory.

#include "image/codec_util.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace brivel::image::detail {
namespace {

// The memory file libtiff reads through the callbacks below. It views the caller's bytes, which
// must outlive it.
struct Source {
  std::span<const uint8_t> bytes;
  uint64_t pos = 0;
};

// Returns a short count near the end and 0 at or past it, so a position beyond the data, which
// `seek` permits, reads nothing.
tsize_t read_from(thandle_t h, tdata_t out, tsize_t count) {
  auto* s = static_cast<Source*>(h);
  if (count < 0 || s->pos >= s->bytes.size()) return 0;
  const auto n = std::min<uint64_t>(static_cast<uint64_t>(count), s->bytes.size() - s->pos);
  std::memcpy(out, s->bytes.data() + s->pos, n);
  s->pos += n;
  return static_cast<tsize_t>(n);
}
// Writing nothing is enough because the file is opened for reading only.
tsize_t write_to(thandle_t, tdata_t, tsize_t) { return 0; }
// SEEK_SET falls to base 0. The position is not limited to the data's size; `read_from` handles
// that.
toff_t seek(thandle_t h, toff_t offset, int whence) {
  auto* s = static_cast<Source*>(h);
  uint64_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->bytes.size() : 0;
  s->pos = base + offset;
  return s->pos;
}
int close_source(thandle_t) { return 0; }
toff_t size_of(thandle_t h) { return static_cast<Source*>(h)->bytes.size(); }
int map_none(thandle_t, tdata_t*, toff_t*) { return 0; }
void unmap_none(thandle_t, tdata_t, toff_t) {}

// libtiff keeps the address of `source` for as long as the file is open, which is why copying is
// deleted.
struct Tiff {
  Source source;
  TIFF* file = nullptr;
  explicit Tiff(std::span<const uint8_t> bytes) : source{bytes} {
    // libtiff would print its complaints on stderr; ours are error values.
    static std::once_flag quiet;
    // The handlers are global to the process, so they are set once even when several threads
    // decode.
    std::call_once(quiet, [] {
      TIFFSetErrorHandler(nullptr);
      TIFFSetWarningHandler(nullptr);
    });
    // The "m" in the mode turns memory mapping off, so data comes through `read_from`. A failed
    // open leaves `file` null, which `info_of` reports.
    file = TIFFClientOpen("picture", "rm", &source, read_from, write_to, seek, close_source, size_of, map_none,
                          unmap_none);
  }
  ~Tiff() {
    if (file) TIFFClose(file);
  }
  Tiff(const Tiff&) = delete;
  Tiff& operator=(const Tiff&) = delete;
};

[[nodiscard]] std::expected<Info, Error> info_of(TIFF* file) {
  uint32_t w = 0, h = 0;
  uint16_t extra = 0;
  uint16_t* kinds = nullptr;
  if (!file || !TIFFGetField(file, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(file, TIFFTAG_IMAGELENGTH, &h))
    return unreadable(Format::Tiff, "the header could not be read");
  if (w < 1 || h < 1) return unreadable(Format::Tiff, "the image is empty");
  // Only the count of extra samples decides; their kinds are not looked at.
  const bool alpha = TIFFGetFieldDefaulted(file, TIFFTAG_EXTRASAMPLES, &extra, &kinds) && extra > 0;
  return Info{Format::Tiff, w, h, alpha, false};
}

}  // namespace

std::expected<Info, Error> tiff_info(std::span<const uint8_t> bytes) {
  const Tiff tiff(bytes);
  return info_of(tiff.file);
}

std::expected<Image, Error> tiff_decode(std::span<const uint8_t> bytes, const Limits& limits) {
  const Tiff tiff(bytes);
  const auto info = info_of(tiff.file);
  if (!info) return std::unexpected(info.error());
  if (!fits(info->width, info->height, limits)) return too_large(info->width, info->height);
  const size_t count = size_t{info->width} * info->height;
  std::vector<uint32_t> raster(count);
  // Top-left orientation is asked for because libtiff's plain call puts the bottom row first. The
  // final 0 lets it carry on after a read error.
  if (!TIFFReadRGBAImageOriented(tiff.file, info->width, info->height, raster.data(), ORIENTATION_TOPLEFT, 0))
    return unreadable(Format::Tiff, "the pixels could not be read");
  Image out{info->width, info->height, std::vector<uint8_t>(count * 4), info->alpha};
  // Unpacks each word through libtiff's macros, then divides colour by alpha with rounding: 64 at
  // alpha 128 becomes (64 × 255 + 64) / 128 = 128. Alpha 0 is skipped to avoid dividing by zero,
  // and 255 needs no change.
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = raster[i];
    uint8_t* o = out.rgba.data() + i * 4;
    o[0] = static_cast<uint8_t>(TIFFGetR(p));
    o[1] = static_cast<uint8_t>(TIFFGetG(p));
    o[2] = static_cast<uint8_t>(TIFFGetB(p));
    o[3] = static_cast<uint8_t>(TIFFGetA(p));
    // The RGBA interface hands back premultiplied colour.
    if (o[3] != 0 && o[3] != 255)
      for (size_t c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>(std::min(255u, (o[c] * 255u + o[3] / 2u) / o[3]));
  }
  return out;
}

}  // namespace brivel::image::detail
