#pragma once
// The 13 compiled-in font files, in the order the font database loads them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace brivel::fonts {

inline constexpr size_t COMPILED_IN_COUNT = 13;

/// The compiled-in blocks as (address, length) pairs, in load order: Source
/// Sans 3 Regular, Semibold, Bold, Italic; Source Serif 4 Regular, Italic,
/// Semibold, Bold, Bold Italic; Inter Regular, Medium, SemiBold; JetBrains
/// Mono Regular.
const std::array<std::span<const uint8_t>, COMPILED_IN_COUNT>& compiled_in_blocks();

}  // namespace brivel::fonts
