#pragma once
// RibbonLayout: the user's customisation of the ribbon and the Quick Access
// Toolbar, held by the session and kept across documents. Plain values: a
// layout owns its tabs, a tab its groups.
//
// An empty tab list means the 12 default tabs and an unset toolbar the
// default toolbar. Every changing tab operation works on a copy of the
// effective tab list and, on success, stores the copy and runs normalize(),
// which keeps every default tab present exactly once, keeps reserved names
// off custom tabs, drops tabs whose names clash (ignoring case) and stores
// an empty list again when the tabs equal the defaults. A failing operation
// returns its message and leaves the layout as it was.
//
// Arguments that name a tab, group or command find it by exact bytes;
// whether a new name is free is decided ignoring case (ribbon::same).

#include "engine/fwd.h"
#include "json/fwd.h"

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine {

/// A group of commands made by the user.
struct CustomGroup {
  std::string name;
  /// Command ids in display order, without duplicates.
  std::vector<std::string> commands;

  /// {"commands": [...], "name": ...}.
  json::Value to_json() const;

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

  /// {"name"} with "custom" and "hidden" only when true and "groups" only
  /// when there are any.
  json::Value to_json() const;

  friend bool operator==(const TabEntry&, const TabEntry&) = default;
};

struct RibbonLayout {
  /// A plain message for the user; the tools command reports it as bad
  /// parameters.
  template <typename T>
  using Result = std::expected<T, std::string>;

  /// Empty: the default tabs.
  std::vector<TabEntry> tabs;
  /// The Quick Access Toolbar in display order; unset: the default toolbar
  /// (a present list, even an empty one, is the toolbar).
  std::optional<std::vector<std::string>> qat;

  /// A layout read tolerantly from JSON ({"tabs": [...], "qat": [...]}):
  /// wrong types, names that clean to nothing, bad ids, duplicates and
  /// elements past the read limits are skipped. Command ids are not checked
  /// against a registry (see retain_known). Never fails.
  static RibbonLayout from_value(const json::Value& value);

  /// The stored tabs, or the 12 default tabs when none are stored.
  std::vector<TabEntry> effective_tabs() const;
  /// The stored toolbar, or the default one.
  std::vector<std::string> effective_qat() const;

  [[nodiscard]] Result<void> set_hidden(std::string_view tab, bool hidden);
  /// Adds a custom tab (named "New Tab" without a name; a taken or reserved
  /// name gets " 2", " 3", … appended) holding one empty group "New Group",
  /// after the tab `after` or at the end. Returns the tab's name.
  [[nodiscard]] Result<std::string> new_tab(std::optional<std::string_view> name,
                                            std::optional<std::string_view> after);
  /// Appends an empty group ("New Group" without a name; numbered like tabs
  /// when taken) to any tab. Returns the group's name.
  [[nodiscard]] Result<std::string> new_group(std::string_view tab, std::optional<std::string_view> name);
  /// Puts a known command into a custom group, after `after` when the group
  /// has it, else at the end. False when the group already had it.
  [[nodiscard]] Result<bool> add(const Registry& registry, std::string_view tab, std::string_view group,
                                 std::string_view command, std::optional<std::string_view> after);
  /// Removes a command from a group, a whole group, or a custom tab.
  [[nodiscard]] Result<void> remove(std::string_view tab, std::optional<std::string_view> group,
                                    std::optional<std::string_view> command);
  /// Renames a group, or a custom tab. Returns the cleaned new name.
  [[nodiscard]] Result<std::string> rename(std::string_view tab, std::optional<std::string_view> group,
                                           std::string_view new_name);
  /// Moves a command within its group, a group within its tab, or a tab,
  /// by `by` places (clamped to the ends).
  [[nodiscard]] Result<void> move_by(std::string_view tab, std::optional<std::string_view> group,
                                     std::optional<std::string_view> command, int64_t by);

  /// Puts a known command on the toolbar, after `after` when it is there,
  /// else at the end. False (storing nothing) when it was there already.
  [[nodiscard]] Result<bool> qat_add(const Registry& registry, std::string_view command,
                                     std::optional<std::string_view> after);
  /// Whether the command was on the toolbar (and is now removed).
  bool qat_remove(std::string_view command);
  [[nodiscard]] Result<void> qat_move(std::string_view command, int64_t by);

  /// Back to the default tabs; the toolbar stays.
  void reset_ribbon() { tabs.clear(); }
  /// Back to the default toolbar; the tabs stay.
  void reset_qat() { qat.reset(); }
  /// Drops the command ids the registry doesn't know from the stored groups
  /// and the stored toolbar (empty groups stay).
  void retain_known(const Registry& registry);
  /// Restores the invariants of the tab list described above.
  void normalize();

  friend bool operator==(const RibbonLayout&, const RibbonLayout&) = default;
};

namespace ribbon {

/// The tabs of the ribbon, "File" first; "File" is never a tab of a layout.
inline constexpr std::array<std::string_view, 13> BUILTIN_TABS = {
    "File",       "Home",     "Insert", "Draw", "Design",    "Layout", "References",
    "Mailings",   "Review",   "View",   "Developer", "Zotero", "Help",
};
/// Tabs that appear while an object of their kind is selected.
inline constexpr std::array<std::string_view, 7> CONTEXTUAL_TABS = {
    "Table Design", "Table Layout", "Picture Format", "Shape Format", "Equation", "Chart Design", "SmartArt Design",
};
inline constexpr std::array<std::string_view, 3> DEFAULT_QAT = {"file.save", "edit.undo", "edit.redo"};

// Limits on what a layout may hold.
inline constexpr size_t MAX_TABS = 64;
inline constexpr size_t MAX_GROUPS = 64;
inline constexpr size_t MAX_COMMANDS = 200;
inline constexpr size_t MAX_QAT = 200;
inline constexpr size_t MAX_NAME_CHARS = 64;
inline constexpr size_t MAX_ID_BYTES = 128;

/// The name trimmed, without control characters, cut to 64 characters and
/// trimmed again; nothing when that leaves it empty.
std::optional<std::string> clean_name(std::string_view text);
/// Equal after full Unicode lower-casing.
bool same(std::string_view a, std::string_view b);
/// A built-in or contextual tab name, ignoring case.
bool reserved(std::string_view name);
/// The 12 default tabs, "Home" to "Help".
std::vector<TabEntry> default_tabs();

/// Moves list[index] by `by` places, clamped to the ends of the list; the
/// elements between close up. `index` must be within the list.
template <typename T>
void shift(std::vector<T>& list, size_t index, int64_t by) {
  if (index >= list.size()) return;
  const int64_t from = static_cast<int64_t>(index);
  int64_t target = 0;
  if (__builtin_add_overflow(from, by, &target)) target = by > 0 ? INT64_MAX : INT64_MIN;
  const int64_t last = static_cast<int64_t>(list.size()) - 1;
  target = target < 0 ? 0 : (target > last ? last : target);
  const size_t to = static_cast<size_t>(target);
  if (to == index) return;
  T moving = std::move(list[index]);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), std::move(moving));
}

}  // namespace ribbon
}  // namespace brivel::engine
