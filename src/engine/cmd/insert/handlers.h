#pragma once
// The Insert module's handlers, one file per group of commands.

#include "doc/props/char_props.h"
#include "engine/command.h"

namespace brivel::engine::cmd::insert {

/// The typing properties for content a command puts in itself (a linked
/// text, a field): without the revision marks of the text beside the
/// caret, so that what goes in after deleted text is not deleted too.
doc::CharProps content_props(const Session& session);

// insert.cpp: breaks, drop caps, lines, text from a file.
[[nodiscard]] CmdResult<json::Value> page_break(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> blank_page(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> drop_cap(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> horizontal_line(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> text_from_file(Session& session, const json::Value& params);

// table.cpp
[[nodiscard]] CmdResult<json::Value> table(Session& session, const json::Value& params);

// links.cpp
[[nodiscard]] CmdResult<json::Value> link(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> remove_link(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> bookmark(Session& session, const json::Value& params);

// fields.cpp
[[nodiscard]] CmdResult<json::Value> date_time(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> field(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> date_field(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> time_field(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> page_field(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> symbol(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::insert
