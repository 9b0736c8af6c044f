#pragma once
// An environment made up by a test: its variables from a table, and the
// sandbox file at a path the test chooses (by default one that is missing).

#include "control_key/control_key.h"

#include <map>
#include <string>

namespace brivel::test {

inline control_key::Environment made_up_env(std::map<std::string, std::string> vars,
                                            std::filesystem::path flatpak_info = "/nonexistent/.flatpak-info") {
  control_key::Environment env;
  auto table = std::make_shared<std::map<std::string, std::string>>(std::move(vars));
  env.variable = [table](const char* name) -> std::optional<std::string_view> {
    auto it = table->find(name);
    if (it == table->end()) return std::nullopt;
    return std::string_view(it->second);
  };
  env.flatpak_info = std::move(flatpak_info);
  return env;
}

}  // namespace brivel::test
