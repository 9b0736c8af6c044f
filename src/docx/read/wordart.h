#pragma once
// WordArt text effects of a run: the Word 2010 extension elements
// (w14:glow, w14:shadow, w14:reflection, w14:textOutline, w14:textFill)
// inside run properties, read into the run's `TextEffects`.
//
// Unlike DrawingML colours, a w14 scheme colour that the theme lacks takes
// the default palette's colour, and "w14:alpha" carries a transparency.

#include "doc/graphics/text_effects.h"
#include "doc/graphics/text_fill.h"
#include "docx/xml/element.h"

#include <optional>
#include <span>
#include <utility>

namespace brivel::docx::read::wordart {

/// Reads one child of run properties into `fx`, replacing the part it names;
/// whether the element was one of the five effect elements.
bool read(const El& el, std::span<const doc::Rgb> theme, doc::TextEffects& fx);
/// The fill of a fill element, or of the first fill element among its
/// children; nothing when there is none or it gives no colour.
std::optional<doc::TextFill> fill(const El& el, std::span<const doc::Rgb> theme);
/// The colour (and transparency, percent) of the first w14:srgbClr or
/// w14:schemeClr child, with its modifiers.
std::optional<std::pair<doc::Rgb, float>> color(const El& el, std::span<const doc::Rgb> theme);

}  // namespace brivel::docx::read::wordart
