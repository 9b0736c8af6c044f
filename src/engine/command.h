#pragma once
// The command table.
//
// How it works
// ------------
// Every change and every query a front end makes is a named command. A
// command is a CommandSpec: constant data (five static texts, an
// availability test, a handler and the `mutates` flag), built once and
// never changed. Each command module exposes its fixed list of specs;
// cmd::registry() (engine/cmd/registry.h) concatenates the modules in their
// fixed order into a Registry, which indexes the ids by hash. A session
// holds its registry shared, and Session::run is the one place where a
// command is looked up and run (engine/session.h).
//
// Handlers are plain functions: they take the session and the JSON
// parameters and return a JSON value or a CmdError. They read their
// parameters with the `p` readers (engine/p.h).

#include "engine/cmd_error.h"
#include "engine/fwd.h"
#include "json/value.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brivel::engine {

/// An availability test: no text when the command can run now, else the
/// reason why not.
using Available = std::optional<std::string_view> (*)(const Session&);
/// A command's work.
using Handler = CmdResult<json::Value> (*)(Session&, const json::Value& params);

/// The availability test that never refuses.
std::optional<std::string_view> always(const Session&);

struct CommandSpec {
  /// "namespace.lowerCamelName", unique in the table.
  std::string_view id;
  /// The human name ("Type Text").
  std::string_view label;
  /// Where the command sits, levels joined by " › " ("Home › Clipboard").
  std::string_view location;
  /// The built-in key binding, alternatives joined by " / "; empty for none.
  std::string_view shortcut;
  /// Documentation of the parameters and the result; nothing parses it.
  std::string_view params;
  Available available = always;
  Handler handler = nullptr;
  /// The command changes the document: it gets a snapshot, an undo step,
  /// the protection check and the after-steps of a change.
  bool mutates = false;
};

class Registry {
 public:
  /// Keeps the specs in the given order and indexes their ids; an id given
  /// twice leaves the later position in the index.
  explicit Registry(std::vector<CommandSpec> specs);

  /// The `CommandSpec` with this id, or nullptr.
  const CommandSpec* get(std::string_view id) const;
  /// Every spec in registration order.
  std::span<const CommandSpec> specs() const { return m_specs; }
  size_t size() const { return m_specs.size(); }

  /// The command listing: one object per `CommandSpec`, in registration order, with
  /// "id", "label", "location", "mutates", "params" and "shortcut".
  json::Value describe() const;

 private:
  std::vector<CommandSpec> m_specs;
  // The keys view the specs' static id texts.
  std::unordered_map<std::string_view, size_t> m_index;
};

}  // namespace brivel::engine
