#pragma once
// AutoCorrect of the word before the caret, as typing and Enter ask for it.
//
// When a word is finished (a space or one of , . ; : ! ? typed after it,
// or Enter), it is corrected in place: first replaced from the entry list,
// or its "..." or emoticon ending turned into a symbol; then one of: an
// ordinal suffix raised, an Internet address made a link, or its first
// letter capitalised (a sentence's start, a table cell's first word, a day
// name). The settings are the session's AutoCorrectOptions.
//
// With change tracking on, replaced text is deleted as tracked (the user's
// own fresh insertion, the usual case while typing, simply goes) and the
// new text is a tracked insertion.

#include "engine/cmd_error.h"
#include "engine/fwd.h"

#include <span>
#include <string>
#include <string_view>

namespace brivel::engine::cmd::tools {

/// Whether the word is corrected as Enter ends it or as a space or
/// punctuation character follows it.
enum class AtEnter : bool { No, Yes };

/// Corrects the word before the caret by the session's AutoCorrect
/// preferences; may change that word and move the caret, which stays
/// right after the typed character (or at the paragraph break). Fails only
/// with a model error while editing.
[[nodiscard]] CmdResult<void> autocorrect_word(Session& session, AtEnter at_enter);

/// Whether a word after `before` (the paragraph's text up to the word)
/// starts a sentence, given the effective abbreviations.
bool starts_sentence(std::string_view before, std::span<const std::string> exceptions);
/// Whether `piece` (the word's first white-space-separated piece), with
/// `following` after it, is a word a sentence's start capitalises.
bool should_capitalize(std::string_view piece, char32_t following);
/// 1 to 9 ASCII digits followed by the two lower-case letters of their
/// ordinal ("21st", "12th").
bool ordinal_suffix(std::string_view word);

}  // namespace brivel::engine::cmd::tools
