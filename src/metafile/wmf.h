#pragma once
// The Windows-metafile reader, with or without the placeable header.
//
// Record parameters are 16-bit words stored in the reverse of their
// logical order (y before x, bottom before top). Objects take table slots
// implicitly, so every object record, even one that draws nothing here
// (fonts, palettes, regions, pattern brushes), occupies a slot to keep
// later indices aligned with the file.

#include "metafile/canvas.h"

#include <cstdint>
#include <expected>
#include <span>

namespace brivel::metafile::wmf {

/// The placeable key, or a standard header (type 1 or 2, header size 9,
/// version 0x0100 or 0x0300).
bool is_wmf(std::span<const uint8_t> data);

/// The played canvas and the frame worked out from the placeable box or
/// the final window; `BadHeader` or `NothingPlayable`.
[[nodiscard]] std::expected<Played, Failure> parse(std::span<const uint8_t> data);

}  // namespace brivel::metafile::wmf
