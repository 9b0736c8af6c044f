#pragma once
// Three small readers of LaTeX values, shared by the LaTeX reader's
// commands and environments: a TeX length in points, the point size of a
// size command, and an xcolor colour with an optional colour model. None
// keeps state; an input that can't be read gives no result.

#include "doc/props/color.h"

#include <optional>
#include <string_view>

namespace brivel::formats::latex {

/// The width the relative lengths (\linewidth, \textwidth, \columnwidth,
/// \hsize) stand for, in points: an article's text width.
inline constexpr float LINE_WIDTH_PT = 345;

/// A TeX length in points: a number of digits, "." and "-" (none means 1)
/// and a unit (pt, bp, in, cm, mm, em, ex, pc or a relative length).
/// Nothing for an unknown or missing unit, a number that can't be read, or
/// a result that is not above 0 and below 10000.
std::optional<float> length_pt(std::string_view text);

/// The point size of a size command name ("small", "Large", …); 0 for
/// "normalsize", which callers read as the document's normal size. Nothing
/// for any other name (names are compared exactly).
std::optional<float> size_of(std::string_view name);

/// An xcolor colour: with the model "HTML" six hexadecimal digits, "gray"
/// one value 0-1, "RGB" three values 0-255, "rgb" three values 0-1;
/// without a model (or with another one) a colour name, of which only the
/// part before the first "!" counts. Models and names are compared exactly.
std::optional<doc::Rgb> parse_color(std::optional<std::string_view> color_model, std::string_view text);

}  // namespace brivel::formats::latex
