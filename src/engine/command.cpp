#include "engine/command.h"

#include <fmt/format.h>

namespace brivel::engine {

std::string CmdError::to_string() const {
  switch (m_kind) {
    case Kind::UnknownCommand: return fmt::format("unknown command `{}`", m_message);
    case Kind::BadParams: return "bad parameters: " + m_message;
    case Kind::NotAvailable: return "not available: " + m_message;
    case Kind::Failed: return m_message;
  }
  return m_message;
}

std::optional<std::string_view> always(const Session&) { return std::nullopt; }

Registry::Registry(std::vector<CommandSpec> specs) : m_specs(std::move(specs)) {
  m_index.reserve(m_specs.size());
  for (size_t k = 0; k < m_specs.size(); ++k) m_index.insert_or_assign(m_specs[k].id, k);
}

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
