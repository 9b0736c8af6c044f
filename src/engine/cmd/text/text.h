#pragma once
// The text module: typing, Enter and the breaks, the special characters,
// Backspace, Delete and the word deletions, Tab and Shift+Tab (cells, list
// levels, indents) and the toggle between a character and its code.
//
// Typing a space or punctuation runs the AutoFormat pass (lists, dashes,
// AutoCorrect) and a typed straight quote may become a typographic one;
// Enter may turn a typed row of one repeated character into a border line,
// or a row like +---+--+ into a table. Every automatic change pushes an
// undo step of its own labelled "AutoFormat" holding the state just before
// it, so one Undo takes back the change and leaves what was typed.

#include "doc/core/position.h"
#include "doc/props/border.h"
#include "engine/command.h"

#include <optional>
#include <span>
#include <string_view>

namespace brivel::doc {
class Paragraph;
}

namespace brivel::engine::cmd::text {

/// The module's 20 rows in their fixed order.
std::span<const CommandSpec> specs();

/// "text.insert": {"text": string, "raw"?: bool}.
[[nodiscard]] CmdResult<json::Value> insert(Session& session, const json::Value& params);
/// Enter.
[[nodiscard]] CmdResult<json::Value> new_paragraph(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> backspace(Session& session, const json::Value& params);
/// Delete (the key).
[[nodiscard]] CmdResult<json::Value> delete_forward(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> delete_word_back(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> delete_word_fwd(Session& session, const json::Value& params);
/// Tab: the next cell (adding a row after the last), a deeper list level,
/// an indent of several paragraphs, or a tab character.
[[nodiscard]] CmdResult<json::Value> tab(Session& session, const json::Value& params);
/// Shift+Tab: the previous cell, a higher list level, or an outdent.
[[nodiscard]] CmdResult<json::Value> back_tab(Session& session, const json::Value& params);
/// Alt+X: a hexadecimal code before the caret (or selected) becomes its
/// character, a character its code.
[[nodiscard]] CmdResult<json::Value> toggle_unicode(Session& session, const json::Value& params);

/// The character whose code the text is: 1 to 6 ASCII hexadecimal digits
/// giving a scalar value that is neither a control character nor U+FFFC.
std::optional<char32_t> hex_char(std::string_view text);

/// Turns the paragraph at the caret into a list item when its whole text is
/// a list marker and the space just typed; false when no marker applied.
[[nodiscard]] CmdResult<bool> list_autoformat(Session& session);
/// Applies at most one dash rule to the text before the caret.
[[nodiscard]] CmdResult<void> dash_autoformat(Session& session);
/// Empties the paragraph at `pos` and draws `border` below the paragraph
/// before it (or below this one, moving the caret to a new paragraph).
[[nodiscard]] CmdResult<void> apply_border_line(Session& session, const doc::Pos& pos, const doc::Border& border);

// What the handlers share (text.cpp, autoformat.cpp, tab.cpp).
namespace detail {
/// The quote to type for a typed text: a typographic quote for a single
/// straight one when smart quotes are on, else the text itself.
std::string_view smart_quote(const Session& session, std::string_view typed);
/// The pass after a typed space or punctuation character `typed`.
[[nodiscard]] CmdResult<void> autoformat_pass(Session& session, char typed);
/// Enter at `pos` (collapsed): a border line or a table when the paragraph
/// asks for one (true); false when Enter goes on as usual.
[[nodiscard]] CmdResult<bool> enter_autoformat(Session& session, const doc::Pos& pos);
/// A paragraph's own numbering places it in a list (list id not 0).
bool is_list_item(const doc::Paragraph& para);
}  // namespace detail

}  // namespace brivel::engine::cmd::text
