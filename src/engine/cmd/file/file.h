#pragma once
// The file module: creating, opening, saving, encrypting and exporting the
// session's document, describing it and its properties, the user name, and
// the read-only queries for programs that drive the engine.

#include "engine/command.h"

#include <span>

namespace brivel::engine::cmd::file {

/// The module's twenty commands in their fixed order.
std::span<const CommandSpec> specs();

// Handlers shared by the module's files.
[[nodiscard]] CmdResult<json::Value> info(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> properties(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> set_author(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> layout_summary(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> inspect(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> document_text(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> paragraph(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> selection(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> set_text(Session& session, const json::Value& params);

/// The message of every command that needs laid-out pages while page
/// layout is not part of this build.
inline constexpr std::string_view NO_LAYOUT = "page layout is not available in this build";

}  // namespace brivel::engine::cmd::file
