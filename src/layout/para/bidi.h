#pragma once
// Bidirectional order of a paragraph's lines. The embedding levels of the
// paragraph are resolved once, in logical order (`bidi_levels`); each line
// is reordered for display when it is recorded (`reorder_line`), which
// places its clusters visually and rewrites its x positions. The caret and
// selection queries read the result.

#include "layout/fwd.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace brivel::layout::para {

/// Whether a paragraph runs right-to-left.
enum class ParaDirection : uint8_t { LeftToRight, RightToLeft };

/// The embedding level of every byte of `text` (odd: right-to-left),
/// resolved with the paragraph level the direction gives. Empty for a
/// left-to-right paragraph without right-to-left letters: nothing there
/// ever needs reordering. Whitespace at line ends is left to
/// `reorder_line`.
std::vector<uint8_t> bidi_levels(std::string_view text, ParaDirection direction);

/// The positions of `levels` in visual order, left to right: from the
/// highest level down to the lowest odd one, every maximal run at or above
/// that level is reversed.
std::vector<uint64_t> visual_order(std::span<const uint8_t> levels);

/// Places the clusters of a recorded line visually: fills the line's `vis`
/// (left empty for a left-to-right paragraph whose line is all level 0) and
/// rewrites `xs`, the line's x positions, to the visual left edges and the
/// logical end. White
/// space at the line's end and before tabs and line breaks takes the
/// paragraph level. In a right-to-left paragraph the line is mirrored about
/// `width` (the available width, at least 12).
void reorder_line(Line& line, std::vector<float>& xs, const ParaLayout& layout, uint8_t para_level, float width);

}  // namespace brivel::layout::para
