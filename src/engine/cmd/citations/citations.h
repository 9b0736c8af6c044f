#pragma once
// Citation styles as far as the session needs them: finding one by name.

#include <optional>
#include <string>
#include <string_view>

namespace brivel::engine::cmd::citations {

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
