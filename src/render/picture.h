#pragma once
// Pictures on rendered pages: decoded once into pixmaps and kept in a
// process-wide cache shared by every render.
//
// How this works. The cache is keyed by picture name and holds, beside the
// value, the very byte buffer the value was made from: a hit needs the same
// buffer (identity, not content), so bytes replaced under the same name are
// decoded again, and the buffer held by the entry can never be freed and
// its address reused by other bytes while the entry lives. A failed decode
// is cached too (an absent value), so it is not retried while the bytes
// stay. When an entry does not fit (256 entries, 128 MiB), the whole cache
// is emptied rather than evicting single entries. The lock is held only to
// look up and insert, never while decoding.

#include "doc/document/document.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace brivel::render {

/// The rasteriser's side limit for pixmaps.
inline constexpr uint32_t MAX_SURFACE_SIDE = 32767;
inline constexpr uint32_t MAX_PIXMAP_SIDE = 65535;
/// Decoded pictures are kept at most this many pixels a side (far more than
/// a page shows them at): a larger one is box-filtered down once, as it is
/// decoded, so that painting never resamples the full picture and the
/// cache can hold it.
inline constexpr uint32_t MAX_KEPT_SIDE = 4096;

/// Premultiplied pixels, each a native-endian 32-bit word 0xAARRGGBB (the
/// rasteriser's own layout), rows top to bottom.
struct Pixmap {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> argb;
  /// The pixel at (x, y) as premultiplied (r, g, b, a) bytes.
  std::array<uint8_t, 4> rgba_at(uint32_t x, uint32_t y) const;
};

/// The picture's pixels, premultiplied as (c × a + 127) / 255; nothing for
/// bytes of no known format, unreadable bytes, or sides beyond 65535.
/// Pixmaps wider or taller than MAX_KEPT_SIDE are box-filtered down by
/// whole factors to fit it.
std::optional<Pixmap> decode_pixmap(std::span<const uint8_t> bytes);
/// The same in grey shades (a picture shown recoloured to grey).
std::optional<Pixmap> decode_grey_pixmap(std::span<const uint8_t> bytes);
/// Straight RGBA pixels premultiplied; nothing unless the sides are 1..65535
/// and the bytes exactly width × height × 4.
std::optional<Pixmap> premul_pixmap(uint32_t width, uint32_t height, std::span<const uint8_t> rgba);
/// The picture's size from its header alone.
std::optional<std::pair<uint32_t, uint32_t>> image_size(std::span<const uint8_t> bytes);

class PixmapCache {
 public:
  using Value = std::optional<std::shared_ptr<const Pixmap>>;  // absent: the bytes were unusable
  static constexpr size_t MAX_ENTRIES = 256;
  static constexpr uint64_t MAX_COST = 128ull << 20;

  /// The value for `name` made from `source`: the cached one when the entry
  /// holds this very buffer, else `make(*source)`, cached when it fits.
  Value get(const std::string& name, const doc::Bytes& source,
            const std::function<std::optional<Pixmap>(std::span<const uint8_t>)>& make);
  size_t size() const;
  uint64_t total() const;

  /// The cache shared by every render.
  static PixmapCache& global();

 private:
  struct Entry {
    doc::Bytes source;
    Value value;
    uint64_t cost = 0;
  };
  mutable std::mutex m_mutex;
  std::unordered_map<std::string, Entry> m_map;
  uint64_t m_total = 0;
};

}  // namespace brivel::render
