#pragma once
// The WordArt module: inserting WordArt, the text effects of any text
// (fill, outline, shadow, glow, reflection and the named styles) and the
// warp of a WordArt shape.
//
// How it works
// ------------
// WordArt is a floating text-box shape whose story holds the text; its
// look is the text effects of the story's runs and the warp in the shape's
// extra record, and the existing drawing code paints both. Insertion sizes
// the box from the text measured in the document's default font, bold, at
// 36 pt. The effects commands read every parameter before touching the
// document and then change the whole story of a selected WordArt or of the
// text box holding the caret, or else the selection through the Font
// group's road; the style, fill and outline commands are thin wrappers
// that pass one parameter on to the effects command.

#include "engine/command.h"

#include <span>
#include <string_view>

namespace brivel::engine::cmd::wordart {

/// The module's rows in their fixed order.
std::span<const CommandSpec> specs();

/// The width in points of `text` set in `font` (resolved bold) at `size`
/// points: the summed advances of the shaped glyphs.
double text_width(std::string_view text, std::string_view font, float size);

}  // namespace brivel::engine::cmd::wordart
