/*
 * Declares the functions the table in wordart.cpp points to: insert and transform are defined
 * beside that table, the rest in effects.cpp, where style, text_fill and text_outline rewrite
 * their parameters and call text_effects.
 */
#pragma once
// The WordArt module's handlers, one per command row.

#include "engine/command.h"

namespace brivel::engine::cmd::wordart {

[[nodiscard]] CmdResult<json::Value> insert(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> text_effects(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> style(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> text_fill(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> text_outline(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> transform(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::wordart
