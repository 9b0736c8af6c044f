#pragma once
// The citations module: its command rows, and citation styles as far as the
// session needs them (finding one by name).

#include "engine/command.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brivel::engine::cmd::citations {

/// The module's rows in their fixed order.
// FIXME: holds only the note options until the citation commands land.
std::span<const CommandSpec> specs();

/// A citation style, known by its own spelling of its name.
// FIXME: gains its formatting rules when the citation commands land.
struct CitationStyle {
  std::string name;
};

/// The style with this name (surrounding white space and ASCII case
/// ignored), or nothing.
// FIXME: knows no style until the citation commands land.
std::optional<CitationStyle> find_style(std::string_view name);

}  // namespace brivel::engine::cmd::citations
