#pragma once
// The column (block) selection, and the dispatcher through which
// Session::run calls every handler.
//
// A column block holds one text segment (a row) for every laid-out line
// that a rectangle on the page covers. It is valid only while the
// selection's anchor and focus equal the block's: any command that moves
// the selection away ends it at the next command. With a valid block, the
// dispatcher decides by the command id whether the handler runs once per
// row, whether the block is copied or deleted instead, whether its rows are
// deleted before the handler runs once, or whether the block is dropped
// first; while column mode is on, caret commands extend the block.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "engine/command.h"
#include "engine/page_layout.h"
#include "json/value.h"

namespace brivel::engine::cmd::column {

/// A block has at most this many rows.
inline constexpr size_t MAX_ROWS = 100'000;

/// The active column block.
struct ColumnBlock {
  /// The corner where the block was started.
  doc::Pos anchor;
  /// The corner that moves.
  doc::Pos focus;
  /// One (start, end) per covered line, in document order, both ends in
  /// one paragraph.
  std::vector<Segment> rows;
  /// The block's horizontal edges on the anchor's and the focus's side
  /// (points, page coordinates).
  float anchor_x = 0;
  float focus_x = 0;

  friend bool operator==(const ColumnBlock&, const ColumnBlock&) = default;
};

/// The module's one command, "select.column".
std::span<const CommandSpec> specs();

/// Calls `handler` for the command `id` as the column block asks: once
/// without a block; with a block, per row, or after deleting or instead of
/// copying the rows, or after dropping the block; caret commands in column
/// mode extend the block. Returns the handler's result (or the block's).
/// An exception inside the handler unwinds out of here unchanged.
[[nodiscard]] CmdResult<json::Value> dispatch(Session& session, std::string_view id, bool mutates, Handler handler,
                                              const json::Value& params);

/// Selects anchor..focus and stores the block over it, its rows from the
/// layout between the two x values (a non-finite x counts as 0); the
/// typing properties are cleared.
void make(Session& session, const doc::Pos& anchor, const doc::Pos& focus, float anchor_x, float focus_x);

/// {"anchor", "focus", "rows": [text, ...], "columnMode"}: the selection,
/// the text of each row of the valid block (none without one) and the mode.
json::Value result(const Session& session);

/// The rows' texts joined by "\n" and their paragraphs as the session's
/// clipboard; returns {"text": the joined text}.
json::Value copy(Session& session, std::span<const Segment> rows);

/// Deletes the rows, the last first (tracked when changes are tracked),
/// and leaves a caret at the first row's start with no block and column
/// mode off. Rows deleted before a failure stay deleted.
[[nodiscard]] CmdResult<void> remove(Session& session, std::span<const Segment> rows);

/// The text of a row within one paragraph; "" when its ends lie apart.
std::string row_text(const Session& session, const doc::Pos& start, const doc::Pos& end);

}  // namespace brivel::engine::cmd::column
