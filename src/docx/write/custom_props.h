#pragma once
// custom::write: the custom-properties part ("docProps/custom.xml") from
// the document's custom properties.

#include "doc/core/custom_prop.h"

#include <string>
#include <vector>

namespace brivel::docx::custom {

/// The part's complete text. Properties with an empty name are left out; a
/// "raw" value that is not well-formed markup leaves its property out (its
/// property id is used up all the same). Never fails.
std::string write(const std::vector<doc::CustomProp>& props);

}  // namespace brivel::docx::custom
