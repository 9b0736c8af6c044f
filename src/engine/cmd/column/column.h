#pragma once
// The column (block) selection and the dispatcher through which every
// handler is called.

#include "engine/command.h"
#include "engine/selection.h"

#include <string_view>
#include <utility>
#include <vector>

namespace brivel::engine::cmd::column {

/// An active column selection: the selection it was made from and its
/// segments, one (start, end) per line.
struct ColumnBlock {
  Selection from;
  std::vector<std::pair<doc::Pos, doc::Pos>> segments;

  friend bool operator==(const ColumnBlock&, const ColumnBlock&) = default;
};

/// Calls the handler and gives its result. A failure inside the handler
/// unwinds out of here unchanged.
// FIXME: while a column selection is active the handler is to run once per
// line; until the column commands land it runs once.
[[nodiscard]] CmdResult<json::Value> dispatch(Session& session, std::string_view id, bool mutates, Handler handler,
                                const json::Value& params);

}  // namespace brivel::engine::cmd::column
