#include "engine/cmd/tools/quick_parts.h"

#include "doc/edit/fragment.h"
#include "engine/cmd/paste/paste.h"
#include "engine/p.h"
#include "engine/session.h"

#include <fmt/format.h>
#include <string>
#include <utility>

namespace brivel::engine::cmd::tools {

CmdResult<json::Value> quick_parts(Session& session, const json::Value& params) {
  if (auto name = p::str(params, "save")) {
    const auto [start, end] = session.sel.ordered();
    if (start == end) return std::unexpected(CmdError::bad_params("select the content to save"));
    session.quick_parts.insert_or_assign(std::string(*name), session.doc.copy_range(start, end));
  }
  if (auto name = p::str(params, "delete")) {
    session.quick_parts.erase(std::string(*name));
  }
  if (auto name = p::str(params, "insert")) {
    const auto it = session.quick_parts.find(std::string(*name));
    if (it == session.quick_parts.end())
      return std::unexpected(CmdError::bad_params(fmt::format("no Quick Part `{}`", *name)));
    // Replaces the selection as typing does (a tracked deletion, and the
    // part a tracked insertion, when changes are tracked); the entry itself
    // is never changed by being inserted.
    doc::Fragment copy = it->second;
    if (auto inserted = paste::insert(session, std::move(copy)); !inserted)
      return std::unexpected(std::move(inserted).error());
  }
  json::Value names = json::Value::array();
  for (const auto& [name, part] : session.quick_parts) names.push(json::Value(name));
  return json::Value::object({{"parts", std::move(names)}});
}

}  // namespace brivel::engine::cmd::tools
