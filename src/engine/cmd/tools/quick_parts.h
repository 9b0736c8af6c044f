#pragma once
// Quick Parts (AutoText): named pieces of content saved from the selection
// and inserted again anywhere in the same session. The store is the
// session's (Session::quick_parts): never written into a file, kept when
// another document is opened, not undone with the document, and gone with
// the session. Entries are independent copies, so editing the document
// after saving leaves an entry as it was.

#include "engine/cmd_error.h"
#include "engine/fwd.h"
#include "json/value.h"

namespace brivel::engine::cmd::tools {

/// "insert.quickParts" and "insert.autoText": saves the selection under
/// "save", removes "delete", inserts "insert" over the selection, in that
/// order; returns {"parts": [names in byte order]}. What the store gained
/// or lost before a failing insert stays, though the document is rolled
/// back.
[[nodiscard]] CmdResult<json::Value> quick_parts(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::tools
