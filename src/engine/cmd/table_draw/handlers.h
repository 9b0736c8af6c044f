#pragma once
// The pen module's handlers and the steps its files share.

#include "engine/cmd/table_draw/table_draw.h"

#include <span>

namespace brivel::engine::cmd::table_draw {

/// "page": a number not below 0, cut to its whole part; else BadParams.
[[nodiscard]] CmdResult<uint64_t> page_param(const json::Value& params);

[[nodiscard]] CmdResult<json::Value> draw(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> eraser(Session& session, const json::Value& params);

// Line edits (lines.cpp).
[[nodiscard]] CmdResult<json::Value> split_rows(Session& session, const layout::page::PageList& pages,
                                                uint64_t page, const HorizontalStroke& line);
[[nodiscard]] CmdResult<json::Value> split_columns(Session& session, const layout::page::PageList& pages,
                                                   uint64_t page, const VerticalStroke& line);

/// The grid column where cell `cell` of the row starts.
uint64_t start_col(const doc::Row& row, size_t cell);
/// The first cell of the row whose covered grid columns reach past col.
std::optional<size_t> covering(const doc::Row& row, uint64_t col);
/// A failure with the handler's own message.
CmdError fail(std::string_view text);

}  // namespace brivel::engine::cmd::table_draw
