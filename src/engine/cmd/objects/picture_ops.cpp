// The pixel work of the picture edit commands.
//
// This source compiles alone: its pixel loops are built with -O3 (CMakeLists.txt).

#include "engine/cmd/objects/picture_ops.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace brivel::engine::cmd::objects::picture_ops {
namespace {

uint8_t to_channel(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0F, 255.0F)); }

// Calls f(r, g, b) on every pixel of an 8-bit RGBA buffer.
template <typename F>
void each_pixel(image::Raster& rgba, F&& f) {
  uint8_t* p = rgba.p8.data();
  const size_t n = rgba.p8.size();
  for (size_t i = 0; i < n; i += 4) f(p[i], p[i + 1], p[i + 2]);
}

// Where red, green, blue and alpha sit in a pixel read as one 32-bit word.
constexpr bool LITTLE = std::endian::native == std::endian::little;
constexpr uint32_t SHIFT_R = LITTLE ? 0 : 24, SHIFT_G = LITTLE ? 8 : 16, SHIFT_B = LITTLE ? 16 : 8;
constexpr uint32_t ALPHA_MASK = LITTLE ? 0xFF000000U : 0x000000FFU;

// Calls f(R, G, B) on every pixel of an 8-bit RGBA buffer with its samples
// as floats, and stores the red, green and blue it returns (each within
// 0..255) truncated; alpha is kept. Whole pixels are read and written as
// 32-bit words and every conversion goes through 32-bit integers: the
// compiler turns that loop into vector code, which it does not do for
// separate byte samples, and the results are the same.
template <typename F>
void each_pixel_float(image::Raster& rgba, F&& f) {
  uint8_t* p = rgba.p8.data();
  const size_t n = rgba.p8.size() / 4;
  const auto sample = [](uint32_t v, uint32_t shift) {
    return static_cast<float>(static_cast<int32_t>((v >> shift) & 0xFFU));
  };
  const auto word = [](float c, uint32_t shift) {
    return (static_cast<uint32_t>(static_cast<int32_t>(c)) & 0xFFU) << shift;
  };
  for (size_t i = 0; i < n; ++i) {
    uint32_t v;
    std::memcpy(&v, p + i * 4, 4);
    const auto [r, g, b] = f(sample(v, SHIFT_R), sample(v, SHIFT_G), sample(v, SHIFT_B));
    v = (v & ALPHA_MASK) | word(r, SHIFT_R) | word(g, SHIFT_G) | word(b, SHIFT_B);
    std::memcpy(p + i * 4, &v, 4);
  }
}

struct Rgb3 {
  float r, g, b;
};

float channel(float v) { return std::clamp(v, 0.0F, 255.0F); }

std::unexpected<std::string> too_large() { return std::unexpected(std::string(TOO_LARGE)); }

}  // namespace

bool within_limit(uint64_t width, uint64_t height) {
  // Sides beyond the limit alone are refused before they could overflow.
  return width <= MAX_EDIT_PIXELS && height <= MAX_EDIT_PIXELS && width * height <= MAX_EDIT_PIXELS;
}

void brightness(image::Raster& rgba, int delta) {
  each_pixel(rgba, [delta](uint8_t& r, uint8_t& g, uint8_t& b) {
    r = static_cast<uint8_t>(std::clamp(r + delta, 0, 255));
    g = static_cast<uint8_t>(std::clamp(g + delta, 0, 255));
    b = static_cast<uint8_t>(std::clamp(b + delta, 0, 255));
  });
}

void contrast(image::Raster& rgba, float factor) {
  // One table of 256 values: the same arithmetic for every sample.
  uint8_t table[256];
  for (int v = 0; v < 256; ++v)
    table[v] = to_channel(((static_cast<float>(v) / 255.0F - 0.5F) * factor + 0.5F) * 255.0F);
  each_pixel(rgba, [&](uint8_t& r, uint8_t& g, uint8_t& b) {
    r = table[r];
    g = table[g];
    b = table[b];
  });
}

ColourMode colour_mode(std::string_view name) {
  if (name == "grayscale") return ColourMode::Grayscale;
  if (name == "sepia") return ColourMode::Sepia;
  if (name == "washout") return ColourMode::Washout;
  if (name == "blackAndWhite") return ColourMode::BlackAndWhite;
  if (name == "tint") return ColourMode::Tint;
  return ColourMode::Saturation;
}

void recolour(image::Raster& rgba, ColourMode mode, float n) {
  const auto luma = [](float r, float g, float b) { return (0.299F * r + 0.587F * g) + 0.114F * b; };
  switch (mode) {
    case ColourMode::Grayscale:
      each_pixel_float(rgba, [&](float r, float g, float b) {
        const float l = channel(luma(r, g, b));
        return Rgb3{l, l, l};
      });
      break;
    case ColourMode::Sepia:
      // Sums of samples times positive weights are never below 0: only
      // the top needs a limit.
      each_pixel_float(rgba, [](float R, float G, float B) {
        return Rgb3{std::min(255.0F, (0.393F * R + 0.769F * G) + 0.189F * B),
                    std::min(255.0F, (0.349F * R + 0.686F * G) + 0.168F * B),
                    std::min(255.0F, (0.272F * R + 0.534F * G) + 0.131F * B)};
      });
      break;
    case ColourMode::Washout:
      each_pixel_float(rgba, [](float r, float g, float b) {
        return Rgb3{channel(0.35F * r + 165.75F), channel(0.35F * g + 165.75F), channel(0.35F * b + 165.75F)};
      });
      break;
    case ColourMode::BlackAndWhite:
      each_pixel_float(rgba, [&](float r, float g, float b) {
        const float v = luma(r, g, b) > 127.0F ? 255.0F : 0.0F;
        return Rgb3{v, v, v};
      });
      break;
    case ColourMode::Tint:
      each_pixel_float(rgba, [&](float r, float g, float b) {
        const float l = luma(r, g, b);
        return Rgb3{channel(0.6F * l + 23.6F), channel(0.6F * l + 36.4F), channel(0.6F * l + 87.6F)};
      });
      break;
    case ColourMode::Saturation:
      each_pixel_float(rgba, [&](float r, float g, float b) {
        const float l = luma(r, g, b);
        return Rgb3{channel((r - l) * n + l), channel((g - l) * n + l), channel((b - l) * n + l)};
      });
      break;
  }
}

void icon_colour(image::Raster& rgba, uint8_t r, uint8_t g, uint8_t b) {
  each_pixel(rgba, [&](uint8_t& pr, uint8_t& pg, uint8_t& pb) {
    pr = r;
    pg = g;
    pb = b;
  });
}

void fade(image::Raster& rgba, float factor) {
  uint8_t* p = rgba.p8.data();
  const size_t n = rgba.p8.size();
  for (size_t i = 3; i < n; i += 4) p[i] = to_channel(static_cast<float>(p[i]) * factor);
}

void posterize(image::Raster& rgba) {
  each_pixel(rgba, [](uint8_t& r, uint8_t& g, uint8_t& b) {
    r = static_cast<uint8_t>(r / 64 * 85);
    g = static_cast<uint8_t>(g / 64 * 85);
    b = static_cast<uint8_t>(b / 64 * 85);
  });
}

image::Raster pixelate(const image::Raster& pixels) {
  const uint32_t w = std::max(pixels.width, 1U), h = std::max(pixels.height, 1U);
  const image::Raster small = image::resize_nearest(pixels, std::max(1U, w / 12), std::max(1U, h / 12));
  return image::resize_nearest(small, w, h);
}

void remove_background(image::Raster& rgba, float tolerance) {
  const uint32_t w = rgba.width, h = rgba.height;
  if (w == 0 || h == 0) return;
  uint8_t* p = rgba.p8.data();
  const int ref[3] = {p[0], p[1], p[2]};
  // One byte a pixel: 1 for a matching pixel not yet reached, 2 once
  // reached, 0 otherwise. Matching is one pass over the picture.
  std::vector<uint8_t> state(size_t{w} * h);
  // The differences are whole numbers: within the tolerance is within its
  // integer part.
  const int limit = static_cast<int>(std::floor(std::clamp(tolerance, -1.0F, 255.0F)));
  for (size_t i = 0, n = state.size(); i < n; ++i) {
    const uint8_t* q = p + i * 4;
    const int d = std::max(std::max(std::abs(q[0] - ref[0]), std::abs(q[1] - ref[1])), std::abs(q[2] - ref[2]));
    state[i] = d <= limit ? 1 : 0;
  }
  // The fill works on spans: a span is a whole run of matching pixels of
  // one row, marked as reached when it is pushed, so each pixel enters the
  // stack once (as part of one span) and the stack never outgrows the
  // picture.
  struct Span {
    uint32_t lo, hi, y;
  };
  std::vector<Span> stack;
  // Pushes the run through (x, y) when it matches and was not reached.
  const auto push_run = [&](uint32_t x, uint32_t y) {
    uint8_t* row = state.data() + size_t{y} * w;
    if (row[x] != 1) return x;
    uint32_t lo = x, hi = x;
    while (lo > 0 && row[lo - 1] == 1) --lo;
    while (hi + 1 < w && row[hi + 1] == 1) ++hi;
    std::fill(row + lo, row + hi + 1, uint8_t{2});
    stack.push_back({lo, hi, y});
    return hi;
  };
  // Every run of row y that touches columns x0..x1.
  const auto push_runs = [&](uint32_t x0, uint32_t x1, uint32_t y) {
    for (uint32_t x = x0; x <= x1; ++x) x = push_run(x, y);
  };
  push_runs(0, w - 1, 0);
  push_runs(0, w - 1, h - 1);
  for (uint32_t y = 0; y < h; ++y) {
    push_run(0, y);
    push_run(w - 1, y);
  }
  while (!stack.empty()) {
    const Span span = stack.back();
    stack.pop_back();
    for (uint32_t i = span.lo; i <= span.hi; ++i) p[(size_t{span.y} * w + i) * 4 + 3] = 0;
    if (span.y > 0) push_runs(span.lo, span.hi, span.y - 1);
    if (span.y + 1 < h) push_runs(span.lo, span.hi, span.y + 1);
  }
}

uint32_t style_band(uint32_t width, uint32_t height) { return std::max(4U, std::max(width, height) / 40); }

std::expected<image::Raster, std::string> frame(const image::Raster& pixels, uint64_t band, uint32_t rgba) {
  const uint64_t w = pixels.width + 2 * band, h = pixels.height + 2 * band;
  if (!within_limit(w, h)) return too_large();
  image::Raster out = image::Raster::filled(static_cast<uint32_t>(w), static_cast<uint32_t>(h), rgba);
  const image::Raster picture = image::to_rgba8(pixels);
  image::overlay(out, picture, static_cast<int64_t>(band), static_cast<int64_t>(band));
  return out;
}

std::expected<image::Raster, std::string> thick_frame(const image::Raster& pixels) {
  const uint64_t t = style_band(pixels.width, pixels.height);
  // The finished canvas is checked before the first band is made.
  const uint64_t grow = 2 * (2 * t + t / 2);
  if (!within_limit(pixels.width + grow, pixels.height + grow)) return too_large();
  auto mat = frame(pixels, 2 * t, 0xFFFFFFFF);
  if (!mat) return mat;
  return frame(*mat, t / 2, 0x282828FF);
}

std::expected<image::Raster, std::string> shadow(const image::Raster& pixels) {
  const uint32_t t = style_band(pixels.width, pixels.height);
  const uint64_t w = pixels.width + uint64_t{2} * t, h = pixels.height + uint64_t{2} * t;
  if (!within_limit(w, h)) return too_large();
  image::Raster canvas = image::Raster::filled(static_cast<uint32_t>(w), static_cast<uint32_t>(h), 0);
  image::Raster layer = image::Raster::filled(static_cast<uint32_t>(w), static_cast<uint32_t>(h), 0);
  const image::Raster box = image::Raster::filled(pixels.width, pixels.height, 0x0000005A);
  const int64_t offset = t + t / 2;
  image::overlay(layer, box, offset, offset);
  image::gaussian_blur(layer, static_cast<float>(t) / 2.0F);
  image::overlay(canvas, layer, 0, 0);
  image::overlay(canvas, image::to_rgba8(pixels), 0, 0);
  return canvas;
}

void soft_mask(image::Raster& rgba, float radius, float feather) {
  const uint32_t W = rgba.width, H = rgba.height;
  const float fw = static_cast<float>(W), fh = static_cast<float>(H);
  uint8_t* p = rgba.p8.data();
  for (uint32_t y = 0; y < H; ++y) {
    const float yc = static_cast<float>(y) + 0.5F;
    const float ey = std::min(yc, fh - yc);
    const float dy = std::max({radius - yc, yc - (fh - radius), 0.0F});
    const bool corner_rows = radius > 0 && dy > 0;
    uint8_t* row = p + size_t{y} * W * 4;
    for (uint32_t x = 0; x < W; ++x) {
      const float xc = static_cast<float>(x) + 0.5F;
      float d = std::min({xc, fw - xc, ey});
      if (corner_rows) {
        const float dx = std::max({radius - xc, xc - (fw - radius), 0.0F});
        if (dx > 0) d = radius - std::sqrt(dx * dx + dy * dy);
      }
      const float keep = std::clamp(d / feather, 0.0F, 1.0F);
      if (keep < 1.0F) row[size_t{x} * 4 + 3] = to_channel(static_cast<float>(row[size_t{x} * 4 + 3]) * keep);
    }
  }
}

}  // namespace brivel::engine::cmd::objects::picture_ops
