#pragma once
// The document inspector: what hidden or personal content a document holds
// (comments, tracked changes, personal properties, hidden text, headers
// and footers), and removing the kinds asked for. Comments, tracked
// changes and headers are removed by their own commands, run through
// Session::run; hidden text and the properties are removed here.

#include "engine/cmd_error.h"
#include "engine/fwd.h"
#include "json/value.h"

namespace brivel::engine::cmd::tools {

/// "file.inspect": {"found": the report before any removal, "removed": the
/// removal names as given}.
[[nodiscard]] CmdResult<json::Value> inspect_doc(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::tools
