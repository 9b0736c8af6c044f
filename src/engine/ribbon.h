#pragma once
// RibbonLayout: the user's customisation of the ribbon and the Quick Access
// Toolbar, held by the session and kept across documents. Plain values: a
// layout owns its tabs, a tab its groups.

#include <optional>
#include <string>
#include <vector>

namespace brivel::engine {

/// A group of commands made by the user.
struct CustomGroup {
  std::string name;
  /// Command ids in display order, without duplicates.
  std::vector<std::string> commands;

  friend bool operator==(const CustomGroup&, const CustomGroup&) = default;
};

/// One tab of the ribbon.
struct TabEntry {
  std::string name;
  /// Made by the user (false for a built-in tab).
  bool custom = false;
  bool hidden = false;
  /// In display order; built-in tabs may carry custom groups too.
  std::vector<CustomGroup> groups;

  friend bool operator==(const TabEntry&, const TabEntry&) = default;
};

struct RibbonLayout {
  /// Empty: the default tabs.
  std::vector<TabEntry> tabs;
  /// The Quick Access Toolbar in display order; unset: the default toolbar
  /// (a present list, even an empty one, is the toolbar).
  std::optional<std::vector<std::string>> qat;

  friend bool operator==(const RibbonLayout&, const RibbonLayout&) = default;
};

}  // namespace brivel::engine
