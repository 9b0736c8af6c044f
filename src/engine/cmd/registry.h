#pragma once
// The whole command table: the 41 command modules in their fixed order.

#include "engine/command.h"

#include <span>
#include <string_view>

namespace brivel::engine::cmd {

/// One command module: its name and its fixed list of specs.
struct Module {
  std::string_view name;
  /// Nothing while the module is not built yet (an empty list).
  std::span<const CommandSpec> (*specs)() = nullptr;
};

/// The command modules in registration order.
std::span<const Module> modules();

/// Every module's specs, in module order, as a registry.
Registry registry();

}  // namespace brivel::engine::cmd
