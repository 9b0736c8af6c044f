/*
 * Declares the commands that act on the table at the caret, together with the address type and
 * lookups they share. Each handler takes the session and its JSON parameters and returns a JSON
 * value or a command error. An editing handler such as borders resolves the caret to a Caret,
 * fetches the table for change by that address, edits it, runs touch_cells and answers with the
 * selection.
 */
#pragma once
// The table module's handlers and the caret helpers its files share.

#include "doc/core/position.h"
#include "doc/fwd.h"
#include "engine/command.h"

#include <string_view>

namespace brivel::engine::cmd::table {

/// The caret's table path, row and cell; the not-available error when the
/// caret is not in a table.
struct Caret {
  doc::StoryRef story;
  // An address, not a pointer: a handler looks the table up again with it, for reading or for
  // change, and can fail cleanly when nothing is found.
  doc::Path table;
  uint32_t row = 0;
  // An index among the row's own cells. Column widths are reached through grid_col, and code that
  // indexes with row or cell checks both against the table first.
  uint32_t cell = 0;
};
// Handlers wrap this in TRY, so a caret outside a table ends the command before anything is
// edited.
[[nodiscard]] CmdResult<Caret> caret(const Session& session);
/// The caret's table, to change.
[[nodiscard]] CmdResult<doc::Table*> table_of(Session& session, const Caret& at);
/// The table at the path, to change.
[[nodiscard]] CmdResult<doc::Table*> table_mut_of(Session& session, doc::StoryRef story, const doc::Path& path);

/// The longest width or height a table command sets, points (22 inches).
inline constexpr float MAX_LENGTH = 1584;

[[nodiscard]] CmdResult<json::Value> insert_row_above(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> insert_row_below(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> insert_col_left(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> insert_col_right(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> del_row(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> del_col(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> del_table(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> del_cells(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> merge(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> split(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> split_table(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> sort_table(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> formula(Session& session, const json::Value& params);

// Cell and table settings (settings.cpp).
[[nodiscard]] CmdResult<json::Value> set_style(Session& session, const json::Value& params);
// Sets only the flags given as booleans and leaves the rest as they are.
[[nodiscard]] CmdResult<json::Value> look(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> shading(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> cell_align(Session& session, const json::Value& params);
// Without a `value` it turns the text one step on from the direction of the caret's cell.
[[nodiscard]] CmdResult<json::Value> text_direction(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> distribute_columns(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> distribute_rows(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> column_width(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> row_height(Session& session, const json::Value& params);
// Without a boolean `value` this flips the caret row's flag, as rtl does for the table.
[[nodiscard]] CmdResult<json::Value> repeat_header(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> alt_text(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> rtl(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> select_table(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> select_row(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> select_cell(Session& session, const json::Value& params);

// Properties, borders and AutoFit (properties.cpp).
[[nodiscard]] CmdResult<json::Value> properties(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> borders(Session& session, const json::Value& params);
// `fixed` only sets a flag; the other modes give every column a new width.
[[nodiscard]] CmdResult<json::Value> autofit(Session& session, const json::Value& params);

// Conversions and quick tables (convert.cpp).
[[nodiscard]] CmdResult<json::Value> to_text(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> from_text(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> quick_table(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::table
