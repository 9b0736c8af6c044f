/*
 * Maps WordprocessingML underline values to the smaller set of styles held here, and gives the
 * enum its debug and JSON names.
 */
#include "doc/props/underline.h"

#include "json/codec.h"

#include <utility>

namespace brivel::doc {
namespace {

// Indexed by the enum's value, so the order must follow the declaration: Wave is 9 and picks
// "Wave".
constexpr std::array<std::string_view, 11> DEBUG_NAMES = {
    "None", "Single", "Words", "Double", "Thick", "Dotted", "Dash", "DotDash", "DotDotDash", "Wave", "DoubleWave",
};

// Weight and dash length are lost here: "dashLongHeavy" and "thickDash" both become Dash.
constexpr std::pair<std::string_view, Underline> OOXML[] = {
    {"none", Underline::None},
    {"single", Underline::Single},
    {"words", Underline::Words},
    {"double", Underline::Double},
    {"thick", Underline::Thick},
    {"dotted", Underline::Dotted},
    {"dottedHeavy", Underline::Dotted},
    {"dash", Underline::Dash},
    {"dashedHeavy", Underline::Dash},
    {"dashLong", Underline::Dash},
    {"dashLongHeavy", Underline::Dash},
    {"thickDash", Underline::Dash},
    {"dotDash", Underline::DotDash},
    {"dashDotHeavy", Underline::DotDash},
    {"dotDotDash", Underline::DotDotDash},
    {"dashDotDotHeavy", Underline::DotDotDash},
    {"wave", Underline::Wave},
    {"wavyHeavy", Underline::Wave},
    {"wavyDouble", Underline::DoubleWave},
};

}  // namespace

Underline underline_from_ooxml(std::string_view value) {
  for (const auto& [name, underline] : OOXML) {
    if (name == value) return underline;
  }
  // Reached by the empty text too; an explicit "none" has its own row and gives None.
  return Underline::Single;
}

void append_debug(std::string& out, Underline value) { out += DEBUG_NAMES[static_cast<size_t>(value)]; }

}  // namespace brivel::doc

BRIVEL_JSON_ENUM_IMPL(brivel::doc::Underline, brivel::doc::UNDERLINE_NAMES, "enum Underline")
