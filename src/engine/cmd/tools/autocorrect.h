#pragma once
// AutoCorrect of the word before the caret, as typing and Enter ask for it.

#include "engine/cmd_error.h"
#include "engine/fwd.h"

namespace brivel::engine::cmd::tools {

/// Whether the word is corrected as Enter ends it or as a space or
/// punctuation character follows it.
enum class AtEnter : bool { No, Yes };

/// Corrects the word before the caret by the session's AutoCorrect
/// preferences; may change that word and move the caret.
// FIXME: changes nothing until the AutoCorrect commands land.
[[nodiscard]] CmdResult<void> autocorrect_word(Session& session, AtEnter at_enter);

}  // namespace brivel::engine::cmd::tools
