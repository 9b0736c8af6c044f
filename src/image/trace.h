#pragma once
// The opaque area of a picture, traced from its alpha channel, as the
// outline that text wraps around tightly.

#include "doc/object/wrap.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace brivel::image {

/// Tracing decodes at most this many pixels each way and bytes of RGBA.
inline constexpr uint32_t TRACE_MAX_SIDE = 8192;
inline constexpr uint64_t TRACE_MAX_BYTES = 512ull << 20;
/// Cells along the longer side of the traced window.
inline constexpr uint32_t TRACE_CELLS = 48;

/// The convex outline of the opaque part of the picture inside the crop
/// window (left, top, right, bottom fractions), in the unit square of that
/// window. Nothing for an unknown format, a JPEG (never decoded), a
/// decoding failure, a picture without alpha, an empty window or no opaque
/// cells.
std::optional<std::vector<doc::wrap::UnitPoint>> trace_outline(std::span<const uint8_t> bytes,
                                                               const std::array<float, 4>& crop);

}  // namespace brivel::image
