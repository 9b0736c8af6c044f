/*
 * Turns the opaque part of a cropped picture into an outline in fractions of the crop. The picture
 * is decoded, the crop becomes a pixel rectangle, and a coarse grid over it is handed to
 * `alpha_outline` with a test for opaque cells. The points are then rescaled from grid to crop.
 * Pictures without alpha, failed decodes and empty crops give no outline.
 */
#include "image/trace.h"

#include "image/image.h"

#include <algorithm>
#include <cmath>

namespace brivel::image {
namespace {

// A truncating conversion to u32 that saturates (negative and NaN → 0).
uint32_t trunc_u32(double v) {
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return UINT32_MAX;
  return static_cast<uint32_t>(v);
}

}  // namespace

std::optional<std::vector<doc::wrap::UnitPoint>> trace_outline(std::span<const uint8_t> bytes,
                                                               const std::array<float, 4>& crop) {
  const auto format = sniff(bytes.first(std::min<size_t>(bytes.size(), 16)));
  // JPEG has no alpha, so it is turned away before the costly decode.
  if (!format || *format == Format::Jpeg) return std::nullopt;
  const auto image = decode(bytes, Limits{TRACE_MAX_SIDE, TRACE_MAX_BYTES});
  if (!image || !image->alpha) return std::nullopt;
  const uint32_t W = image->width, H = image->height;
  const auto fraction = [](float c) { return std::isfinite(c) ? std::clamp(double(c), 0.0, 1.0) : 0.0; };
  const double left = fraction(crop[0]), top = fraction(crop[1]), right = fraction(crop[2]),
               bottom = fraction(crop[3]);
  const uint32_t x0 = std::min(W, trunc_u32(left * W));
  const uint32_t y0 = std::min(H, trunc_u32(top * H));
  // Raising to `x0` keeps overlapping crops from wrapping: width 100, left 0.75, right 0.5 gives
  // 75 and 75, hence empty.
  const uint32_t x1 = std::min(W, std::max(x0, trunc_u32((1 - right) * W)));
  const uint32_t y1 = std::min(H, std::max(y0, trunc_u32((1 - bottom) * H)));
  if (x0 == x1 || y0 == y1) return std::nullopt;

  const uint32_t cw = x1 - x0, ch = y1 - y0;
  // Rounded up so the longer side needs at most TRACE_CELLS cells.
  const uint32_t cell = std::max<uint32_t>(1, (std::max(cw, ch) + TRACE_CELLS - 1) / TRACE_CELLS);
  const uint32_t cols = (cw + cell - 1) / cell, rows = (ch + cell - 1) / cell;
  // Large cells are sampled, not scanned: a cell of 20 tests every second pixel.
  const uint32_t step = std::max<uint32_t>(1, cell / 8);
  const auto opaque = [&](uint32_t col, uint32_t row) {
    const uint64_t cx0 = uint64_t{x0} + uint64_t{col} * cell, cy0 = uint64_t{y0} + uint64_t{row} * cell;
    const uint64_t cx1 = std::min<uint64_t>(x1, cx0 + cell), cy1 = std::min<uint64_t>(y1, cy0 + cell);
    for (uint64_t y = cy0; y < cy1; y += step)
      for (uint64_t x = cx0; x < cx1; x += step) {
        if (x >= W) continue;
        const uint64_t at = (y * W + x) * 4 + 3;
        if (at < image->rgba.size() && image->rgba[at] >= 128) return true;
      }
    return false;
  };
  auto outline = doc::wrap::alpha_outline(cols, rows, opaque);
  if (!outline) return std::nullopt;
  // The last cell may overhang the crop. Width 50 with cell 20 has 3 columns spanning 60, so 0.5
  // becomes 0.6, and points in the overhang are clipped to 1.
  const float sx = float(double(cols) * cell / cw), sy = float(double(rows) * cell / ch);
  for (auto& p : *outline) {
    p.x = std::min(p.x * sx, 1.0f);
    p.y = std::min(p.y * sy, 1.0f);
  }
  return outline;
}

}  // namespace brivel::image
