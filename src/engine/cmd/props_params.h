#pragma once
// Character and paragraph properties given as command parameters, where a
// colour may also be written as "RRGGBB", the form every colour parameter of
// the other commands takes.

#include "engine/cmd_error.h"
#include "doc/fwd.h"
#include "json/value.h"

#include <string_view>

namespace brivel::engine::cmd {

/// Reads a `CharProps` from a parameter value. Before the record is read,
/// "color" given as "RRGGBB" (or "auto"/"automatic", any case) and
/// "underlineColor", "shading" and the "color" of "border" given as
/// "RRGGBB" are put into the record's own form. Any failure of the record
/// reader is BadParams with its message, after the path of the member at
/// fault under `key` (the parameter the value was given as).
[[nodiscard]] CmdResult<doc::CharProps> char_props_param(const json::Value& given, std::string_view key);

/// Reads a `ParaProps` the same way; "shading" and the "color" of each side
/// of "borders" may be "RRGGBB".
[[nodiscard]] CmdResult<doc::ParaProps> para_props_param(const json::Value& given, std::string_view key);

}  // namespace brivel::engine::cmd
