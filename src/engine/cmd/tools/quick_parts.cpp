#include "engine/cmd/tools/quick_parts.h"

#include "doc/block/block.h"
#include "doc/edit/fragment.h"
#include "doc/object/inline_object.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/paste/paste.h"
#include "engine/cmd/seen.h"
#include "engine/p.h"
#include "engine/session.h"

#include <fmt/format.h>
#include <set>
#include <string>
#include <utility>

namespace brivel::engine::cmd::tools {
namespace {

// Tables and groups nest at most this deep in what is looked through.
constexpr uint32_t MAX_DEPTH = 64;

using Names = std::set<std::string, std::less<>>;

void pictures_in(const doc::InlineObject& object, Names& names, uint32_t depth) {
  if (const auto* image = object.as<doc::InlineObject::Image>()) {
    names.insert(image->media);
  } else if (const auto* group = object.as<doc::InlineObject::Group>(); group && depth < MAX_DEPTH) {
    for (const doc::GroupChild& child : group->children) pictures_in(*child.obj, names, depth + 1);
  }
}

void pictures_in(const doc::Block& block, Names& names, uint32_t depth) {
  if (depth > MAX_DEPTH) return;
  if (const doc::Paragraph* para = block.para()) {
    for (const doc::InlineObject& object : para->objects) pictures_in(object, names, 0);
  } else if (const doc::Table* table = block.table()) {
    for (const doc::Row& row : table->rows)
      for (const doc::Cell& cell : row.cells)
        for (const Arc<doc::Block>& inner : cell.blocks) pictures_in(*inner, names, depth + 1);
  }
}

// What the content needs of the document it is saved from to go into
// another one: the pictures it shows, the list definitions and the styles.
doc::Document source_of(const doc::Document& document, const doc::Fragment& fragment) {
  Names names;
  for (const doc::Block& block : fragment.blocks) pictures_in(block, names, 0);
  for (const auto& [id, part] : fragment.parts)
    for (const Arc<doc::Block>& block : part.blocks) pictures_in(*block, names, 0);
  doc::Document source;
  source.body.clear();
  source.styles = document.styles;
  source.numbering = document.numbering;
  for (const std::string& name : names) {
    if (auto it = document.media.find(name); it != document.media.end()) source.media.emplace(name, it->second);
  }
  return source;
}

// The content as it goes into the session's document: as saved in the
// document it came from; else with its pictures, lists and missing styles
// added to this one, as a paste from another document brings them.
doc::Fragment fitting(Session& session, const QuickPart& part) {
  if (part.generation == session.generation) return part.fragment;
  doc::Document pasted = part.source;
  pasted.body.clear();
  for (const doc::Block& block : part.fragment.blocks) pasted.body.push_back(Arc<doc::Block>(block));
  for (const auto& [id, box] : part.fragment.parts) pasted.parts.emplace(id, box);
  return paste::adopt(session, std::move(pasted));
}

}  // namespace

CmdResult<json::Value> quick_parts(Session& session, const json::Value& params) {
  if (auto name = p::str(params, "save")) {
    const auto [start, end] = session.sel.ordered();
    if (start == end) return std::unexpected(CmdError::bad_params("select the content to save"));
    QuickPart part;
    // What a reader sees of the range: a Quick Part saved from tracked
    // text never brings back what was deleted there.
    part.fragment = seen_copy(session.doc, start, end);
    part.source = source_of(session.doc, part.fragment);
    part.generation = session.generation;
    session.quick_parts.insert_or_assign(std::string(*name), std::move(part));
  }
  if (auto name = p::str(params, "delete")) session.quick_parts.erase(std::string(*name));
  std::vector<std::string> left_out;
  if (auto name = p::str(params, "insert")) {
    const auto it = session.quick_parts.find(std::string(*name));
    if (it == session.quick_parts.end())
      return std::unexpected(CmdError::bad_params(fmt::format("no Quick Part `{}`", *name)));
    // Replaces the selection as typing does (a tracked deletion, and the
    // part a tracked insertion, when changes are tracked); the entry itself
    // is never changed by being inserted.
    auto inserted = paste::insert(session, fitting(session, it->second));
    if (!inserted) return std::unexpected(std::move(inserted).error());
    left_out = std::move(*inserted);
  }
  json::Value names = json::Value::array();
  for (const auto& [name, part] : session.quick_parts) names.push(json::Value(name));
  json::Value result = json::Value::object({{"parts", std::move(names)}});
  if (!left_out.empty()) {
    json::Value warnings = json::Value::array();
    for (std::string& line : left_out) warnings.push(json::Value(std::move(line)));
    result.set("warnings", std::move(warnings));
  }
  return result;
}

}  // namespace brivel::engine::cmd::tools
