#pragma once
// The formatting vocabulary of a Word 97-2003 file turned into the model's:
// character and paragraph modifiers into CharProps and ParaProps, stored
// style names into style ids, and the raw style slots into a StyleSheet.

#include "docbin/sprm.h"
#include "doc/fwd.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::docbin::stsh {
struct RawStyle;
}

namespace brivel::docbin::fmt {

/// Applies one character modifier to `props`; `base` holds the values in
/// force before the list being applied (toggles invert it), `fonts` names
/// the font numbers. Unknown modifiers and short operands change nothing.
void apply_char(doc::CharProps& props, const Sprm& sprm, const doc::CharProps& base,
                std::span<const std::string> fonts);
/// Applies one paragraph modifier to `props`.
void apply_para(doc::ParaProps& props, const Sprm& sprm);

/// The model's style id for a stored style name ("heading 1" → "Heading 1").
std::string style_id(std::string_view name);
/// 1 to 9 for a heading style name ("heading 3", "Heading +2"), else 0.
uint8_t heading_level(std::string_view name);

/// The document's style sheet from its style slots and font names; every
/// style carries the properties of its whole base chain.
doc::StyleSheet stylesheet(std::span<const stsh::RawStyle> raw, std::span<const std::string> fonts);

}  // namespace brivel::docbin::fmt
