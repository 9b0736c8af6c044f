#pragma once
// TextDirection: the direction in which the text of a table cell or of a
// section runs.

#include "json/fwd.h"
#include <array>
#include <cstdint>
#include <string_view>

namespace brivel::doc {

enum class TextDirection : uint8_t {
  Horizontal,
  /// Turned a quarter turn clockwise, running from top to bottom.
  Down,
  /// Turned a quarter turn anticlockwise, running from bottom to top.
  Up,
};

/// JSON names, in declaration order.
constexpr std::array<std::string_view, 3> TEXT_DIRECTION_NAMES = {"horizontal", "down", "up"};

/// Maps a WordprocessingML text direction value (exact, case included, no
/// trimming); every value without a turn of its own, the empty text
/// included, is Horizontal.
TextDirection text_direction_from_ooxml(std::string_view value);

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::TextDirection)
