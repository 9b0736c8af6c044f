// The pixel operations on buffers in their own layout: conversion to 8-bit
// RGBA, resizing, blurring, sharpening, inversion and compositing.
//
// This source compiles alone: its pixel loops are built with -O3 (CMakeLists.txt).

#include "image/codec_util.h"
#include "image/pixels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brivel::image {
namespace {

// The largest sample value, 255 or 65535. The ~ works on a promoted int and gives -1; the cast
// back to T turns that into all ones of the right width.
template <typename T>
constexpr float MAX_OF = T(~T{0});

// Picks the vector that matches T. T has to agree with the raster's depth, which by_depth ensures;
// otherwise the buffer not in use would be returned.
template <typename T>
std::vector<T>& samples(Raster& p) {
  if constexpr (sizeof(T) == 1)
    return p.p8;
  else
    return p.p16;
}

template <typename T>
const std::vector<T>& samples(const Raster& p) {
  if constexpr (sizeof(T) == 1)
    return p.p8;
  else
    return p.p16;
}

// Calls f with the sample type of the buffer.
template <typename F>
decltype(auto) by_depth(const Raster& p, F&& f) {
  // The argument's value means nothing, only its type does: callers recover it with decltype(tag).
  // Any depth other than 16 is handled as 8-bit.
  if (p.depth == 16) return f(uint16_t{});
  return f(uint8_t{});
}

template <typename T>
T to_sample(float v) {
  // Adding 0.5 makes the cast round to nearest, and the clamp catches results outside the range,
  // such as Lanczos overshoot: 254.7 becomes 255, 300 becomes 255 and -3 becomes 0.
  v = std::clamp(v + 0.5F, 0.0F, MAX_OF<T>);
  return static_cast<T>(v);
}

// ---- Gaussian blur --------------------------------------------------------

std::vector<float> gaussian_kernel(float sigma) {
  // The kernel reaches three sigmas, rounded up: sigma 1 gives r = 3, a window of 7 samples. Only
  // the centre and one side are stored, because the curve is symmetric.
  const int r = static_cast<int>(std::ceil(3.0F * sigma));
  std::vector<double> k(static_cast<size_t>(r) + 1);
  double sum = 0;
  for (int j = 0; j <= r; ++j) {
    k[static_cast<size_t>(j)] = std::exp(-static_cast<double>(j) * j / (2.0 * sigma * sigma));
    // Each weight but the centre is applied on both sides, so it counts twice. After the division
    // the full window sums to 1 and flat areas keep their value.
    sum += j == 0 ? k[0] : 2 * k[static_cast<size_t>(j)];
  }
  std::vector<float> out(k.size());
  for (size_t j = 0; j < k.size(); ++j) out[j] = static_cast<float>(k[j] / sum);
  return out;
}

// One source row blurred across: `pad` is scratch of (w + 2r) × c floats.
template <typename T>
void blur_row(const T* src, uint32_t w, uint32_t c, const std::vector<float>& k, std::vector<float>& pad,
              float* out) {
  const size_t r = k.size() - 1;
  const size_t n = size_t{w} * c;
  float* p = pad.data();
  // Repeats the first and last pixel r times beyond the ends, so the loops below can read j pixels
  // either way without testing for the edges.
  for (size_t j = 0; j < r; ++j)
    for (size_t ch = 0; ch < c; ++ch) {
      p[j * c + ch] = src[ch];
      p[(r + w + j) * c + ch] = src[n - c + ch];
    }
  for (size_t i = 0; i < n; ++i) p[r * c + i] = src[i];
  const float* mid = p + r * c;
  const float k0 = k[0];
  for (size_t i = 0; i < n; ++i) out[i] = k0 * mid[i];
  // Goes offset by offset over the whole row rather than pixel by pixel, which keeps the inner
  // loop a plain run over consecutive floats. Neighbours are c floats apart, so channels do not
  // mix.
  for (size_t j = 1; j <= r; ++j) {
    const float kj = k[j];
    const float* a = mid - j * c;
    const float* b = mid + j * c;
    for (size_t i = 0; i < n; ++i) out[i] += kj * (a[i] + b[i]);
  }
}

// Blurs the samples in place; each sample v with blurred value b (not
// rounded) becomes finish(v, b).
template <typename T, typename Finish>
void blur_with(T* samples, uint32_t w, uint32_t h, uint32_t c, float sigma, Finish finish) {
  const T* in = samples;
  const std::vector<float> k = gaussian_kernel(sigma);
  const int64_t r = static_cast<int64_t>(k.size()) - 1;
  const size_t n = size_t{w} * c;
  // The window for one output row spans 2r + 1 source rows, so the ring holds just that many
  // blurred rows, whatever the height of the image.
  const size_t slots = static_cast<size_t>(2 * r + 1);
  std::vector<float> ring(slots * n);
  std::vector<float> pad((size_t{w} + 2 * static_cast<size_t>(r)) * c);
  std::vector<float> acc(n);
  const int64_t last = int64_t{h} - 1;
  int64_t done = -1;  // the last source row blurred across
  for (int64_t y = 0; y <= last; ++y) {
    // The first pass loads rows 0 to r, later ones at most one more row. With r = 3, y = 5 loads
    // row 8 into slot 8 % 7 = 1 over row 1, which is no longer needed, as the window is now rows 2
    // to 8.
    for (const int64_t want = std::min(last, y + r); done < want;) {
      ++done;
      blur_row(in + static_cast<size_t>(done) * n, w, c, k, pad, ring.data() + static_cast<size_t>(done) % slots * n);
    }
    const auto row = [&](int64_t s) {
      // Rows beyond the top or bottom are replaced by the edge row, matching the padding in
      // blur_row.
      return ring.data() + static_cast<size_t>(std::clamp<int64_t>(s, 0, last)) % slots * n;
    };
    const float* centre = row(y);
    for (size_t i = 0; i < n; ++i) acc[i] = k[0] * centre[i];
    for (int64_t j = 1; j <= r; ++j) {
      const float kj = k[static_cast<size_t>(j)];
      const float* a = row(y - j);
      const float* b = row(y + j);
      for (size_t i = 0; i < n; ++i) acc[i] += kj * (a[i] + b[i]);
    }
    // Row y itself was read for the rows above; it is only now replaced.
    T* dst = samples + static_cast<size_t>(y) * n;
    for (size_t i = 0; i < n; ++i) dst[i] = finish(dst[i], acc[i]);
  }
}

// ---- Lanczos --------------------------------------------------------------

double sinc(double x) {
  // The limit at 0, where the formula below would divide zero by zero.
  if (x == 0) return 1;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

// Filter weights for one axis, flattened into one array. Destination index x takes count[x]
// weights starting at weights[at[x]], and the k-th applies to source index first[x] + k.
struct Taps {
  std::vector<uint32_t> first;  // per destination index
  std::vector<uint32_t> count;
  std::vector<size_t> at;  // into weights
  std::vector<float> weights;
};

Taps lanczos_taps(uint32_t src, uint32_t dst) {
  constexpr double RADIUS = 3;
  const double scale = static_cast<double>(src) / dst;
  // When shrinking, the kernel is stretched by the scale so that every source sample still
  // contributes; when enlarging it keeps its plain radius. Going from 100 to 50 gives scale 2 and
  // a support of 6 source samples.
  const double widen = std::max(1.0, scale);
  const double support = RADIUS * widen;
  Taps t;
  t.first.resize(dst);
  t.count.resize(dst);
  t.at.resize(dst);
  for (uint32_t x = 0; x < dst; ++x) {
    // The halves line up pixel centres rather than corners. From 100 to 50, index 0 has its centre
    // at 1.0 and looks at source samples 0 to 7; sample 0 lies at d = (0.5 - 1) / 2 = -0.25.
    const double centre = (x + 0.5) * scale;
    const auto lo = static_cast<int64_t>(std::max(0.0, std::floor(centre - support)));
    const auto hi = static_cast<int64_t>(std::min<double>(src - 1, std::ceil(centre + support)));
    std::vector<double> w;
    double sum = 0;
    for (int64_t j = lo; j <= hi; ++j) {
      const double d = (static_cast<double>(j) + 0.5 - centre) / widen;
      // The rounded-out range can include samples beyond the radius, as sample 7 in that case with
      // d = 3.25; they get weight 0.
      const double v = std::abs(d) < RADIUS ? sinc(d) * sinc(d / RADIUS) : 0.0;
      w.push_back(v);
      sum += v;
    }
    t.first[x] = static_cast<uint32_t>(lo);
    t.count[x] = static_cast<uint32_t>(w.size());
    t.at[x] = t.weights.size();
    // Dividing by the sum makes up for the part of the kernel cut off at the image's edges, so
    // borders do not darken.
    for (double v : w) t.weights.push_back(static_cast<float>(sum != 0 ? v / sum : 0));
  }
  return t;
}

// Resizes in two passes, with C fixed at compile time so that the channel loops have a constant
// length. Every channel, alpha included, is filtered on its own.
template <typename T, uint32_t C>
void lanczos(const Raster& in, Raster& out) {
  const uint32_t sw = in.width, sh = in.height, dw = out.width, dh = out.height;
  const T* src = samples<T>(in).data();
  T* dst = samples<T>(out).data();
  // Down the columns first, on whole rows at a time, then across.
  const Taps vt = lanczos_taps(sh, dh);
  const Taps ht = lanczos_taps(sw, dw);
  const size_t sn = size_t{sw} * C;
  // Holds one output row at full source width, after the vertical pass only. It stays in float and
  // unclamped, so rounding happens just once, in to_sample.
  std::vector<float> col(sn);
  for (uint32_t y = 0; y < dh; ++y) {
    std::fill(col.begin(), col.end(), 0.0F);
    for (uint32_t k = 0; k < vt.count[y]; ++k) {
      const float wk = vt.weights[vt.at[y] + k];
      const T* row = src + size_t{vt.first[y] + k} * sn;
      for (size_t i = 0; i < sn; ++i) col[i] += wk * static_cast<float>(row[i]);
    }
    T* orow = dst + size_t{y} * dw * C;
    for (uint32_t x = 0; x < dw; ++x) {
      float acc[C] = {};
      const float* w = ht.weights.data() + ht.at[x];
      // The horizontal pass reads the blended row, not the source, so this pointer is rebuilt for
      // each x from first[x].
      const float* s = col.data() + size_t{ht.first[x]} * C;
      for (uint32_t k = 0; k < ht.count[x]; ++k)
        for (uint32_t ch = 0; ch < C; ++ch) acc[ch] += w[k] * s[size_t{k} * C + ch];
      for (uint32_t ch = 0; ch < C; ++ch) orow[size_t{x} * C + ch] = to_sample<T>(acc[ch]);
    }
  }
}

// Makes a raster with the layout and depth of p but a new size. Only the vector for that depth is
// sized, and the fields are set before sample_count is asked for the length.
Raster empty_like(const Raster& p, uint32_t w, uint32_t h) {
  Raster out;
  out.width = w;
  out.height = h;
  out.layout = p.layout;
  out.depth = p.depth;
  if (p.depth == 16)
    detail::size_samples(out.p16, out.sample_count());
  else
    detail::size_samples(out.p8, out.sample_count());
  return out;
}

}  // namespace

// The colour is packed with red in the top byte and alpha in the lowest, so 0xFF0000FF is opaque
// red. It is written as groups of four 8-bit samples, relying on a fresh Raster being 8-bit RGBA.
Raster Raster::filled(uint32_t width, uint32_t height, uint32_t rgba) {
  Raster out;
  out.width = width;
  out.height = height;
  detail::size_samples(out.p8, out.sample_count());
  const uint8_t c[4] = {static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16),
                        static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba)};
  for (size_t i = 0; i < out.p8.size(); i += 4) std::copy(c, c + 4, out.p8.begin() + static_cast<ptrdiff_t>(i));
  return out;
}

Raster to_rgba8(Raster p) {
  // p is taken by value, so a buffer already in the target form is handed back without touching
  // its pixels.
  if (p.layout == Layout::Rgba && p.depth == 8) return p;
  Raster out;
  out.width = p.width;
  out.height = p.height;
  detail::size_samples(out.p8, out.sample_count());
  const size_t n = p.pixel_count();
  const uint32_t c = p.channels();
  by_depth(p, [&](auto tag) {
    using T = decltype(tag);
    const T* s = samples<T>(p).data();
    // Scales 16-bit samples to 8 bits with rounding: 65535 becomes 255 and 32768 becomes 128. The
    // largest intermediate, 65535 × 255 + 32767, fits in 32 bits.
    const auto narrow = [](T v) -> uint8_t {
      if constexpr (sizeof(T) == 1)
        return v;
      else
        return static_cast<uint8_t>((uint32_t{v} * 255 + 32767) / 65535);
    };
    uint8_t* d = out.p8.data();
    for (size_t i = 0; i < n; ++i, s += c, d += 4) {
      // One or two channels mean grey, with alpha second if present; three or four mean colour,
      // with alpha last. Without alpha the pixel becomes opaque.
      if (c <= 2) {
        d[0] = d[1] = d[2] = narrow(s[0]);
        d[3] = c == 2 ? narrow(s[1]) : 255;
      } else {
        d[0] = narrow(s[0]);
        d[1] = narrow(s[1]);
        d[2] = narrow(s[2]);
        d[3] = c == 4 ? narrow(s[3]) : 255;
      }
    }
  });
  return out;
}

Raster resize_nearest(const Raster& p, uint32_t width, uint32_t height) {
  // A requested side of 0 is raised to 1, so the divisions below are never by zero.
  width = std::max(width, 1U);
  height = std::max(height, 1U);
  Raster out = empty_like(p, width, height);
  if (p.width == 0 || p.height == 0) return out;
  const uint32_t c = p.channels();
  std::vector<size_t> xs(width);
  // Integer form of floor((x + 0.5) × p.width / width), which picks the source pixel under the
  // destination's centre. From 4 to 2 pixels this gives columns 1 and 3. The factor c turns the
  // column into a sample offset, worked out once for all rows.
  for (uint32_t x = 0; x < width; ++x) xs[x] = (uint64_t{2} * x + 1) * p.width / (uint64_t{2} * width) * c;
  by_depth(p, [&](auto tag) {
    using T = decltype(tag);
    const T* s = samples<T>(p).data();
    T* d = samples<T>(out).data();
    for (uint32_t y = 0; y < height; ++y) {
      const size_t sy = (uint64_t{2} * y + 1) * p.height / (uint64_t{2} * height);
      const T* row = s + sy * p.width * c;
      T* orow = d + size_t{y} * width * c;
      for (uint32_t x = 0; x < width; ++x)
        for (uint32_t ch = 0; ch < c; ++ch) orow[size_t{x} * c + ch] = row[xs[x] + ch];
    }
  });
  return out;
}

Raster resize_lanczos(const Raster& p, uint32_t width, uint32_t height) {
  width = std::max(width, 1U);
  height = std::max(height, 1U);
  Raster out = empty_like(p, width, height);
  if (p.width == 0 || p.height == 0) return out;
  by_depth(p, [&](auto tag) {
    using T = decltype(tag);
    // Turns the run-time layout into the compile-time channel count that lanczos needs.
    switch (p.layout) {
      case Layout::Grey: lanczos<T, 1>(p, out); break;
      case Layout::GreyAlpha: lanczos<T, 2>(p, out); break;
      case Layout::Rgb: lanczos<T, 3>(p, out); break;
      case Layout::Rgba: lanczos<T, 4>(p, out); break;
    }
  });
  return out;
}

std::pair<uint32_t, uint32_t> fit_within(uint32_t width, uint32_t height, uint32_t box) {
  // Sizes that already fit are returned as they are, so nothing is enlarged, and a zero side never
  // reaches the divisions.
  if (std::max(width, height) <= box || width == 0 || height == 0) return {width, height};
  const double scale = std::min(static_cast<double>(box) / width, static_cast<double>(box) / height);
  const auto side = [&](uint32_t v) {
    // 4000 × 3000 in a box of 1000 becomes 1000 × 750. A very thin image keeps at least one pixel:
    // 10000 × 1 in a box of 100 would round to a height of 0 and gets 1.
    return static_cast<uint32_t>(std::max<double>(1, std::round(static_cast<double>(v) * scale)));
  };
  return {side(width), side(height)};
}

void gaussian_blur(Raster& p, float sigma) {
  // Written as !(sigma > 0) so that NaN is refused too. An infinite sigma would give a kernel of
  // unbounded radius.
  if (!(sigma > 0) || !std::isfinite(sigma) || p.width == 0 || p.height == 0) return;
  by_depth(p, [&](auto tag) {
    using T = decltype(tag);
    blur_with<T>(samples<T>(p).data(), p.width, p.height, p.channels(), sigma,
                 [](T, float b) { return to_sample<T>(b); });
  });
}

void unsharp_mask(Raster& p, float sigma, float threshold) {
  if (!(sigma > 0) || !std::isfinite(sigma) || p.width == 0 || p.height == 0) return;
  by_depth(p, [&](auto tag) {
    using T = decltype(tag);
    // Adds the difference from the blurred value back to each sample. With v = 100, b = 90 and
    // threshold 5 the result is 110; a difference equal to the threshold changes nothing. The
    // threshold is in the sample's own units, 0 to 255 or 0 to 65535 depending on depth.
    blur_with<T>(samples<T>(p).data(), p.width, p.height, p.channels(), sigma, [threshold](T v, float b) {
      const float f = v;
      const float diff = f - b;
      const T sharpened = to_sample<T>(f + diff);
      return std::abs(diff) > threshold ? sharpened : v;
    });
  });
}

void invert(Raster& p) {
  const uint32_t c = p.channels();
  // Alpha is the last channel and is skipped, so opacity survives the inversion.
  const uint32_t colours = has_alpha(p.layout) ? c - 1 : c;
  by_depth(p, [&](auto tag) {
    using T = decltype(tag);
    std::vector<T>& s = samples<T>(p);
    constexpr T top = T(~T{0});
    for (size_t i = 0; i < s.size(); i += c)
      for (uint32_t ch = 0; ch < colours; ++ch) s[i + ch] = static_cast<T>(top - s[i + ch]);
  });
}

// Draws src over dst with its top left corner at (x, y). Both are read through p8 as four samples
// a pixel, so callers must pass 8-bit RGBA, such as to_rgba8 returns.
void overlay(Raster& dst, const Raster& src, int64_t x, int64_t y) {
  // Clips to the part both rasters share. With x = -10 and a source 50 wide, columns 0 to 39 of a
  // wide enough dst are drawn, starting at source column 10. Without overlap the loops do not run.
  const int64_t x0 = std::max<int64_t>(0, x), y0 = std::max<int64_t>(0, y);
  const int64_t x1 = std::min<int64_t>(dst.width, x + src.width), y1 = std::min<int64_t>(dst.height, y + src.height);
  for (int64_t dy = y0; dy < y1; ++dy) {
    const uint8_t* s = src.p8.data() + (static_cast<size_t>(dy - y) * src.width + static_cast<size_t>(x0 - x)) * 4;
    uint8_t* d = dst.p8.data() + (static_cast<size_t>(dy) * dst.width + static_cast<size_t>(x0)) * 4;
    for (int64_t dx = x0; dx < x1; ++dx, s += 4, d += 4) {
      const uint32_t as = s[3];
      if (as == 255) {
        std::copy(s, s + 4, d);
        continue;
      }
      if (as == 0) continue;
      const uint32_t ad = d[3];
      // Alpha in units of 1/255²: As·255 + Ad·(255 − As).
      const uint32_t weight_s = as * 255, weight_d = ad * (255 - as);
      const uint32_t total = weight_s + weight_d;
      if (total == 0) {
        d[0] = d[1] = d[2] = d[3] = 0;
        continue;
      }
      // Dividing by total keeps the colours straight rather than premultiplied. White at alpha 128
      // over opaque black has weights 32640 and 32385, total 65025: the colour becomes 128 and the
      // alpha stays 255.
      for (int ch = 0; ch < 3; ++ch)
        d[ch] = static_cast<uint8_t>((uint64_t{s[ch]} * weight_s + uint64_t{d[ch]} * weight_d + total / 2) / total);
      d[3] = static_cast<uint8_t>((total + 127) / 255);
    }
  }
}

}  // namespace brivel::image
