// The index commands: marking entries, inserting or changing the index,
// and updating it.

#include "engine/cmd/index/index.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/citations/citations.h"
#include "engine/cmd/field_code.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>

namespace brivel::engine::cmd::index {
namespace {

// Runs the index commands by turning their parameters into an INDEX instruction and storing it in
// the field, from which the index is then built. insert_index changes the existing field or has a
// new one made, then calls rebuild; update_index leaves the work to the shared update of generated
// content. The tab leader has no place in the instruction, so it goes to rebuild as a separate
// code.
constexpr uint64_t MAX_COLUMNS = 4;

[[nodiscard]] CmdResult<json::Value> update_index(Session& session, const json::Value&) {
  if (auto updated = citations::update_generated(session); !updated) return std::unexpected(std::move(updated).error());
  return sel_result(session);
}

// The help text of each row states the accepted parameters, so it has to follow changes in
// index_instr and leader_param.
const std::array<CommandSpec, 3> SPECS = {{
    {"references.markEntry", "Mark Entry", "References › Index", "Alt+Shift+X",
     R"~({"entry"?: string (the selection), "subentry"?: string, "crossReference"?: "See …", "bookmark"?: page-range bookmark, "bold"?: bool, "italic"?: bool, "all"?: bool (Mark All: every paragraph's first match of "text" or the selection)})~",
     always, mark_entry, true, RECORDED},
    {"references.index", "Insert Index", "References › Index", "",
     R"~({"type"?: "indented|runIn", "columns"?: 1-4, "rightAlign"?: bool, "tabLeader"?: "dot|hyphen|underscore|none", "headings"?: bool (letter headings)} (replaces an existing index's settings))~",
     always, insert_index, true, refused("inserting an index")},
    {"references.updateIndex", "Update Index", "References › Index", "", "{}", always, update_index, true, refused("updating an index")},
}};

// The tab-leader code "tabLeader" asks for; KEEP_LEADER when absent.
uint8_t leader_param(const json::Value& params) {
  const std::optional<std::string_view> name = p::str(params, "tabLeader");
  // An absent name keeps the leader the index already has, which differs from asking for "none".
  if (!name) return KEEP_LEADER;
  if (*name == "none") return 0;
  if (*name == "hyphen") return 2;
  if (*name == "underscore") return 3;
  if (*name == "middleDot") return 4;
  // "dot" and unknown names both end here.
  return 1;
}

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

// Letter headings are on unless "headings" is false. {"columns": 3, "rightAlign": true} gives
// INDEX \h "A" \c "3" \e followed by a quoted tab character.
std::string index_instr(const json::Value& params) {
  std::string out = "INDEX";
  if (p::boolean(params, "headings") != false) out += " \\h \"A\"";
  if (!params.is_object()) return out;
  uint64_t columns = p::u64(params, "columns").value_or(1);
  // A request for 0 columns becomes 1 and one for 9 becomes 4. A single column is not written out,
  // since it is what the instruction means without \c.
  columns = std::clamp<uint64_t>(columns, 1, MAX_COLUMNS);
  if (columns != 1) out += fmt::format(" \\c \"{}\"", columns);
  // The argument is a real tab character; rebuild sets a right-aligned stop on the lines where it
  // finds one.
  if (p::boolean(params, "rightAlign") == true) out += " \\e \"\t\"";
  if (p::str(params, "type") == "runIn") out += " \\r";
  return out;
}

// An existing index stays where it is and only its instruction is replaced, so settings absent
// from the parameters return to their defaults. The tab leader is the exception and is kept.
CmdResult<json::Value> insert_index(Session& session, const json::Value& params) {
  const std::string instr = index_instr(params);
  doc::Document& d = session.doc;
  if (const auto found = index_field(d.body)) {
    auto para = d.para_mut(doc::StoryRef::body(), doc::Path::top(static_cast<uint32_t>(found->first)));
    if (!para) return std::unexpected(CmdError::from(para.error()));
    for (doc::InlineObject& object : (*para)->objects) {
      auto* field = object.as<doc::obj::Field>();
      if (field && FieldCode::parse(field->instr).name == "INDEX") field->instr = instr;
    }
    (*para)->rev = doc::para::next_rev();
  } else if (auto made = citations::generated_list(session, instr, "Index"); !made) {
    return std::unexpected(std::move(made).error());
  }
  // Searched for again because a newly made index has no known position yet; the same call then
  // serves both cases.
  if (const auto found = index_field(d.body)) {
    if (auto built = rebuild(session, found->first, leader_param(params)); !built) {
      return std::unexpected(std::move(built).error());
    }
  }
  // Rebuilding removes and inserts paragraphs, so the old selection may point past what is left.
  session.clamp_selection();
  return sel_result(session);
}

}  // namespace brivel::engine::cmd::index
