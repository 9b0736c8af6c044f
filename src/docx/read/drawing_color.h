#pragma once
// DrawingML colours resolved to RGB: the six colour elements with their
// tint, shade and luminance modifiers, fills reduced to one colour, the
// theme's colour slots and the colour words of VML shapes.
//
// The model keeps no theme references, so every colour is resolved while
// reading against the theme colour list the caller hands in (slot order
// dk1, lt1, dk2, lt2, accent1..6, hlink, folHlink). Nothing here fails:
// what cannot be read gives no colour.

#include "doc/props/color.h"
#include "docx/xml/element.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace brivel::docx::read::drawing_color {

using doc::Rgb;

/// Whether `name` is one of a:srgbClr, a:prstClr, a:sysClr, a:hslClr,
/// a:scrgbClr, a:schemeClr.
bool is_color(std::string_view name);
/// The colour of a colour element, or of the first colour element among
/// the children of any other element (fill, style reference, gradient stop).
/// A scheme colour outside the theme list gives nothing.
std::optional<Rgb> color(const El& el, std::span<const Rgb> theme);
/// The one colour that stands for a fill element: a gradient's first stop,
/// a pattern's foreground; nothing for no fill or a picture fill.
std::optional<Rgb> paint(const El& el, std::span<const Rgb> theme);
/// The colour of the first a:solidFill, a:gradFill or a:pattFill child.
std::optional<Rgb> fill_colour(const El& el, std::span<const Rgb> theme);
/// The theme slot of a scheme colour name (exact, case-sensitive).
std::optional<size_t> scheme_slot(std::string_view name);
/// The theme list's colour for a slot, else the default palette's.
std::optional<Rgb> slot(std::span<const Rgb> theme, size_t index);
/// A DrawingML preset colour name (exact, case-sensitive).
std::optional<Rgb> preset_color(std::string_view name);
/// Hue (fraction of a turn), saturation and lightness, each 0..1, to RGB.
Rgb from_hsl(double h, double s, double l);
/// RGB to hue (fraction of a turn), saturation and lightness.
std::array<double, 3> to_hsl(Rgb rgb);
/// A tint of factor v: lightness 1 − v + l × v.
Rgb tint_lum(Rgb rgb, double v);
/// A shade of factor v: lightness l × v.
Rgb shade_lum(Rgb rgb, double v);
/// tint_lum and shade_lum as Word works out a theme colour's tint or shade
/// in text, cell and border colours (w:themeTint, w:themeShade): each
/// hue in whole degrees, the lightness in 240ths and each channel cut down
/// to its whole part rather than rounded, so the colour is the one Word shows and writes beside the
/// theme's name.
Rgb word_tint(Rgb rgb, double v);
Rgb word_shade(Rgb rgb, double v);
/// A VML colour text: "#rgb", "#rrggbb" or a preset name, a trailing word
/// (such as an index in brackets) ignored.
std::optional<Rgb> vml_color(std::string_view text);

}  // namespace brivel::docx::read::drawing_color
