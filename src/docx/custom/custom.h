#pragma once
// custom: the custom-properties part ("docProps/custom.xml"): the user's
// named document properties with typed values. Values of the simple variant
// types are kept as text with their type's name; any other value (vectors,
// arrays, blobs) is kept as its markup, kind "raw", so it survives a round
// trip.

#include "doc/core/custom_prop.h"
#include "docx/xml/element.h"

#include <string>
#include <vector>

namespace brivel::docx::custom {

/// The most properties read from one part.
inline constexpr size_t MAX_PROPERTIES = 10'000;

/// The properties of the part's root element, in document order. Never fails.
std::vector<doc::CustomProp> read(const El& root);
/// Appends an element's markup (no namespace declarations) to `out`;
/// nothing below 256 levels.
void el_xml(const El& el, std::string& out, size_t depth);

}  // namespace brivel::docx::custom
