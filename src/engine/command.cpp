/*
 * Turns a fixed list of command specs into a lookup table and words command errors for display.
 * The constructor takes the list, has its tracking rules checked and only then fills the id index,
 * so a table that exists has passed the check. Lookups go through that index, while the listing
 * walks the list itself.
 */
#include "engine/command.h"

#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>

namespace brivel::engine {

std::string CmdError::to_string() const {
  switch (m_kind) {
    case Kind::UnknownCommand: return fmt::format("unknown command `{}`", m_message);
    case Kind::BadParams: return "bad parameters: " + m_message;
    case Kind::NotAvailable: return "not available: " + m_message;
    case Kind::Failed: return m_message;
  }
  // Reached only if the kind holds no named value; without it control could run off the end of the
  // function.
  return m_message;
}

std::optional<std::string_view> always(const Session&) { return std::nullopt; }

std::optional<std::string> misdeclared_tracking(std::span<const CommandSpec> specs) {
  for (const CommandSpec& spec : specs) {
    const TrackingRule& rule = spec.tracking;
    if (spec.mutates && rule.kind == Tracking::Unsaid) {
      return fmt::format("`{}` changes the document but does not say how it behaves under Track Changes", spec.id);
    }
    if (!spec.mutates && rule.kind != Tracking::Unsaid) {
      return fmt::format("`{}` changes nothing yet says how it behaves under Track Changes", spec.id);
    }
    if (rule.kind == Tracking::Refused && rule.what.empty()) {
      return fmt::format("`{}` is refused under Track Changes without saying what can't be tracked", spec.id);
    }
    // Both sides must agree: Outside with None fails, and so does Recorded with Bookmarks.
    if ((rule.kind == Tracking::Outside) != (rule.outside != Untracked::None)) {
      return fmt::format("`{}` names what it changes outside tracking only when it is made outside tracking", spec.id);
    }
  }
  return std::nullopt;
}

Registry::Registry(std::vector<CommandSpec> specs) : m_specs(std::move(specs)) {
  // A command that does not say how it behaves under tracking would make
  // changes no reviewer could reject: the table is not built without it.
  if (const std::optional<std::string> wrong = misdeclared_tracking(m_specs)) {
    std::fprintf(stderr, "command table: %s\n", wrong->c_str());
    std::abort();
  }
  m_index.reserve(m_specs.size());
  // Positions, unlike pointers, stay right when a Registry is copied. With ids a, b, a the index
  // holds a at 2 and b at 1, while the list keeps all three.
  for (size_t k = 0; k < m_specs.size(); ++k) m_index.insert_or_assign(m_specs[k].id, k);
}

// The result points into the registry's own list, so it must not outlive the registry.
const CommandSpec* Registry::get(std::string_view id) const {
  auto it = m_index.find(id);
  if (it == m_index.end() || it->second >= m_specs.size()) return nullptr;
  return &m_specs[it->second];
}

json::Value Registry::describe() const {
  json::Array list;
  list.reserve(m_specs.size());
  for (const CommandSpec& spec : m_specs) {
    list.push_back(json::Value::object({
        {"id", json::Value(spec.id)},
        {"label", json::Value(spec.label)},
        {"location", json::Value(spec.location)},
        {"shortcut", json::Value(spec.shortcut)},
        {"params", json::Value(spec.params)},
        {"mutates", json::Value(spec.mutates)},
    }));
  }
  return json::Value(std::move(list));
}

}  // namespace brivel::engine
