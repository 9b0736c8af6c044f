// Selecting objects by Selection Pane index or position, the multiple
// object selection, and the pane's list.

#include "base/try.h"
#include "doc/document/document.h"
#include "doc/graphics/graphic.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/objects/handlers.h"
#include "engine/cmd/objects/objects.h"
#include "engine/cmd/positions.h"
#include "engine/p.h"
#include "engine/session.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

namespace brivel::engine::cmd::objects {
namespace {

// Items of "objects" past this many are ignored.
constexpr size_t MAX_ITEMS = 1000;

// Shape kind names as the pane shows them: the JSON name, capitalised.
std::string shape_name(doc::ShapeKind kind) {
  // The enumerator's value is the index into the name table, so the two must keep the same order.
  std::string name(doc::SHAPE_KIND_NAMES[static_cast<size_t>(kind)]);
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

// `n` counts objects of every kind together: an undescribed picture followed by a rectangle gives
// "Picture 1" and "Rectangle 2". The last return takes whatever the tests before it did not, so
// pass objects of these four kinds. The kind is a view of a string literal and stays valid after
// the call.
std::pair<std::string_view, std::string> kind_and_name(const doc::InlineObject& object, size_t n) {
  const auto& v = object.value;
  if (const auto* k = std::get_if<doc::InlineObject::Image>(&v)) {
    // A described picture is known by its description.
    if (!k->alt.empty()) return {"picture", k->alt};
    return {"picture", fmt::format("Picture {}", n)};
  }
  if (const auto* k = std::get_if<doc::InlineObject::Graphic>(&v))
    return {"graphic", fmt::format("{} {}", doc::display_name(k->graphic->kind), n)};
  if (const auto* k = std::get_if<doc::InlineObject::Shape>(&v))
    return {"shape", fmt::format("{} {}", shape_name(k->kind), n)};
  return {"group", fmt::format("Group {}", n)};
}

// An object counts as selected when the selection spans its anchor, from `pos` to ANCHOR_LEN after
// it.
void select_anchor(Session& session, const doc::Pos& pos) {
  doc::Pos focus = pos;
  focus.off += ANCHOR_LEN;
  session.sel = Selection{pos, focus};
}

// Objects may be picked in the body and in headers and footers (their
// table cells too), never in notes, comments or text boxes.
bool pickable(const doc::Document& document, const doc::Pos& pos) {
  // The story is checked before the paragraph: outside the body, an id without a part, or with a
  // part of another kind, ends the test here.
  if (!pos.story.is_body()) {
    auto it = document.parts.find(pos.story.id);
    if (it == document.parts.end()) return false;
    if (it->second.kind != doc::PartKind::Header && it->second.kind != doc::PartKind::Footer) return false;
  }
  const doc::Paragraph* para = document.para(pos.story, pos.path);
  if (!para) return false;
  auto hit = para->object_at(pos.off);
  return hit && is_object(*hit->first);
}

// A whole number is an index as the pane lists it; anything else is read as a position. A negative
// number has no unsigned value and gives nothing. Whether an object lies at a parsed position is
// left to `pickable`.
std::optional<doc::Pos> resolve(const Session& session, const json::Value& item) {
  if (item.is_integer()) {
    auto index = item.as_u64();
    if (!index) return std::nullopt;
    return object_at_index(session.doc, *index);
  }
  return parse_pos(item);
}

}  // namespace

// The index counts from 0 while the number in a name counts from 1, so the entry with index 0 may
// be called "Picture 1". Send the index back to select the object, not the number in its name.
[[nodiscard]] CmdResult<json::Value> selection_pane(Session& session, const json::Value&) {
  json::Value out = json::Value::array();
  auto all = all_objects(session.doc);
  for (size_t i = 0; i < all.size(); ++i) {
    const auto& [pos, object] = all[i];
    auto [kind, name] = kind_and_name(object, i + 1);
    auto [w, h] = obj_size(object);
    out.push(json::Value::object({{"index", json::Value(static_cast<uint64_t>(i))},
                                  {"kind", json::Value(std::string(kind))},
                                  {"name", json::Value(std::move(name))},
                                  {"pos", pos_json(pos)},
                                  {"size", json::Value::array({json::Value(static_cast<double>(w)),
                                                               json::Value(static_cast<double>(h))})}}));
  }
  return out;
}

// The index follows the same count as the pane's list; without one the first object is selected.
[[nodiscard]] CmdResult<json::Value> select_objects(Session& session, const json::Value& params) {
  const uint64_t index = p::u64(params, "index").value_or(0);
  auto pos = object_at_index(session.doc, index);
  if (!pos) return std::unexpected(CmdError::failed("no such object"));
  select_anchor(session, *pos);
  return sel_result(session);
}

// Takes `objects` first, then `pos`, then `index`, and applies them one by one. Items handled
// before a faulty one keep their effect on the selection when the error is returned. With nothing
// selected, objects [0, 1, 1] select 0, add 1 and take 1 out again.
[[nodiscard]] CmdResult<json::Value> add_object(Session& session, const json::Value& params) {
  // Each item with the parameter path it was given under, for messages.
  std::vector<std::pair<const json::Value*, std::string>> items;
  if (const json::Value* objects = p::get(params, "objects"); objects && objects->is_array()) {
    const auto& list = *objects->as_array();
    for (size_t i = 0; i < list.size() && i < MAX_ITEMS; ++i) items.emplace_back(&list[i], fmt::format("objects[{}]", i));
  }
  if (const json::Value* pos = p::get(params, "pos")) items.emplace_back(pos, "pos");
  if (const json::Value* index = p::get(params, "index")) items.emplace_back(index, "index");
  if (items.empty()) return std::unexpected(CmdError::bad_params("`pos`, `index` or `objects` required"));

  for (const auto& [item, key] : items) {
    auto pos = resolve(session, *item);
    // For anything but a number `pos_fault` can say what is wrong with the position; a number that
    // finds no object gets the plain message below.
    if (!pos && !item->is_number()) {
      return std::unexpected(
          CmdError::bad_params(fmt::format("no picture or shape there: {}", pos_fault(key, *item))));
    }
    if (!pos || !pickable(session.doc, *pos)) return std::unexpected(CmdError::bad_params("no picture or shape there"));
    // Asked again for every item, because the first one may itself have become the main selection.
    auto current = object_selection(session);
    if (!current) {
      // Without a main object, extras left from an earlier selection have nothing to belong to, so
      // they are dropped before the new one starts.
      session.selected_objects.clear();
      select_anchor(session, *pos);
      continue;
    }
    // The main object is held by the selection and not by the list, so naming it again changes
    // nothing and does not take it out.
    if (current->first == *pos) continue;
    auto& added = session.selected_objects;
    // Adding an object a second time takes it out again.
    if (auto it = std::find(added.begin(), added.end(), *pos); it != added.end())
      added.erase(it);
    else
      added.push_back(*pos);
  }
  json::Value list = json::Value::array();
  // The reply is read from the state after all items, so objects toggled out are missing from it.
  for (const doc::Pos& pos : picked_objects(session)) list.push(pos_json(pos));
  return json::Value::object({{"selected", std::move(list)}});
}

}  // namespace brivel::engine::cmd::objects
