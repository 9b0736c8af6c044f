#pragma once
// Underline: the style of the line under the text.

#include "json/fwd.h"
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace brivel::doc {

/// Underline styles; `None` is a set value that removes an inherited one.
enum class Underline : uint8_t {
  None,
  Single,
  Words,
  Double,
  Thick,
  Dotted,
  Dash,
  DotDash,
  DotDotDash,
  Wave,
  DoubleWave,
};

/// JSON names, in declaration order.
constexpr std::array<std::string_view, 11> UNDERLINE_NAMES = {
    "none", "single", "words", "double", "thick", "dotted", "dash", "dotDash", "dotDotDash", "wave", "doubleWave",
};

/// Maps a WordprocessingML underline value (exact, case included); heavy and
/// long forms fold into the basic pattern, and any unknown text is Single.
Underline underline_from_ooxml(std::string_view value);

void append_debug(std::string& out, Underline value);

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::Underline)
