/*
 * Translates highlight colours to and from their names. An enumerator's number is its index in
 * each name table, so a new or moved colour must change all of them alike.
 */
#include "doc/props/highlight.h"

#include "json/codec.h"

namespace brivel::doc {
namespace {

constexpr std::array<std::string_view, 17> DEBUG_NAMES = {
    "None",  "Yellow", "BrightGreen", "Turquoise",  "Pink",   "Blue",   "Red",   "DarkBlue", "Teal",
    "Green", "Violet", "DarkRed",     "DarkYellow", "Gray50", "Gray25", "Black", "White",
};

// The WordprocessingML value of each colour, in declaration order.
constexpr std::array<std::string_view, 17> OOXML_NAMES = {
    "none",      "yellow",      "green",   "cyan",       "magenta",  "blue",      "red",   "darkBlue", "darkCyan",
    "darkGreen", "darkMagenta", "darkRed", "darkYellow", "darkGray", "lightGray", "black", "white",
};

}  // namespace

// The matching index becomes the enumerator: "green" is at 2, BrightGreen, and "darkGreen" at 9,
// Green. A caller cannot tell unknown text from "none".
Highlight highlight_from_ooxml(std::string_view value) {
  for (size_t i = 0; i < OOXML_NAMES.size(); ++i) {
    if (OOXML_NAMES[i] == value) return static_cast<Highlight>(i);
  }
  return Highlight::None;
}

void append_debug(std::string& out, Highlight value) { out += DEBUG_NAMES[static_cast<size_t>(value)]; }

}  // namespace brivel::doc

BRIVEL_JSON_ENUM_IMPL(brivel::doc::Highlight, brivel::doc::HIGHLIGHT_NAMES, "enum Highlight")
