/*
 * Keeps named lists of command calls in session.macros and replays them through Session::run. One
 * command toggles a recording held in session.recording and, on the second call, moves its calls
 * into the map. The other stores, deletes, lists or runs entries of the same map, so recorded and
 * defined macros are handled alike.
 */
#include "engine/cmd/tools/macros.h"

#include "engine/cmd/params.h"
#include "engine/p.h"
#include "engine/session.h"

#include <algorithm>
#include <fmt/format.h>
#include <utility>
#include <vector>

namespace brivel::engine::cmd::tools {
namespace {

constexpr std::string_view MACROS = "tools.macros";

// Lenient: an item without a string "command" is dropped, and a missing or non-array "steps" gives
// an empty list, not an error. So [{"command": "a"}, 5, {"params": {}}] yields one step, "a" with
// empty params.
std::vector<CommandCall> steps_of(const json::Value& definition) {
  std::vector<CommandCall> steps;
  const json::Value* list = definition.is_object() ? definition.get("steps") : nullptr;
  const json::Array* items = list ? list->as_array() : nullptr;
  if (!items) return steps;
  for (const json::Value& item : *items) {
    const json::Value* command = item.is_object() ? item.get("command") : nullptr;
    if (!command || !command->is_string()) continue;
    const json::Value* params = item.get("params");
    // A defined step keeps no password, just as a recorded one doesn't.
    steps.push_back(CommandCall{command->string_value(),
                                params ? without_secrets(*params) : json::Value::object()});
  }
  return steps;
}

json::Value listing(const Session& session) {
  json::Value out = json::Value::object();
  for (const auto& [name, steps] : session.macros) {
    json::Value list = json::Value::array();
    for (const CommandCall& step : steps) {
      list.push(json::Value::object({{"command", json::Value(step.id)}, {"params", without_secrets(step.params)}}));
    }
    out.set(name, std::move(list));
  }
  return out;
}

}  // namespace

[[nodiscard]] CmdResult<json::Value> record_macro(Session& session, const json::Value& params) {
  if (!session.recording) {
    std::string name(p::str(params, "name").value_or("Macro1"));
    session.recording = Recording{name, {}};
    return json::Value::object({{"name", json::Value(std::move(name))}, {"recording", json::Value(true)}});
  }
  // Moved out before reset(), which destroys the stored Recording. A "name" given on this stopping
  // call is not read; the one from the start is used.
  Recording done = std::move(*session.recording);
  session.recording.reset();
  // Counted first, because the next line moves the calls away. That assignment replaces a macro of
  // the same name.
  const uint64_t count = done.calls.size();
  session.macros[done.name] = std::move(done.calls);
  return json::Value::object({{"recording", json::Value(false)},
                              {"saved", json::Value(std::move(done.name))},
                              {"steps", json::Value(count)}});
}

[[nodiscard]] CmdResult<json::Value> macros(Session& session, const json::Value& params) {
  // Define, delete and run apply in this order within one call: defining and running "A" together
  // works, but adding "delete": "A" makes the run fail with "no macro".
  if (const json::Value* definition = p::get(params, "define")) {
    const json::Value* name = definition->is_object() ? definition->get("name") : nullptr;
    const std::string key = name && name->is_string() ? name->string_value() : std::string("Macro");
    session.macros[key] = steps_of(*definition);
  }
  if (auto name = p::str(params, "delete")) {
    session.macros.erase(std::string(*name));
  }
  const std::optional<std::string_view> run = p::str(params, "run");
  if (!run) return listing(session);

  const std::string name(*run);
  const auto found = session.macros.find(name);
  if (found == session.macros.end()) {
    return std::unexpected(CmdError::bad_params(fmt::format("no macro `{}`", *run)));
  }
  // The run works on its own copy: a step that redefines or deletes macros
  // does not change it.
  const std::vector<CommandCall> steps = found->second;
  // Steps past MAX_MACRO_STEPS are not run, and skipped ones below still use up the limit.
  const size_t limit = std::min(steps.size(), MAX_MACRO_STEPS);
  for (size_t k = 0; k < limit; ++k) {
    // A macro never runs macros.
    if (steps[k].id == MACROS) continue;
    auto ran = session.run(steps[k].id, steps[k].params);
    // The first failing step ends the run, and its error becomes the reply.
    if (!ran) return std::unexpected(std::move(ran).error());
  }
  return json::Value::object({{"ran", json::Value(name)}, {"steps", json::Value(static_cast<uint64_t>(steps.size()))}});
}

}  // namespace brivel::engine::cmd::tools
