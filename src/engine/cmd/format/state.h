#pragma once
// The character formatting at the selection and the paragraph style at the
// caret, as a Font group would show them.

#include "engine/fwd.h"
#include "json/value.h"

namespace brivel::engine::cmd::format {

/// {"bold", "border", "caps", "color", "font", "fontEastAsia", "hidden",
/// "highlight", "italic", "lang", "noProof", "size", "smallCaps",
/// "spacing", "strike", "style", "styleName", "subscript", "superscript",
/// "underline"}: a flag is true when every run of the text concerned has
/// it; a value is null when the runs differ.
json::Value state(const Session& session);

}  // namespace brivel::engine::cmd::format
