#pragma once
// The position steps and shared operations of the caret module's two
// files (moves in caret.cpp, selections in select.cpp). Each step takes a
// position and gives a new one in the same story; none fails.

#include <utility>

#include "doc/core/position.h"
#include "engine/command.h"

namespace brivel::doc {
class Paragraph;
}  // namespace brivel::doc

namespace brivel::engine::cmd::caret {

/// The previous caret stop; at a paragraph's start the end of the previous
/// paragraph; at the story's first paragraph the position itself.
doc::Pos left(const Session& session, const doc::Pos& pos);
/// The next caret stop; at a paragraph's end the start of the next one.
doc::Pos right(const Session& session, const doc::Pos& pos);
/// The start of the word before the position.
doc::Pos word_left(const Session& session, const doc::Pos& pos);
/// The start of the next word.
doc::Pos word_right(const Session& session, const doc::Pos& pos);
/// The paragraph's start, or the previous paragraph's when already there.
doc::Pos para_up(const Session& session, const doc::Pos& pos);
/// The next paragraph's start, or this paragraph's end at the last.
doc::Pos para_down(const Session& session, const doc::Pos& pos);

enum class Unit : uint8_t { Word, Sentence, Paragraph };

/// The unit around the position as (start, end); (pos, pos) without a
/// paragraph. The word is the one a reader sees there (seen_word). A paragraph ends at the next one's start when that one sits
/// in the same block list (the same cell, or both top-level).
std::pair<doc::Pos, doc::Pos> unit_range(const Session& session, const doc::Pos& pos, Unit unit);

/// Whether the paragraph's resolved properties run right to left.
bool para_rtl(const Session& session, const doc::Paragraph& para);

/// "extend" counts only as JSON true.
bool extend_of(const json::Value& params);

/// Moves the focus (with `extend`) or both ends to `pos` and clears the
/// typing properties; goal_x is left alone.
void apply(Session& session, const doc::Pos& pos, bool extend);

// The selection commands (select.cpp).
[[nodiscard]] CmdResult<json::Value> select_all(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> select_range(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> select_word(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> select_sentence(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> select_paragraph(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> drag_unit(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> select_line(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> select_text(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> select_collapse(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::caret
