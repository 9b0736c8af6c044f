#pragma once
// The small commands on the session and its document as a whole: repeating
// the last change, protecting through the restriction command, the
// session's versions of the document, starting from a template and saving
// one, the AutoSave switch, the compatibility notes and the share hint.
//
// Versions are whole-document copies kept in the session (at most
// VERSION_LIMIT, the oldest dropped first). A copy shares its blocks with
// the live document, so keeping one costs little until the document
// changes. They are never written to a file and outlive a replaced
// document, which is why starting from a template keeps a document with
// unsaved changes there first.

#include "engine/cmd_error.h"
#include "engine/fwd.h"
#include "json/value.h"

#include <cstddef>
#include <string_view>

namespace brivel::engine::cmd::tools {

/// The session keeps at most this many versions.
inline constexpr size_t VERSION_LIMIT = 50;

/// Appends a copy of the document, labelled and stamped now, to the
/// session's versions, dropping the oldest beyond VERSION_LIMIT.
void keep_version(Session& session, std::string_view label);

/// "edit.repeat": runs the remembered change again through Session::run;
/// "nothing to repeat" when there is none.
[[nodiscard]] CmdResult<json::Value> repeat(Session& session, const json::Value& params);
/// "file.protect": "review.restrict" with {"mode": mode} and nothing else.
[[nodiscard]] CmdResult<json::Value> protect(Session& session, const json::Value& params);
/// "file.versions": "save" a version, then "restore" one; lists them.
[[nodiscard]] CmdResult<json::Value> versions(Session& session, const json::Value& params);
/// "file.recover": lists the versions.
[[nodiscard]] CmdResult<json::Value> recover(Session& session, const json::Value& params);
/// "file.newFromTemplate": the file's document, untitled and unsaved.
[[nodiscard]] CmdResult<json::Value> new_from_template(Session& session, const json::Value& params);
/// "file.saveTemplate": a copy of the document as a Word template.
[[nodiscard]] CmdResult<json::Value> save_template(Session& session, const json::Value& params);
/// "file.autosave": sets or inverts the AutoSave switch.
[[nodiscard]] CmdResult<json::Value> autosave(Session& session, const json::Value& params);
/// "file.compatibility": what other programs may not show as Brivel does.
[[nodiscard]] CmdResult<json::Value> compatibility(Session& session, const json::Value& params);
/// "file.share": asks a front end for Save As and answers a hint.
[[nodiscard]] CmdResult<json::Value> share(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::tools
