#pragma once
// Highlight: the marker colour behind the text, from a fixed palette.

#include "json/fwd.h"
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace brivel::doc {

/// Highlight colours; `None` is a set value that removes an inherited one.
/// The names describe the colours: `Green` is the dark green, while the
/// WordprocessingML "green" is `BrightGreen`.
enum class Highlight : uint8_t {
  None,
  Yellow,
  BrightGreen,
  Turquoise,
  Pink,
  Blue,
  Red,
  DarkBlue,
  Teal,
  Green,
  Violet,
  DarkRed,
  DarkYellow,
  Gray50,
  Gray25,
  Black,
  White,
};

/// JSON names, in declaration order.
constexpr std::array<std::string_view, 17> HIGHLIGHT_NAMES = {
    "none",  "yellow", "brightGreen", "turquoise",  "pink",   "blue",   "red",   "darkBlue", "teal",
    "green", "violet", "darkRed",     "darkYellow", "gray50", "gray25", "black", "white",
};

/// Maps a WordprocessingML highlight value (exact, case included); "none"
/// and any unknown text give None.
Highlight highlight_from_ooxml(std::string_view value);

void append_debug(std::string& out, Highlight value);

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::Highlight)
