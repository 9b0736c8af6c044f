#pragma once
// TextVert: the direction of the text in a text box.

#include "json/fwd.h"
#include <array>
#include <cstdint>
#include <string_view>

namespace brivel::doc {

enum class TextVert : uint8_t {
  Horz,
  /// Turned a quarter turn clockwise.
  Vert,
  /// Turned three quarters of a turn clockwise.
  Vert270,
  /// Upright letters stacked one below the other (DrawingML "wordArtVert").
  Stacked,
};

/// JSON names, in declaration order.
constexpr std::array<std::string_view, 4> TEXT_VERT_NAMES = {"horz", "vert", "vert270", "stacked"};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::TextVert)
