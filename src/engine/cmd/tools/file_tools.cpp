#include "engine/cmd/tools/file_tools.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/positions.h"
#include "engine/io/io.h"
#include "engine/p.h"
#include "engine/session.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace brivel::engine::cmd::tools {
namespace {

constexpr std::string_view TEMPLATE_EXTENSION = ".dotx";
constexpr std::string_view OBJECTS_NOTE = "Some embedded objects from the original file are shown as text only.";
constexpr std::string_view SHARE_HINT = "Save or export a copy (PDF, Word document) to share it.";

json::Value version_list(const Session& session) {
  json::Value list = json::Value::array();
  for (size_t k = 0; k < session.versions.size(); ++k) {
    const Version& version = session.versions[k];
    list.push(json::Value::object({{"date", json::Value(version.stamp)},
                                   {"index", json::Value(static_cast<uint64_t>(k))},
                                   {"label", json::Value(version.label)}}));
  }
  return list;
}

// Adds what a reader or writer passed over to the result, when anything.
void add_warnings(json::Value& result, const std::vector<std::string>& warnings) {
  if (warnings.empty()) return;
  json::Value list = json::Value::array();
  for (const std::string& warning : warnings) list.push(json::Value(warning));
  result.set("warnings", std::move(list));
}

// Whether putting `then` in place of the protected document `now` would
// change its protection: a restore may no more lift a protection (or its
// password) than an undo may.
bool lifts_protection(const doc::Settings& now, const doc::Settings& then) {
  if (!now.protection) return false;
  return then.protection != now.protection || then.protect_formatting != now.protect_formatting ||
         then.protect_hash != now.protect_hash;
}

bool has_opaque_object(const doc::Paragraph& para) {
  return std::any_of(para.objects.begin(), para.objects.end(),
                     [](const doc::InlineObject& object) { return object.is<doc::InlineObject::Opaque>(); });
}

}  // namespace

void keep_version(Session& session, std::string_view label) {
  session.versions.push_back(Version{std::string(label), session.now_iso(), session.doc});
  if (session.versions.size() > VERSION_LIMIT) {
    const auto excess = static_cast<std::ptrdiff_t>(session.versions.size() - VERSION_LIMIT);
    session.versions.erase(session.versions.begin(), session.versions.begin() + excess);
  }
}

CmdResult<json::Value> repeat(Session& session, const json::Value&) {
  if (!session.repeat) return std::unexpected(CmdError::failed("nothing to repeat"));
  // A copy: the inner run stores the repeat memory again.
  const CommandCall call = *session.repeat;
  return session.run(call.id, call.params);
}

CmdResult<json::Value> protect(Session& session, const json::Value& params) {
  // Only the mode is passed on: no password can be set, nor a password
  // protection lifted, through this command.
  const std::string mode(p::str(params, "mode").value_or("readOnly"));
  return session.run("review.restrict", json::Value::object({{"mode", json::Value(mode)}}));
}

CmdResult<json::Value> versions(Session& session, const json::Value& params) {
  if (auto label = p::str(params, "save")) keep_version(session, *label);
  // A negative, non-finite or non-number index restores nothing; a float
  // is truncated toward zero.
  if (std::optional<uint64_t> index = p::u64(params, "restore")) {
    if (*index >= session.versions.size()) return std::unexpected(CmdError::bad_params("no such version"));
    if (lifts_protection(session.doc.settings, session.versions[static_cast<size_t>(*index)].doc.settings)) {
      return std::unexpected(
          CmdError::not_available("file.versions: use Stop Protection to lift the document's protection"));
    }
    session.checkpoint("Restore Version");
    // The version stays in the list, so it can be restored again.
    session.doc = session.versions[static_cast<size_t>(*index)].doc;
    session.changes += 1;
    session.dirty = true;
    // A pending tracked move points into the document that was replaced.
    session.pending_move.reset();
    session.clamp_selection();
  }
  return version_list(session);
}

CmdResult<json::Value> recover(Session& session, const json::Value&) { return version_list(session); }

CmdResult<json::Value> new_from_template(Session& session, const json::Value& params) {
  const std::string path(TRY(p::req_str(params, "path")));
  auto opened = io::open_path_with(session.files, path, std::nullopt);
  if (!opened) return std::unexpected(CmdError::failed(std::move(opened).error()));
  // The document being replaced takes its undo history with it: unsaved
  // work is kept as a version first, so that it can be restored.
  if (session.dirty) keep_version(session, "Before New from Template");
  session.set_document(std::move(opened->doc));
  session.path.reset();
  session.dirty = true;
  json::Value result = sel_result(session);
  add_warnings(result, opened->warnings);
  return result;
}

CmdResult<json::Value> save_template(Session& session, const json::Value& params) {
  std::string target(TRY(p::req_str(params, "path")));
  // Exactly ".dotx": "report.DOTX" becomes "report.DOTX.dotx".
  if (!target.ends_with(TEMPLATE_EXTENSION)) target += TEMPLATE_EXTENSION;
  auto saved = io::save_path_with(session.files, target, session.doc, std::nullopt, std::nullopt);
  if (!saved) return std::unexpected(CmdError::failed(std::move(saved).error()));
  json::Value result = json::Value::object({{"path", json::Value(target)}});
  add_warnings(result, saved->warnings);
  return result;
}

CmdResult<json::Value> autosave(Session& session, const json::Value& params) {
  session.autosave = p::boolean(params, "value").value_or(!session.autosave);
  return json::Value::object({{"value", json::Value(session.autosave)}});
}

CmdResult<json::Value> compatibility(Session& session, const json::Value&) {
  json::Value issues = json::Value::array();
  const doc::Document& document = session.doc;
  for (const doc::Path& path : document.para_paths(doc::StoryRef::body())) {
    const doc::Paragraph* para = document.para(doc::StoryRef::body(), path);
    if (para && has_opaque_object(*para)) {
      issues.push(json::Value(std::string(OBJECTS_NOTE)));
      break;
    }
  }
  return json::Value::object({{"issues", std::move(issues)}});
}

CmdResult<json::Value> share(Session& session, const json::Value&) {
  session.request_ui(json::Value::object({{"open", json::Value("saveAs")}}));
  return json::Value::object({{"hint", json::Value(std::string(SHARE_HINT))}});
}

}  // namespace brivel::engine::cmd::tools
