#pragma once
// The design module: document themes (heading and body fonts and six accent
// colours applied to the styles), theme fonts and colours on their own,
// style sets, paragraph-spacing presets, the watermark, the page colour,
// page borders and the list of themes.

#include "doc/props/color.h"
#include "engine/command.h"

#include <span>
#include <string_view>

namespace brivel::engine::cmd::design {

/// The module's rows in their fixed order.
std::span<const CommandSpec> specs();

/// Makes `heading` and `body` the document's theme fonts; a style font is
/// replaced only when it is one of the old theme fonts or "Aptos Display"
/// (heading styles and "Aptos Display" take the heading font, the others
/// the body font), so a style given a font of its own keeps it.
void set_fonts(Session& session, std::string_view heading, std::string_view body);

/// Colours the accent styles (text, and their top and bottom paragraph
/// borders) and the first accent slot of the theme colours.
void set_accent(Session& session, doc::Rgb accent);

}  // namespace brivel::engine::cmd::design
