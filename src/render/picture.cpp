#include "render/picture.h"

#include "image/image.h"

#include <algorithm>
#include <limits>

namespace brivel::render {
namespace {

uint64_t sat_add(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

uint32_t pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  const auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
  return a << 24 | pm(r) << 16 | pm(g) << 8 | pm(b);
}

// Box-filters a pixmap down until both sides fit the rasteriser.
Pixmap fit_surface(Pixmap p) {
  if (p.width <= MAX_SURFACE_SIDE && p.height <= MAX_SURFACE_SIDE) return p;
  const uint32_t fx = (p.width + MAX_SURFACE_SIDE - 1) / MAX_SURFACE_SIDE;
  const uint32_t fy = (p.height + MAX_SURFACE_SIDE - 1) / MAX_SURFACE_SIDE;
  Pixmap out{(p.width + fx - 1) / fx, (p.height + fy - 1) / fy, {}};
  out.argb.resize(size_t{out.width} * out.height);
  for (uint32_t y = 0; y < out.height; ++y)
    for (uint32_t x = 0; x < out.width; ++x) {
      uint64_t sum[4] = {0, 0, 0, 0}, n = 0;
      for (uint32_t sy = y * fy; sy < std::min(p.height, (y + 1) * fy); ++sy)
        for (uint32_t sx = x * fx; sx < std::min(p.width, (x + 1) * fx); ++sx, ++n) {
          const uint32_t v = p.argb[size_t{sy} * p.width + sx];
          for (int k = 0; k < 4; ++k) sum[k] += (v >> (8 * k)) & 0xFF;
        }
      uint32_t v = 0;
      for (int k = 0; k < 4; ++k) v |= uint32_t((sum[k] + n / 2) / n) << (8 * k);
      out.argb[size_t{y} * out.width + x] = v;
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
  if (rgba.size() != uint64_t{width} * height * 4) return std::nullopt;
  Pixmap out{width, height, std::vector<uint32_t>(size_t{width} * height)};
  for (size_t i = 0; i < out.argb.size(); ++i)
    out.argb[i] = pack(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]);
  return out;
}

std::optional<Pixmap> decode_pixmap(std::span<const uint8_t> bytes) {
  auto image = image::decode(bytes, image::Limits{MAX_PIXMAP_SIDE, 512ull << 20});
  if (!image) return std::nullopt;
  auto pixmap = premul_pixmap(image->width, image->height, image->rgba);
  if (!pixmap) return std::nullopt;
  return fit_surface(std::move(*pixmap));
}

std::optional<Pixmap> decode_grey_pixmap(std::span<const uint8_t> bytes) {
  auto image = image::decode(bytes, image::Limits{MAX_PIXMAP_SIDE, 512ull << 20});
  if (!image) return std::nullopt;
  image::to_grey(image->rgba);
  auto pixmap = premul_pixmap(image->width, image->height, image->rgba);
  if (!pixmap) return std::nullopt;
  return fit_surface(std::move(*pixmap));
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
  uint64_t cost = source ? source->size() : 0;
  if (source) {
    if (auto made = make(*source)) {
      cost = sat_add(cost, uint64_t{made->width} * made->height * 4);
      value = std::make_shared<const Pixmap>(std::move(*made));
    }
  }
  if (cost > MAX_COST) return value;
  const std::lock_guard lock(m_mutex);
  if (const auto it = m_map.find(name); it != m_map.end()) {
    m_total -= std::min(m_total, it->second.cost);
    m_map.erase(it);
  }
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
