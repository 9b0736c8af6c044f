#pragma once
// The enhanced-metafile reader: the header's frame and resolution, then
// every record in file order played onto a fresh canvas.
//
// Records never start before byte 88, whatever the header's size says. A
// record shorter than 8 bytes, of a size that is not a multiple of 4 or
// running past the end ends playback there; a record too short for its
// fields is skipped; text, clipping, palettes and EMF+ comments are not
// played, and the records among them that draw are counted by name.

#include "metafile/canvas.h"

#include <cstdint>
#include <expected>
#include <span>

namespace brivel::metafile::emf {

/// At least 44 bytes, record type 1 first and the " EMF" signature at 40.
bool is_emf(std::span<const uint8_t> data);

/// The played canvas and frame; `BadHeader` or `NothingPlayable` when the
/// header is wrong or no record could be played.
[[nodiscard]] std::expected<Played, Failure> parse(std::span<const uint8_t> data);

}  // namespace brivel::metafile::emf
