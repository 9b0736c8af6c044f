#pragma once
// Moving between the headers and footers of the document's sections, and
// selecting the text formatted like the text at the selection.

#include "engine/cmd_error.h"
#include "engine/fwd.h"
#include "json/value.h"

namespace brivel::engine::cmd::tools {

/// Puts a caret at the start of the header or footer story `step` places
/// after (or, negative, before) the one holding the caret, in the order of
/// the sections and, in each, header default, first, even, then footer
/// default, first, even (each story once, where it first appears); wraps
/// around at both ends. A story that is no header or footer of a section
/// counts as the first entry. Fails with "edit a header or footer first"
/// (not available) while the caret is in the body.
[[nodiscard]] CmdResult<json::Value> hf_nav(Session& session, int step);
[[nodiscard]] CmdResult<json::Value> hf_next(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> hf_previous(Session& session, const json::Value& params);

/// Selects from the first to the last run of the selection start's story
/// whose own character properties equal those at the selection's start
/// (the run holding the character there, or the paragraph mark at the
/// paragraph's end); {"runs": matches}. With no match the selection stays.
[[nodiscard]] CmdResult<json::Value> select_similar(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::tools
