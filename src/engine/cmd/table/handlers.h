#pragma once
// The table module's handlers and the caret helpers its files share.

#include "doc/core/position.h"
#include "engine/command.h"

namespace brivel::engine::cmd::table {

/// The caret's table path, row and cell; the not-available error when the
/// caret is not in a table.
struct Caret {
  doc::StoryRef story;
  doc::Path table;
  uint32_t row = 0;
  uint32_t cell = 0;
};
[[nodiscard]] CmdResult<Caret> caret(const Session& session);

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

}  // namespace brivel::engine::cmd::table
