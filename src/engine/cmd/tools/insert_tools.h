#pragma once
// Insert commands of the tools: a document property as a field, a
// signature line, another file's content, and a table filled from
// comma-separated text.

#include "engine/cmd_error.h"
#include "engine/fwd.h"
#include "json/value.h"

namespace brivel::engine::cmd::tools {

/// "insert.docProperty": a field showing one core property ("name", any
/// letter case; default "Title") in place of the selection; the caret
/// after it. "unknown property" (bad parameters) for any other name.
[[nodiscard]] CmdResult<json::Value> doc_property(Session& session, const json::Value& params);
/// "insert.signatureLine": "X" and a rule to sign on, then the "signer"
/// and the "title" when given, each a "NoSpacing" paragraph, in place of
/// the selection; the caret after them.
[[nodiscard]] CmdResult<json::Value> signature_line(Session& session, const json::Value& params);
/// "insert.object": the body of the document at "path" (required), through
/// "insert.textFromFile".
[[nodiscard]] CmdResult<json::Value> insert_object(Session& session, const json::Value& params);
/// "insert.spreadsheet": a "GridTable1Light" table through "insert.table",
/// as many rows as "csv" has and as many columns as its longest row (at
/// most 63), each cell holding its text.
[[nodiscard]] CmdResult<json::Value> insert_spreadsheet(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::tools
