/*
 * Turns encoded picture bytes into premultiplied pixmaps, shrinking large ones, and keeps them in
 * a cache that threads can share. Decoding yields straight RGBA, which is premultiplied directly
 * when both sides fit the kept limit and is otherwise averaged down as it is premultiplied.
 * Unusable input gives an absent value, which the cache stores like a good one.
 */
#include "render/picture.h"

#include "image/image.h"

#include <algorithm>
#include <limits>

namespace brivel::render {
namespace {

uint64_t sat_add(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

// Adding 127 before dividing rounds to nearest: 200 at alpha 128 becomes 25727 / 255 = 100. No
// channel can exceed the alpha, so each stays inside its own byte.
uint32_t pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  const auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
  return a << 24 | pm(r) << 16 | pm(g) << 8 | pm(b);
}

// Straight RGBA premultiplied and box-filtered down by whole factors until
// both sides are at most `max_side`, in one pass over the decoded rows, so
// that a large picture is never held premultiplied at its full size.
Pixmap premul_fitted(uint32_t width, uint32_t height, std::span<const uint8_t> rgba, uint32_t max_side) {
  // Rounding up gives the smallest whole factor that fits: 5000 against 4096 gives 2 and a width
  // of 2500, while a side within the limit gets 1 and keeps its size.
  const uint32_t fx = (width + max_side - 1) / max_side;
  const uint32_t fy = (height + max_side - 1) / max_side;
  Pixmap out{(width + fx - 1) / fx, (height + fy - 1) / fy, {}};
  out.argb.resize(size_t{out.width} * out.height);
  std::vector<uint64_t> sums(size_t{out.width} * 4);
  for (uint32_t y = 0; y < out.height; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    // The last block may be short: 5 rows at a factor of 2 leave 1 row for the third block.
    const uint32_t rows = std::min(height, (y + 1) * fy) - y * fy;
    for (uint32_t sy = y * fy; sy < y * fy + rows; ++sy) {
      const uint8_t* p = rgba.data() + size_t{sy} * width * 4;
      for (uint32_t sx = 0; sx < width; ++sx, p += 4) {
        const uint32_t v = pack(p[0], p[1], p[2], p[3]);
        uint64_t* sum = sums.data() + size_t{sx / fx} * 4;
        for (int k = 0; k < 4; ++k) sum[k] += (v >> (8 * k)) & 0xFF;
      }
    }
    for (uint32_t x = 0; x < out.width; ++x) {
      // Dividing by the number of pixels really summed keeps short blocks at the right and bottom
      // edges from coming out too faint.
      const uint64_t n = uint64_t{rows} * (std::min(width, (x + 1) * fx) - x * fx);
      uint32_t v = 0;
      for (int k = 0; k < 4; ++k) v |= uint32_t((sums[size_t{x} * 4 + k] + n / 2) / n) << (8 * k);
      out.argb[size_t{y} * out.width + x] = v;
    }
  }
  return out;
}

}  // namespace

std::array<uint8_t, 4> Pixmap::rgba_at(uint32_t x, uint32_t y) const {
  const uint32_t v = argb[size_t{y} * width + x];
  return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), uint8_t(v >> 24)};
}

std::optional<Pixmap> premul_pixmap(uint32_t width, uint32_t height, std::span<const uint8_t> rgba) {
  if (width < 1 || height < 1 || width > MAX_PIXMAP_SIDE || height > MAX_PIXMAP_SIDE) return std::nullopt;
  // The product is taken in 64 bits, and the exact match lets the loop below read four bytes per
  // pixel without further checks.
  if (rgba.size() != uint64_t{width} * height * 4) return std::nullopt;
  Pixmap out{width, height, std::vector<uint32_t>(size_t{width} * height)};
  for (size_t i = 0; i < out.argb.size(); ++i)
    out.argb[i] = pack(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]);
  return out;
}

std::optional<Pixmap> decode_pixmap(std::span<const uint8_t> bytes) {
  auto image = image::decode(bytes, image::Limits{MAX_PIXMAP_SIDE, 512ull << 20});
  if (!image) return std::nullopt;
  if (image->width <= MAX_KEPT_SIDE && image->height <= MAX_KEPT_SIDE)
    return premul_pixmap(image->width, image->height, image->rgba);
  return premul_fitted(image->width, image->height, image->rgba, MAX_KEPT_SIDE);
}

std::optional<Pixmap> decode_grey_pixmap(std::span<const uint8_t> bytes) {
  auto image = image::decode(bytes, image::Limits{MAX_PIXMAP_SIDE, 512ull << 20});
  if (!image) return std::nullopt;
  image::to_grey(image->rgba);
  if (image->width <= MAX_KEPT_SIDE && image->height <= MAX_KEPT_SIDE)
    return premul_pixmap(image->width, image->height, image->rgba);
  return premul_fitted(image->width, image->height, image->rgba, MAX_KEPT_SIDE);
}

std::optional<std::pair<uint32_t, uint32_t>> image_size(std::span<const uint8_t> bytes) {
  const auto info = image::read_info(bytes);
  if (!info) return std::nullopt;
  return std::pair{info->width, info->height};
}

PixmapCache::Value PixmapCache::get(const std::string& name, const doc::Bytes& source,
                                    const std::function<std::optional<Pixmap>(std::span<const uint8_t>)>& make) {
  {
    const std::lock_guard lock(m_mutex);
    if (const auto it = m_map.find(name); it != m_map.end() && it->second.source == source) return it->second.value;
  }
  Value value;
  // An entry keeps both the encoded source and the pixels alive, so its cost counts both. A null
  // source costs 0 and is cached as absent without calling `make`.
  uint64_t cost = source ? source->size() : 0;
  if (source) {
    if (auto made = make(*source)) {
      cost = sat_add(cost, uint64_t{made->width} * made->height * 4);
      value = std::make_shared<const Pixmap>(std::move(*made));
    }
  }
  if (cost > MAX_COST) return value;
  // The lock was free during decoding, so another thread may have stored this name meanwhile; the
  // later result replaces it.
  const std::lock_guard lock(m_mutex);
  if (const auto it = m_map.find(name); it != m_map.end()) {
    // Taken off before the budget check, or the replaced entry would count twice.
    m_total -= std::min(m_total, it->second.cost);
    m_map.erase(it);
  }
  // At 255 entries the new one still fits; at 256 the map is emptied first.
  if (m_map.size() > MAX_ENTRIES - 1 || sat_add(m_total, cost) > MAX_COST) {
    m_map.clear();
    m_total = 0;
  }
  m_map.insert_or_assign(name, Entry{source, value, cost});
  m_total = sat_add(m_total, cost);
  return value;
}

size_t PixmapCache::size() const {
  const std::lock_guard lock(m_mutex);
  return m_map.size();
}

uint64_t PixmapCache::total() const {
  const std::lock_guard lock(m_mutex);
  return m_total;
}

PixmapCache& PixmapCache::global() {
  static PixmapCache cache;
  return cache;
}

}  // namespace brivel::render
