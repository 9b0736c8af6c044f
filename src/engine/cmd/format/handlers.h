/*
 * Declares the command handlers that the table in format.cpp names in its rows but does not
 * define. They share one signature, so each fits a row's handler slot as it stands: the session to
 * act on and the command's JSON parameters in, a JSON value or an error out.
 */
#pragma once
// The format module's handlers that live outside its table's file.

#include "engine/command.h"

namespace brivel::engine::cmd::format {

[[nodiscard]] CmdResult<json::Value> font(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> size(Session& session, const json::Value& params);
// The four grow and shrink handlers take params only to match that signature; their rows declare
// an empty parameter object.
[[nodiscard]] CmdResult<json::Value> grow_font(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> shrink_font(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> grow_font1(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> shrink_font1(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> color(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> highlight(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> shading(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> spacing(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> scale(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> position(Session& session, const json::Value& params);
// The rows of change_case and enclose carry refused(...) where the other handlers here carry
// RECORDED.
[[nodiscard]] CmdResult<json::Value> change_case(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> enclose(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::format
