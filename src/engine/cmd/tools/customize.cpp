/*
 * Carries out two JSON commands, one editing the session's ribbon layout and the other its key
 * map. Each looks for its operations in the parameters in a fixed order, whatever order the caller
 * wrote them in, and applies them directly to the session. A failing operation ends the call at
 * once, and the changes made before it stay. `acted` records whether the call asked for anything;
 * if not, the UI is asked to open the matching customizing view. A successful call returns the
 * resulting state along with the answers of its operations.
 */
#include "engine/cmd/tools/customize.h"

#include "base/try.h"
#include "engine/command.h"
#include "engine/keymap.h"
#include "engine/p.h"
#include "engine/ribbon.h"
#include "engine/session.h"

#include <fmt/format.h>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace brivel::engine::cmd::tools {
namespace {

constexpr std::string_view RESET_VALUES = R"(`reset` is true, "ribbon" or "qat")";

// Returns std::unexpected itself and not a CmdResult, so one helper serves functions with
// different result types.
std::unexpected<CmdError> bad(std::string message) { return std::unexpected(CmdError::bad_params(std::move(message))); }

// A string member of an operation's object; any other value counts as not
// given.
std::optional<std::string_view> member_str(const json::Value& object, std::string_view key) {
  // The returned view points into the JSON value's own string, so the parameters must outlive it.
  const json::Value* value = object.get(key);
  const std::string* text = value ? value->as_string() : nullptr;
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

// A string member of an operation's object; any other value counts as not
// given.
std::optional<std::string_view> member_str(const p::Nested& op, std::string_view key) {
  return member_str(*op.value, key);
}

// A step count: a JSON integer within the signed 64-bit range, never a
// float, even a whole one.
[[nodiscard]] CmdResult<int64_t> required_by(const p::Nested& op) {
  const json::Value* value = op.value->get("by");
  if (auto by = value ? value->as_i64() : std::nullopt) return *by;
  return bad(fmt::format("`{}` (integer, e.g. -1 or 1) is required", op.key("by")));
}

// A layout operation's failure as the command's error.
template <typename T>
[[nodiscard]] CmdResult<T> layout_result(RibbonLayout::Result<T> result) {
  if (!result) return bad(std::move(result).error());
  // A void result has no value to move out, so the other branch must not be compiled for it.
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

json::Value ribbon_json(const RibbonLayout& layout) {
  json::Value tabs = json::Value::array();
  for (const TabEntry& tab : layout.effective_tabs()) tabs.push(tab.to_json());
  json::Value qat = json::Value::array();
  for (std::string& id : layout.effective_qat()) qat.push(json::Value(std::move(id)));
  return json::Value::object({{"tabs", std::move(tabs)}, {"qat", std::move(qat)}});
}

// Only true, "ribbon" and "qat" are accepted. False is not read as "no reset": it falls through
// both string tests, as `which` is then null, and fails.
[[nodiscard]] CmdResult<void> reset_ribbon(RibbonLayout& layout, const json::Value& value) {
  if (value.as_bool() == true) {
    layout = RibbonLayout{};
  } else if (const std::string* which = value.as_string(); which && *which == "ribbon") {
    layout.reset_ribbon();
  } else if (which && *which == "qat") {
    layout.reset_qat();
  } else {
    return bad(std::string(RESET_VALUES));
  }
  return {};
}

}  // namespace

CmdResult<json::Value> customize_ribbon(Session& session, const json::Value& params) {
  RibbonLayout& layout = session.ribbon;
  const Registry& registry = *session.registry;
  // The keys the operations add; "tabs" and "qat" come last.
  json::Value added = json::Value::object();
  bool acted = false;

  if (const json::Value* value = p::get(params, "layout")) {
    // A given layout replaces the current one before the other operations, so one call can load a
    // layout and edit it. With "reset": true beside it, the next step discards what was loaded.
    layout = RibbonLayout::from_value(*value);
    layout.retain_known(registry);
    acted = true;
  }
  if (const json::Value* value = p::get(params, "reset")) {
    TRY(reset_ribbon(layout, *value));
    acted = true;
  }
  if (auto tab = p::str(params, "hide")) {
    TRY(layout_result(layout.set_hidden(*tab, true)));
    acted = true;
  }
  if (auto tab = p::str(params, "show")) {
    // Comes after "hide", so a tab named in both ends up shown.
    TRY(layout_result(layout.set_hidden(*tab, false)));
    acted = true;
  }
  // "newTab" acts whatever its value: {"newTab": true} adds "New Tab".
  if (const json::Value* value = p::get(params, "newTab")) {
    // Stands in for any value that is not an object. Being a named constant, it lets `op` refer to
    // it without a copy and outlives the views that member_str takes from `op`.
    const json::Value empty = json::Value::object();
    const json::Value& op = value->is_object() ? *value : empty;
    std::string name = TRY(layout_result(layout.new_tab(member_str(op, "name"), member_str(op, "after"))));
    added.set("tab", json::Value(std::move(name)));
    acted = true;
  }
  if (const auto op = p::object(params, "newGroup")) {
    const std::string_view tab = TRY(p::req_str(*op, "tab"));
    std::string name = TRY(layout_result(layout.new_group(tab, member_str(*op, "name"))));
    added.set("group", json::Value(std::move(name)));
    acted = true;
  }
  if (const auto op = p::object(params, "add")) {
    // The required members are read before the layout is touched, so a missing one stops this
    // operation before it changes anything.
    const std::string_view tab = TRY(p::req_str(*op, "tab"));
    const std::string_view group = TRY(p::req_str(*op, "group"));
    const std::string_view command = TRY(p::req_str(*op, "command"));
    const bool done = TRY(layout_result(layout.add(registry, tab, group, command, member_str(*op, "after"))));
    added.set("added", json::Value(done));
    acted = true;
  }
  if (const auto op = p::object(params, "remove")) {
    const std::string_view tab = TRY(p::req_str(*op, "tab"));
    const std::optional<std::string_view> group = member_str(*op, "group");
    // A command without a group is passed over: the tab itself goes.
    const std::optional<std::string_view> command = group ? member_str(*op, "command") : std::nullopt;
    TRY(layout_result(layout.remove(tab, group, command)));
    acted = true;
  }
  if (const auto op = p::object(params, "rename")) {
    const std::string_view tab = TRY(p::req_str(*op, "tab"));
    const std::string_view to = TRY(p::req_str(*op, "to"));
    std::string name = TRY(layout_result(layout.rename(tab, member_str(*op, "group"), to)));
    added.set("name", json::Value(std::move(name)));
    acted = true;
  }
  if (const auto op = p::object(params, "move")) {
    const std::string_view tab = TRY(p::req_str(*op, "tab"));
    const int64_t by = TRY(required_by(*op));
    const std::optional<std::string_view> group = member_str(*op, "group");
    // As in "remove", a command counts only together with its group; given a tab, a command and a
    // step but no group, the tab itself moves.
    const std::optional<std::string_view> command = group ? member_str(*op, "command") : std::nullopt;
    TRY(layout_result(layout.move_by(tab, group, command, by)));
    acted = true;
  }
  if (auto command = p::str(params, "qatAdd")) {
    const bool done = TRY(layout_result(layout.qat_add(registry, *command, std::nullopt)));
    // Overwrites the answer of "add" when both were given.
    added.set("added", json::Value(done));
    acted = true;
  }
  if (auto command = p::str(params, "qatRemove")) {
    // The outcome is only reported under "removed" and does not stop the call, unlike the
    // operations wrapped in TRY.
    added.set("removed", json::Value(layout.qat_remove(*command)));
    acted = true;
  }
  if (const auto op = p::object(params, "qatMove")) {
    const std::string_view command = TRY(p::req_str(*op, "command"));
    const int64_t by = TRY(required_by(*op));
    TRY(layout_result(layout.qat_move(command, by)));
    acted = true;
  }

  if (!acted) session.request_ui(json::Value::object({{"open", json::Value("customizeRibbon")}}));
  json::Value out = ribbon_json(layout);
  // The answers use "tab", "group", "added", "name" and "removed", none of which overwrites "tabs"
  // or "qat"; a new answer key must differ from those two as well.
  for (auto&& [key, value] : *added.as_object()) out.set(key, std::move(value));
  return out;
}

CmdResult<json::Value> customize_keyboard(Session& session, const json::Value& params) {
  KeyMap& map = session.keymap;
  const Registry& registry = *session.registry;
  json::Value out = json::Value::object();
  bool acted = false;

  // Only true resets; false counts as not given here, whereas customize_ribbon rejects it.
  if (p::boolean(params, "reset") == true) {
    map = KeyMap{};
    acted = true;
  }
  if (const auto op = p::object(params, "assign")) {
    const std::string_view command = TRY(p::req_str(*op, "command"));
    const std::string_view key = TRY(p::req_str(*op, "key"));
    // The result has two layers: the outer one carries an error, the inner one is empty when
    // assign reports nothing replaced, which becomes null in the answer.
    auto replaced = map.assign(registry, command, key);
    if (!replaced) return bad(std::move(replaced).error());
    out.set("replaced", *replaced ? json::Value(std::move(**replaced)) : json::Value());
    acted = true;
  }
  if (const auto op = p::object(params, "remove")) {
    const std::string_view command = TRY(p::req_str(*op, "command"));
    const std::string_view key = TRY(p::req_str(*op, "key"));
    auto removed = map.remove(registry, command, key);
    if (!removed) return bad(std::move(removed).error());
    out.set("removed", json::Value(*removed));
    acted = true;
  }
  if (auto command = p::str(params, "command")) {
    // This lookup and the one by key run after the edits and so describe the changed map. An
    // unknown command is an error, so an empty "keys" means a known command without keys.
    if (!registry.get(*command)) return bad(fmt::format("unknown command `{}`", *command));
    json::Value keys = json::Value::array();
    for (std::string& key : map.keys_for(registry, *command)) keys.push(json::Value(std::move(key)));
    out.set("keys", std::move(keys));
    acted = true;
  }
  if (auto text = p::str(params, "key")) {
    std::optional<std::string> key = keymap::normalize(*text);
    if (!key) return bad(keymap::not_a_key(*text));
    // Must run before the key is moved into the answer below. The answer gives the normalised
    // spelling, and "assignedTo" is null when the key runs no command.
    const CommandSpec* runs = map.resolve(registry, *key);
    out.set("assignedTo", runs ? json::Value(std::string(runs->id)) : json::Value());
    out.set("key", json::Value(std::move(*key)));
    acted = true;
  }

  if (!acted) session.request_ui(json::Value::object({{"open", json::Value("customizeKeyboard")}}));
  out.set("custom", map.to_json());
  return out;
}

}  // namespace brivel::engine::cmd::tools
