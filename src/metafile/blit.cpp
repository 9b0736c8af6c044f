#include "metafile/blit.h"

#include <cmath>
#include <limits>

namespace brivel::metafile {

namespace dib = image::dib;

int64_t source_coord(double v) {
  if (std::isnan(v)) return 0;
  constexpr double LIMIT = 9223372036854775807.0;  // 2^63
  if (v >= LIMIT) return std::numeric_limits<int64_t>::max();
  if (v <= -LIMIT) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

uint64_t rop_mode(uint32_t rop) { return uint64_t(rop) << 32; }

uint64_t blend_mode(uint8_t constant_alpha, bool per_pixel_alpha) {
  return 1 | uint64_t(constant_alpha) << 8 | (per_pixel_alpha ? uint64_t(1) << 16 : 0);
}

void blit(Canvas& c, std::span<const uint8_t> info, std::span<const uint8_t> bits, const Box& dest,
          SourceRect source, uint64_t mode) {
  if (c.stop) return;
  const bool keep_alpha = (mode & 1) && (mode & (uint64_t(1) << 16));
  // The decoder checks the cropped rectangle against what the canvas may
  // still hold before it allocates, so a huge or repeated bitmap costs
  // nothing when it would not be kept.
  auto cut = dib::decode_blit(info, bits, keep_alpha ? dib::Alpha::Keep : dib::Alpha::Ignore, source,
                              {dest.x, dest.y, dest.w, dest.h}, c.pixel_room());
  if (!cut) {
    // Running out of the canvas budget (not just the picture's pixel cap)
    // ends playback as any other recording over budget does.
    if (cut.error() == dib::Fault::OverBudget && MAX_BUDGET - c.budget < dib::MAX_PICTURE_BYTES - c.pixel_bytes)
      c.stop = true;
    return;
  }
  dib::prepare(cut->pixels, mode);
  c.bitmap({cut->dest.x, cut->dest.y, cut->dest.w, cut->dest.h}, std::move(cut->pixels));
}

void blit_packed(Canvas& c, std::span<const uint8_t> packed, const Box& dest, SourceRect source, uint64_t mode) {
  const auto len = dib::info_len(packed);
  if (!len || *len > packed.size()) return;
  blit(c, packed.first(size_t(*len)), packed.subspan(size_t(*len)), dest, source, mode);
}

}  // namespace brivel::metafile
