#pragma once
// page_png: one page of a document as a PNG file, from a fresh layout made
// for export (print view, a new cache), with comment balloons beside the
// page when markup is on.

#include "engine/io/io.h"

#include "doc/fwd.h"

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace brivel::engine::io {

/// The scale of a ".png" save: two pixels per point.
inline constexpr float PNG_SAVE_SCALE = 2;

/// The PNG of page `index` (from 0) at `scale` pixels per point, or at the
/// smaller scale that fits the whole page in the pixel limit, with what the
/// user should hear about it (that smaller scale, characters no font
/// covers). Fails when the page does not exist or the image cannot be
/// encoded (never an empty file).
[[nodiscard]] std::expected<SavedBytes, std::string> page_png(const doc::Document& document, size_t index, float scale,
                                                              bool markup);

}  // namespace brivel::engine::io
