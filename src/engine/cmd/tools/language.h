#pragma once
// Marking text with a proofing language or as not to be proofed, the
// document's default language, and the session's preference for detecting
// the language automatically.

#include "engine/cmd_error.h"
#include "engine/fwd.h"
#include "json/value.h"

#include <string>
#include <string_view>

namespace brivel::engine::cmd::tools {

/// "review.language": "lang" (a language tag, normalised), "noProof",
/// "detect" (the session's preference, set at once and kept whatever
/// follows) and "default" (the document's default language too; needs
/// "lang"). With no key at all the text is marked "en-US"; with "detect"
/// alone only the preference changes and the reply is {"detect": value}.
/// Otherwise the selection (a caret in a word: the word; elsewhere: the
/// typing properties) is formatted and the selection returned.
[[nodiscard]] CmdResult<json::Value> language(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::tools
