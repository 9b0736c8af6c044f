/*
 * Holds a user's arrangement of ribbon tabs, custom groups and Quick Access Toolbar commands as a
 * change from the built-in defaults. An empty `tabs` and an unset `qat` stand for those defaults.
 * An edit takes a full copy from effective_tabs or effective_qat, changes it and stores it only
 * when its checks have passed, so a failed edit leaves the layout as it was. Tab edits then run
 * normalize, which drops disallowed or repeated tabs and puts back missing built-in ones. Lookups
 * match names exactly, while clashes between names ignore case.
 */
#include "engine/ribbon.h"

#include "engine/command.h"
#include "json/value.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <span>
#include <fmt/format.h>

namespace brivel::engine {
namespace ribbon {
namespace {

// The default tabs are the built-in ones after "File".
constexpr std::span<const std::string_view> DEFAULT_TAB_NAMES(BUILTIN_TABS.data() + 1, BUILTIN_TABS.size() - 1);

constexpr std::string_view NEW_TAB = "New Tab";
constexpr std::string_view NEW_GROUP = "New Group";
// The highest number tried after a taken name; with at most 64 tabs or
// groups and 20 reserved names a free one is always found well before.
constexpr int MAX_SUFFIX = 999;

// Covers DEL and the range up to 0x9F as well as the characters below the space.
constexpr bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

}  // namespace

// Trims, drops control characters, cuts to MAX_NAME_CHARS characters and trims again. Nothing is
// returned when no text is left, which callers treat as a missing name.
std::optional<std::string> clean_name(std::string_view text) {
  text = unicode::trim(text);
  std::string out;
  size_t kept = 0;
  for (auto [cp, off, len] : unicode::Utf8Chars(text)) {
    // Only kept characters count towards the limit; dropped control characters don't use it up.
    if (kept == MAX_NAME_CHARS) break;
    if (is_control(cp)) continue;
    // Ill-formed bytes are kept as U+FFFD, so a name is always valid UTF-8.
    unicode::append_utf8(out, cp);
    ++kept;
  }
  // The second trim is needed because the cut can end on a space, and dropping a leading control
  // character can bring a space to the front.
  const std::string_view trimmed = unicode::trim(out);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// For finding clashes only. Lookups such as find_tab compare exactly, so a command must spell a
// tab's name as it is stored.
bool same(std::string_view a, std::string_view b) { return unicode::to_lower(a) == unicode::to_lower(b); }

// Looks at all built-in tabs, including the first one that DEFAULT_TAB_NAMES leaves out, and at
// the contextual tabs. Case is ignored, so a custom tab can't differ from one of them by case
// alone.
bool reserved(std::string_view name) {
  const std::string lower = unicode::to_lower(name);
  auto hit = [&](std::string_view r) { return unicode::to_lower(r) == lower; };
  return std::any_of(BUILTIN_TABS.begin(), BUILTIN_TABS.end(), hit) ||
         std::any_of(CONTEXTUAL_TABS.begin(), CONTEXTUAL_TABS.end(), hit);
}

// Visible, not custom and without groups: this list is what normalize compares with to tell an
// untouched ribbon.
std::vector<TabEntry> default_tabs() {
  std::vector<TabEntry> tabs;
  tabs.reserve(DEFAULT_TAB_NAMES.size());
  for (std::string_view name : DEFAULT_TAB_NAMES) tabs.push_back(TabEntry{std::string(name), false, false, {}});
  return tabs;
}

}  // namespace ribbon

namespace {

using ribbon::same;

template <typename T>
using Result = RibbonLayout::Result<T>;

// Exact spelling is asked here, unlike in ribbon::reserved, so a stored built-in tab with other
// capitals doesn't count as one.
bool is_default_name(std::string_view name) {
  return std::find(ribbon::DEFAULT_TAB_NAMES.begin(), ribbon::DEFAULT_TAB_NAMES.end(), name) !=
         ribbon::DEFAULT_TAB_NAMES.end();
}

std::unexpected<std::string> no_tab(std::string_view tab) { return std::unexpected(fmt::format("no tab `{}`", tab)); }

std::unexpected<std::string> no_group(std::string_view tab, std::string_view group) {
  return std::unexpected(fmt::format("tab `{}` has no custom group `{}`", tab, group));
}

std::unexpected<std::string> not_in_group(std::string_view group, std::string_view command) {
  return std::unexpected(fmt::format("`{}` doesn't have `{}`", group, command));
}

std::unexpected<std::string> unknown_command(std::string_view command) {
  return std::unexpected(fmt::format("unknown command `{}`", command));
}

// Callers test whether there is a result, not its value, as index 0 is a valid hit.
template <typename List, typename Match>
auto find_index(List& list, Match&& match) -> std::optional<size_t> {
  auto it = std::find_if(list.begin(), list.end(), match);
  if (it == list.end()) return std::nullopt;
  return static_cast<size_t>(it - list.begin());
}

std::optional<size_t> find_tab(const std::vector<TabEntry>& tabs, std::string_view name) {
  return find_index(tabs, [&](const TabEntry& t) { return t.name == name; });
}

std::optional<size_t> find_group(const TabEntry& tab, std::string_view name) {
  return find_index(tab.groups, [&](const CustomGroup& g) { return g.name == name; });
}

std::optional<size_t> find_id(const std::vector<std::string>& ids, std::string_view id) {
  return find_index(ids, [&](const std::string& s) { return s == id; });
}

// The base name, or the base followed by " 2", " 3", … : the first that
// `taken` refuses.
template <typename Taken>
std::optional<std::string> free_name(std::string_view base, Taken&& taken) {
  // With "Notes" and "Notes 2" taken the answer is "Notes 3". If all numbers up to MAX_SUFFIX are
  // taken there is no name, and callers report that as too many.
  if (!taken(base)) return std::string(base);
  for (int n = 2; n <= ribbon::MAX_SUFFIX; ++n) {
    std::string candidate = fmt::format("{} {}", base, n);
    if (!taken(candidate)) return candidate;
  }
  return std::nullopt;
}

// Inserts `id` right after `after` when the list has it, else at the end.
void insert_after(std::vector<std::string>& ids, std::string id, std::optional<std::string_view> after) {
  // An `after` that isn't in the list is no error here; new_tab, in contrast, fails on an unknown
  // tab.
  std::optional<size_t> at = after ? find_id(ids, *after) : std::nullopt;
  ids.insert(at ? ids.begin() + static_cast<std::ptrdiff_t>(*at + 1) : ids.end(), std::move(id));
}

// Command ids of a JSON array: the first 200 elements, strings of 1 to 128
// bytes, exact duplicates dropped.
std::vector<std::string> read_ids(const json::Array& items) {
  std::vector<std::string> ids;
  const size_t count = std::min(items.size(), ribbon::MAX_COMMANDS);
  for (size_t k = 0; k < count; ++k) {
    // Ids are checked for form only, not against the registry; retain_known drops the unknown ones
    // later.
    const std::string* id = items[k].as_string();
    if (!id || id->empty() || id->size() > ribbon::MAX_ID_BYTES) continue;
    if (!find_id(ids, *id)) ids.push_back(*id);
  }
  return ids;
}

// A missing name, one that isn't a string and one that cleans to nothing look the same to the
// caller, which skips the entry.
std::optional<std::string> read_name(const json::Value& item) {
  const json::Value* name = item.get("name");
  const std::string* text = name ? name->as_string() : nullptr;
  if (!text) return std::nullopt;
  return ribbon::clean_name(*text);
}

// A missing key counts as false, and so does a value from which as_bool gives no boolean.
bool is_true(const json::Value& item, std::string_view key) {
  const json::Value* v = item.get(key);
  return v && v->as_bool() == true;
}

}  // namespace

json::Value CustomGroup::to_json() const {
  json::Array ids;
  ids.reserve(commands.size());
  for (const std::string& id : commands) ids.emplace_back(id);
  return json::Value::object({{"name", json::Value(name)}, {"commands", json::Value(std::move(ids))}});
}

// Flags and groups are written only when set. from_value reads their absence as false or no
// groups, so nothing is lost on the way back.
json::Value TabEntry::to_json() const {
  json::Value out = json::Value::object({{"name", json::Value(name)}});
  if (custom) out.set("custom", json::Value(true));
  if (hidden) out.set("hidden", json::Value(true));
  if (!groups.empty()) {
    json::Array list;
    list.reserve(groups.size());
    for (const CustomGroup& group : groups) list.push_back(group.to_json());
    out.set("groups", json::Value(std::move(list)));
  }
  return out;
}

// Reads leniently: unusable entries are skipped without an error, and a value that isn't an object
// gives the default layout. What remains goes through normalize, so stored data meets the same
// rules as edits.
RibbonLayout RibbonLayout::from_value(const json::Value& value) {
  RibbonLayout layout;
  if (!value.is_object()) return layout;
  if (const json::Value* tabs = value.get("tabs"); tabs && tabs->is_array()) {
    const json::Array& items = *tabs->as_array();
    // The limit applies to the elements read, not to those kept, so a skipped entry still uses up
    // a place.
    const size_t count = std::min(items.size(), ribbon::MAX_TABS);
    for (size_t k = 0; k < count; ++k) {
      const json::Value& item = items[k];
      if (!item.is_object()) continue;
      std::optional<std::string> name = read_name(item);
      if (!name) continue;
      TabEntry tab{std::move(*name), is_true(item, "custom"), is_true(item, "hidden"), {}};
      if (const json::Value* groups = item.get("groups"); groups && groups->is_array()) {
        const json::Array& group_items = *groups->as_array();
        const size_t group_count = std::min(group_items.size(), ribbon::MAX_GROUPS);
        std::vector<std::string> lowered;  // names of the groups kept, lower-cased
        for (size_t g = 0; g < group_count; ++g) {
          const json::Value& group_item = group_items[g];
          if (!group_item.is_object()) continue;
          std::optional<std::string> group_name = read_name(group_item);
          if (!group_name) continue;
          std::string lower = unicode::to_lower(*group_name);
          // The first of several names that differ only by case wins. With "Tools" and "tools",
          // the second group is dropped together with its commands.
          if (std::find(lowered.begin(), lowered.end(), lower) != lowered.end()) continue;
          lowered.push_back(std::move(lower));
          CustomGroup group{std::move(*group_name), {}};
          // A group without a command list is kept, only empty.
          if (const json::Value* ids = group_item.get("commands"); ids && ids->is_array())
            group.commands = read_ids(*ids->as_array());
          tab.groups.push_back(std::move(group));
        }
      }
      layout.tabs.push_back(std::move(tab));
    }
  }
  // An empty array still sets `qat` and means an empty toolbar; only a missing or unusable "qat"
  // leaves the defaults in force.
  if (const json::Value* qat = value.get("qat"); qat && qat->is_array()) layout.qat = read_ids(*qat->as_array());
  layout.normalize();
  return layout;
}

// Returns a copy, so an edit can change it freely and give up halfway without touching the layout.
std::vector<TabEntry> RibbonLayout::effective_tabs() const { return tabs.empty() ? ribbon::default_tabs() : tabs; }

// Tests whether `qat` is set, not whether it has entries, so a toolbar the user has emptied stays
// empty.
std::vector<std::string> RibbonLayout::effective_qat() const {
  if (qat) return *qat;
  return std::vector<std::string>(ribbon::DEFAULT_QAT.begin(), ribbon::DEFAULT_QAT.end());
}

// Works in three steps: filter the tabs, add the missing built-in ones, then reduce an unchanged
// arrangement to the empty list. The order of the tabs that stay isn't changed, so moves survive
// it.
void RibbonLayout::normalize() {
  if (tabs.empty()) return;

  std::vector<TabEntry> kept;
  std::vector<std::string> lowered;  // names of the kept tabs, lower-cased
  kept.reserve(tabs.size() + ribbon::DEFAULT_TAB_NAMES.size());
  for (TabEntry& tab : tabs) {
    // A custom tab must not use a reserved name, and a built-in one must have a default name
    // exactly. A built-in tab dropped here for its spelling comes back below as a fresh entry,
    // without its groups or hidden flag.
    const bool allowed = tab.custom ? !ribbon::reserved(tab.name) : is_default_name(tab.name);
    if (!allowed) continue;
    std::string lower = unicode::to_lower(tab.name);
    if (std::find(lowered.begin(), lowered.end(), lower) != lowered.end()) continue;
    lowered.push_back(std::move(lower));
    kept.push_back(std::move(tab));
  }

  // Every default tab present once: a missing one goes right after the
  // nearest earlier default tab that is present, else to the front.
  auto builtin_at = [&](std::string_view name) {
    return find_index(kept, [&](const TabEntry& t) { return !t.custom && t.name == name; });
  };
  const auto& names = ribbon::DEFAULT_TAB_NAMES;
  for (size_t k = 0; k < names.size(); ++k) {
    if (builtin_at(names[k])) continue;
    size_t at = 0;
    // `j` runs from k - 1 down to 0 and the loop is skipped for k = 0, which leaves the front. For
    // defaults A, B, C and kept C, X: A goes to the front, then B right after A, giving A, B, C,
    // X. Names are handled in order, so the one just before is already present by then.
    for (size_t j = k; j-- > 0;) {
      if (std::optional<size_t> before = builtin_at(names[j])) {
        at = *before + 1;
        break;
      }
    }
    kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(at), TabEntry{std::string(names[k]), false, false, {}});
  }

  // Hiding a default tab and showing it again thus ends in the empty list, the same state as a
  // ribbon never edited.
  if (kept == ribbon::default_tabs()) kept.clear();
  tabs = std::move(kept);
}

Result<void> RibbonLayout::set_hidden(std::string_view tab, bool hidden) {
  std::vector<TabEntry> list = effective_tabs();
  const std::optional<size_t> at = find_tab(list, tab);
  if (!at) return no_tab(tab);
  list[*at].hidden = hidden;
  tabs = std::move(list);
  normalize();
  return {};
}

// Returns the name really used, which can differ from the one asked for: it is cleaned first and
// gets a number if taken.
Result<std::string> RibbonLayout::new_tab(std::optional<std::string_view> name, std::optional<std::string_view> after) {
  std::string base(ribbon::NEW_TAB);
  if (name) {
    std::optional<std::string> cleaned = ribbon::clean_name(*name);
    if (!cleaned) return std::unexpected(std::string("a tab needs a name"));
    base = std::move(*cleaned);
  }
  std::vector<TabEntry> list = effective_tabs();
  if (list.size() >= ribbon::MAX_TABS) return std::unexpected(std::string("too many tabs"));
  // These are the tests normalize makes, reserved names and names equal but for case, so the new
  // tab isn't dropped there.
  std::optional<std::string> chosen = free_name(base, [&](std::string_view candidate) {
    return ribbon::reserved(candidate) ||
           std::any_of(list.begin(), list.end(), [&](const TabEntry& t) { return same(t.name, candidate); });
  });
  if (!chosen) return std::unexpected(std::string("too many tabs"));
  size_t at = list.size();
  // Without `after` the tab goes last. An unknown `after` fails the whole call before anything is
  // stored.
  if (after) {
    const std::optional<size_t> found = find_tab(list, *after);
    if (!found) return no_tab(*after);
    at = *found + 1;
  }
  // The tab starts with one empty group, so commands can be added without calling new_group first.
  TabEntry tab{*chosen, true, false, {CustomGroup{std::string(ribbon::NEW_GROUP), {}}}};
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(tab));
  tabs = std::move(list);
  normalize();
  return *chosen;
}

// Built-in tabs take custom groups too. A group's name has to be free only within its own tab.
Result<std::string> RibbonLayout::new_group(std::string_view tab, std::optional<std::string_view> name) {
  std::string base(ribbon::NEW_GROUP);
  if (name) {
    std::optional<std::string> cleaned = ribbon::clean_name(*name);
    if (!cleaned) return std::unexpected(std::string("a group needs a name"));
    base = std::move(*cleaned);
  }
  std::vector<TabEntry> list = effective_tabs();
  const std::optional<size_t> at = find_tab(list, tab);
  if (!at) return no_tab(tab);
  // This refers into the working copy, so adding to it changes nothing in the layout until `list`
  // is stored below.
  std::vector<CustomGroup>& groups = list[*at].groups;
  if (groups.size() >= ribbon::MAX_GROUPS) return std::unexpected(std::string("too many groups on this tab"));
  std::optional<std::string> chosen = free_name(base, [&](std::string_view candidate) {
    return std::any_of(groups.begin(), groups.end(), [&](const CustomGroup& g) { return same(g.name, candidate); });
  });
  if (!chosen) return std::unexpected(std::string("too many groups on this tab"));
  groups.push_back(CustomGroup{*chosen, {}});
  tabs = std::move(list);
  normalize();
  return *chosen;
}

// Answers true if the command was added and false if the group already had it; in that case it
// keeps its place and `after` has no effect.
Result<bool> RibbonLayout::add(const Registry& registry, std::string_view tab, std::string_view group,
                               std::string_view command, std::optional<std::string_view> after) {
  if (!registry.get(command)) return unknown_command(command);
  std::vector<TabEntry> list = effective_tabs();
  const std::optional<size_t> tab_at = find_tab(list, tab);
  if (!tab_at) return no_tab(tab);
  const std::optional<size_t> group_at = find_group(list[*tab_at], group);
  if (!group_at) return no_group(tab, group);
  std::vector<std::string>& ids = list[*tab_at].groups[*group_at].commands;
  bool added = false;
  if (!find_id(ids, command)) {
    // Tested only for a new command, so repeating one that a full group already has answers false
    // and not an error.
    if (ids.size() >= ribbon::MAX_COMMANDS) return std::unexpected(std::string("too many commands in this group"));
    insert_after(ids, std::string(command), after);
    added = true;
  }
  tabs = std::move(list);
  normalize();
  return added;
}

// The arguments set the depth: a tab alone removes the tab, a group with it removes the group, and
// a command as well removes just that command. `command` is looked at only when `group` is given.
Result<void> RibbonLayout::remove(std::string_view tab, std::optional<std::string_view> group,
                                  std::optional<std::string_view> command) {
  std::vector<TabEntry> list = effective_tabs();
  const std::optional<size_t> tab_at = find_tab(list, tab);
  if (!tab_at) return no_tab(tab);
  TabEntry& entry = list[*tab_at];
  if (group) {
    const std::optional<size_t> group_at = find_group(entry, *group);
    if (!group_at) return no_group(tab, *group);
    if (command) {
      std::vector<std::string>& ids = entry.groups[*group_at].commands;
      const std::optional<size_t> id_at = find_id(ids, *command);
      if (!id_at) return not_in_group(*group, *command);
      ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(*id_at));
    } else {
      entry.groups.erase(entry.groups.begin() + static_cast<std::ptrdiff_t>(*group_at));
    }
  } else {
    // Erasing a built-in tab would have no lasting effect, since normalize puts missing ones back.
    if (!entry.custom) return std::unexpected(fmt::format("`{}` is a built-in tab: hide it instead", tab));
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(*tab_at));
  }
  tabs = std::move(list);
  normalize();
  return {};
}

// Renames the group if one is given, else the tab, and returns the name after cleaning.
Result<std::string> RibbonLayout::rename(std::string_view tab, std::optional<std::string_view> group,
                                         std::string_view new_name) {
  std::optional<std::string> name = ribbon::clean_name(new_name);
  if (!name) return std::unexpected(std::string("the new name is empty"));
  std::vector<TabEntry> list = effective_tabs();
  const std::optional<size_t> tab_at = find_tab(list, tab);
  if (!tab_at) return no_tab(tab);
  TabEntry& entry = list[*tab_at];
  if (group) {
    const std::optional<size_t> group_at = find_group(entry, *group);
    if (!group_at) return no_group(tab, *group);
    // The group itself is left out of the comparison, so a change of case alone, "tools" to
    // "Tools", is allowed.
    for (size_t k = 0; k < entry.groups.size(); ++k)
      if (k != *group_at && same(entry.groups[k].name, *name))
        return std::unexpected(fmt::format("`{}` already has a group named `{}`", tab, *name));
    entry.groups[*group_at].name = *name;
  } else {
    // Under another name a built-in tab would fail the filter in normalize and be replaced by a
    // fresh one, losing its groups.
    if (!entry.custom) return std::unexpected(fmt::format("`{}` is a built-in tab and keeps its name", tab));
    bool taken = ribbon::reserved(*name);
    // Stops at the first clash and passes over the tab being renamed, so its own old name doesn't
    // count as taken.
    for (size_t k = 0; k < list.size() && !taken; ++k)
      taken = k != *tab_at && same(list[k].name, *name);
    if (taken) return std::unexpected(fmt::format("there is already a tab named `{}`", *name));
    entry.name = *name;
  }
  tabs = std::move(list);
  normalize();
  return *name;
}

// Shifts the innermost item named: a command in its group, a group in its tab or the tab itself.
// Built-in tabs can be moved as well, since normalize only needs them present, not in default
// order.
Result<void> RibbonLayout::move_by(std::string_view tab, std::optional<std::string_view> group,
                                   std::optional<std::string_view> command, int64_t by) {
  std::vector<TabEntry> list = effective_tabs();
  const std::optional<size_t> tab_at = find_tab(list, tab);
  if (!tab_at) return no_tab(tab);
  if (group) {
    TabEntry& entry = list[*tab_at];
    const std::optional<size_t> group_at = find_group(entry, *group);
    if (!group_at) return no_group(tab, *group);
    if (command) {
      std::vector<std::string>& ids = entry.groups[*group_at].commands;
      const std::optional<size_t> id_at = find_id(ids, *command);
      if (!id_at) return not_in_group(*group, *command);
      ribbon::shift(ids, *id_at, by);
    } else {
      ribbon::shift(entry.groups, *group_at, by);
    }
  } else {
    ribbon::shift(list, *tab_at, by);
  }
  tabs = std::move(list);
  normalize();
  return {};
}

Result<bool> RibbonLayout::qat_add(const Registry& registry, std::string_view command,
                                   std::optional<std::string_view> after) {
  if (!registry.get(command)) return unknown_command(command);
  std::vector<std::string> list = effective_qat();
  // Comes before the size test, so a command already on a full toolbar answers false and not an
  // error.
  if (find_id(list, command)) return false;
  if (list.size() >= ribbon::MAX_QAT) return std::unexpected(std::string("the Quick Access Toolbar is full"));
  insert_after(list, std::string(command), after);
  // From the first change on, `qat` is an explicit list. Unlike the tabs, it isn't turned back to
  // unset when it equals the defaults again.
  qat = std::move(list);
  return true;
}

// A command that isn't there answers false and leaves `qat` as it was, unset included. Removing
// the last one leaves a set but empty list.
bool RibbonLayout::qat_remove(std::string_view command) {
  std::vector<std::string> list = effective_qat();
  const std::optional<size_t> at = find_id(list, command);
  if (!at) return false;
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(*at));
  qat = std::move(list);
  return true;
}

// A missing command is an error here, while qat_remove just answers false.
Result<void> RibbonLayout::qat_move(std::string_view command, int64_t by) {
  std::vector<std::string> list = effective_qat();
  const std::optional<size_t> at = find_id(list, command);
  if (!at) return std::unexpected(fmt::format("`{}` isn't on the Quick Access Toolbar", command));
  ribbon::shift(list, *at, by);
  qat = std::move(list);
  return {};
}

// Drops ids the registry doesn't have, working in place on the stored lists. Groups emptied by
// this stay, and tab names aren't touched, so normalize isn't needed afterwards.
void RibbonLayout::retain_known(const Registry& registry) {
  auto known = [&](std::vector<std::string>& ids) {
    std::erase_if(ids, [&](const std::string& id) { return registry.get(id) == nullptr; });
  };
  for (TabEntry& tab : tabs)
    for (CustomGroup& group : tab.groups) known(group.commands);
  // An unset `qat` stays unset, so the default toolbar isn't filtered here.
  if (qat) known(*qat);
}

}  // namespace brivel::engine
