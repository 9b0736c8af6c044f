/*
 * These tests drive RibbonLayout, the stored customization of a ribbon's tabs, custom groups and
 * Quick Access Toolbar, and the name and shift helpers beneath it. Most cases edit a layout by
 * name, then read either the stored lists or the effective ones, which fall back to built-in
 * defaults while nothing is stored. Two rules run through them: a failed edit leaves the layout
 * equal to a copy taken before it, and a layout brought back to the defaults stores no tabs. Later
 * tests feed JSON to from_value and check what it drops, keeps and caps.
 */
#include "engine/command.h"
#include "engine/ribbon.h"
#include "json/reader.h"
#include "json/value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using Names = std::vector<std::string>;

// The order counts: defaults_with takes positions into this list, so Home is 0, Review is 7, Help
// is 11, and 12 means the end.
const std::vector<std::string_view> DEFAULT_NAMES = {"Home", "Insert",   "Draw", "Design",    "Layout", "References",
                                                     "Mailings", "Review", "View", "Developer", "Zotero", "Help"};

// The first three ids are the default toolbar, and the rest are free to be added. Ids such as
// `edit.gone` are left out on purpose, as the error cases need commands that the registry doesn't
// know.
Registry ribbon_registry() {
  return Registry({
      {"file.save", "Save", "File", "", "{}"},
      {"edit.undo", "Undo", "Quick Access Toolbar", "", "{}"},
      {"edit.redo", "Redo", "Quick Access Toolbar", "", "{}"},
      {"edit.find", "Find", "Home › Editing", "", "{}"},
      {"edit.replace", "Replace", "Home › Editing", "", "{}"},
      {"format.bold", "Bold", "Home › Font", "", "{}"},
  });
}

// Reads the effective tabs, not the stored ones, so it gives the twelve defaults even for a layout
// that stores nothing.
Names tab_names(const RibbonLayout& layout) {
  Names names;
  for (const TabEntry& tab : layout.effective_tabs()) names.push_back(tab.name);
  return names;
}

// Inserts run in the order given, and each position counts into the list as already grown. With
// {1, "new tab 3"} first, Review moves from 7 to 8, so a tab right after it needs 9. A position
// must not exceed the current length.
Names defaults_with(std::initializer_list<std::pair<size_t, std::string>> inserts) {
  Names names(DEFAULT_NAMES.begin(), DEFAULT_NAMES.end());
  for (const auto& [at, name] : inserts) names.insert(names.begin() + static_cast<std::ptrdiff_t>(at), name);
  return names;
}

// Text that doesn't parse marks the test failed but doesn't stop it; the caller goes on with a
// default value.
json::Value ribbon_parse(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? *value : json::Value();
}

// Looks only among stored tabs, so a layout still at its defaults has none to find. The result
// refers into the layout: don't hold it across a change to the tabs.
const TabEntry& tab_named(const RibbonLayout& layout, std::string_view name) {
  for (const TabEntry& tab : layout.tabs)
    if (tab.name == name) return tab;
  ADD_FAILURE() << "no stored tab " << name;
  // A static entry gives the reference something that outlives the call when the tab is missing,
  // so the test reports a failure instead of reading a dead object.
  static const TabEntry none;
  return none;
}

TEST(RibbonNames, CleanNameSameReserved) {
  EXPECT_EQ(ribbon::clean_name("  My\tTab \n"), "MyTab");  // a tab inside is a control character
  // The literals are split because a hex escape takes in every hex digit after it: B, C and D
  // would otherwise become part of the escapes. The removed characters are U+0001, DEL and U+0080,
  // the last one two bytes long in UTF-8.
  EXPECT_EQ(ribbon::clean_name("A\x01" "B\x7f" "C\xc2\x80" "D"), "ABCD");
  // The ideographic space U+3000 is trimmed like an ASCII space, and a name with nothing left
  // gives no value rather than an empty string.
  EXPECT_EQ(ribbon::clean_name(" \u3000 "), std::nullopt);
  EXPECT_EQ(ribbon::clean_name("\x01\x02"), std::nullopt);
  // 70 characters: the first 64 kept, then trimmed again.
  const std::string seventy = std::string(63, 'x') + " " + std::string(6, 'y');
  // The 64th character is the space, so the cut leaves it at the end and the second trim takes it
  // off, leaving 63.
  EXPECT_EQ(ribbon::clean_name(seventy), std::string(63, 'x'));
  // Characters, not bytes; controls don't count.
  std::string wide;
  // Each round adds one two-byte letter and one control. If controls counted toward the 64, only
  // 32 letters would be kept.
  for (int k = 0; k < 70; ++k) wide += "\xc3\xa9\x01";
  std::string expected;
  for (int k = 0; k < 64; ++k) expected += "\xc3\xa9";
  EXPECT_EQ(ribbon::clean_name(wide), expected);

  // Case is ignored outside ASCII too, but spaces are not: callers have to clean a name before
  // comparing it.
  EXPECT_TRUE(ribbon::same("ÉQUATION", "équation"));
  EXPECT_FALSE(ribbon::same("Home", "Home "));
  // Reserved names go beyond the twelve default tabs: File and names such as Table Design are
  // taken as well, in whatever case.
  for (std::string_view name : {"file", "HOME", "help", "table design", "SmartArt DESIGN", "Equation"})
    EXPECT_TRUE(ribbon::reserved(name)) << name;
  // Only whole names are reserved. `Home 2` has to stay free, since numbering is how new_tab gets
  // around a reserved name.
  for (std::string_view name : {"Tools", "New Tab", "Home 2", "Table"}) EXPECT_FALSE(ribbon::reserved(name)) << name;
}

TEST(RibbonShift, ClampsAndSaturates) {
  struct Case {
    size_t index;
    int64_t by;
    Names want;
  };
  // An item moves by the given distance and stops at either end: d at 3 moved by -2 lands at 1.
  // The INT64 extremes are there because adding them to an index without saturating would
  // overflow.
  const Case cases[] = {
      {0, 1, {"b", "a", "c", "d"}},
      {3, -2, {"a", "d", "b", "c"}},
      {1, 0, {"a", "b", "c", "d"}},
      {1, INT64_MAX, {"a", "c", "d", "b"}},
      {2, INT64_MIN, {"c", "a", "b", "d"}},
      {3, INT64_MAX, {"a", "b", "c", "d"}},
      {0, -5, {"a", "b", "c", "d"}},
  };
  for (const Case& c : cases) {
    Names list = {"a", "b", "c", "d"};
    ribbon::shift(list, c.index, c.by);
    EXPECT_EQ(list, c.want) << c.index << " by " << c.by;
  }
  // Index 0 is already out of range for an empty list, so shift has to leave before it touches an
  // element.
  Names empty;
  ribbon::shift(empty, 0, 3);
  EXPECT_TRUE(empty.empty());
}

TEST(RibbonLayout, DefaultsAndJson) {
  RibbonLayout layout;
  EXPECT_EQ(tab_names(layout), defaults_with({}));
  // With no toolbar stored, the effective one is this default list.
  EXPECT_EQ(layout.effective_qat(), (Names{"file.save", "edit.undo", "edit.redo"}));
  EXPECT_EQ(ribbon::default_tabs().size(), 12u);

  TabEntry tab{"Mine", true, true, {CustomGroup{"G", {"edit.find"}}, CustomGroup{"Empty", {}}}};
  // Keys come out in alphabetical order, and an empty group still writes its empty command list.
  EXPECT_EQ(tab.to_json().to_compact(),
            R"({"custom":true,"groups":[{"commands":["edit.find"],"name":"G"},{"commands":[],"name":"Empty"}],)"
            R"("hidden":true,"name":"Mine"})");
  // False flags and an empty group list are left out, so a plain built-in tab shrinks to its name.
  EXPECT_EQ((TabEntry{"Home", false, false, {}}).to_json().to_compact(), R"({"name":"Home"})");
}

TEST(RibbonLayout, HideAndShow) {
  RibbonLayout layout;
  // The first change writes out all twelve tabs, even though only one of them differs from its
  // default.
  ASSERT_TRUE(layout.set_hidden("Home", true).has_value());
  ASSERT_EQ(layout.tabs.size(), 12u);
  EXPECT_TRUE(layout.tabs[0].hidden);
  ASSERT_TRUE(layout.set_hidden("Home", false).has_value());
  EXPECT_TRUE(layout.tabs.empty());  // back to the defaults

  // File is a reserved name but not a tab of the layout, so it can't be hidden. Lookup is exact,
  // which is why `home` fails too, although name clashes ignore case.
  EXPECT_EQ(layout.set_hidden("File", true).error(), "no tab `File`");
  EXPECT_EQ(layout.set_hidden("home", true).error(), "no tab `home`");
  EXPECT_EQ(layout, RibbonLayout{});
}

TEST(RibbonLayout, NewTab) {
  RibbonLayout layout;
  // Without a name the tab is called New Tab, and without an anchor it goes to the end. It starts
  // as a visible custom tab holding one empty group.
  EXPECT_EQ(layout.new_tab(std::nullopt, std::nullopt), "New Tab");
  EXPECT_EQ(tab_names(layout), defaults_with({{12, "New Tab"}}));
  EXPECT_EQ(tab_named(layout, "New Tab"), (TabEntry{"New Tab", true, false, {CustomGroup{"New Group", {}}}}));
  EXPECT_EQ(layout.new_tab(std::nullopt, std::nullopt), "New Tab 2");
  // The clash is found without regard to case, but the typed spelling is kept. `New Tab` and `New
  // Tab 2` are both taken, so the number is 3, and the tab goes right after Home.
  EXPECT_EQ(layout.new_tab("new tab", "Home"), "new tab 3");
  // A reserved name isn't refused here; it gets a number like any other taken name.
  EXPECT_EQ(layout.new_tab("home", std::nullopt), "home 2");
  EXPECT_EQ(layout.new_tab("  Table Design ", "Review"), "Table Design 2");
  EXPECT_EQ(layout.new_tab("File", std::nullopt), "File 2");
  // Two tabs sit after their anchors, Home and Review. The other four follow Help in the order
  // they were made, and 12 defaults plus 2 inserted tabs put the first of them at 14.
  EXPECT_EQ(tab_names(layout), defaults_with({{1, "new tab 3"},
                                              {9, "Table Design 2"},
                                              {14, "New Tab"},
                                              {15, "New Tab 2"},
                                              {16, "home 2"},
                                              {17, "File 2"}}));

  const RibbonLayout before = layout;
  EXPECT_EQ(layout.new_tab(" \t ", std::nullopt).error(), "a tab needs a name");
  // Both the name and the anchor are bad here, and the name is reported: it is checked first.
  EXPECT_EQ(layout.new_tab(" \t ", "Nowhere").error(), "a tab needs a name");
  EXPECT_EQ(layout.new_tab("Tools", "Nowhere").error(), "no tab `Nowhere`");
  EXPECT_EQ(layout, before);

  // 64 tabs at most.
  while (layout.effective_tabs().size() < ribbon::MAX_TABS) ASSERT_TRUE(layout.new_tab("T", std::nullopt).has_value());
  // The loop counted effective tabs, so the twelve defaults use up part of the 64.
  const RibbonLayout full = layout;
  EXPECT_EQ(layout.new_tab("T", std::nullopt).error(), "too many tabs");
  EXPECT_EQ(layout, full);
}

TEST(RibbonLayout, NewGroup) {
  RibbonLayout layout;
  // Built-in tabs take custom groups too, and the default name is numbered separately on each tab:
  // Home gets its own New Group below.
  EXPECT_EQ(layout.new_group("Review", std::nullopt), "New Group");
  EXPECT_EQ(layout.new_group("Review", "new group"), "new group 2");
  EXPECT_EQ(layout.new_group("Review", " Home "), "Home");  // tab names play no part
  EXPECT_EQ(layout.new_group("Home", std::nullopt), "New Group");
  // Refers into the layout's stored tabs, so it is read only before the next group is added.
  const TabEntry& review = tab_named(layout, "Review");
  ASSERT_EQ(review.groups.size(), 3u);
  EXPECT_EQ(review.groups[1].name, "new group 2");

  const RibbonLayout before = layout;
  EXPECT_EQ(layout.new_group("Review", "\x01").error(), "a group needs a name");
  EXPECT_EQ(layout.new_group("review", std::nullopt).error(), "no tab `review`");
  EXPECT_EQ(layout, before);

  // Help can be found among the stored tabs because the groups added above already made the layout
  // store its whole list.
  while (tab_named(layout, "Help").groups.size() < ribbon::MAX_GROUPS)
    ASSERT_TRUE(layout.new_group("Help", std::nullopt).has_value());
  // The first group carries no number and the second is 2, so the 64th ends in 64.
  EXPECT_EQ(tab_named(layout, "Help").groups.back().name, "New Group 64");
  EXPECT_EQ(layout.new_group("Help", "x").error(), "too many groups on this tab");
}

TEST(RibbonLayout, AddCommands) {
  const Registry registry = ribbon_registry();
  RibbonLayout layout;
  ASSERT_EQ(layout.new_group("Home", "Mine"), "Mine");
  // The answer is true when the command was added, false when the group already had it, and an
  // error when the request can't be met.
  EXPECT_EQ(layout.add(registry, "Home", "Mine", "edit.find", std::nullopt), true);
  EXPECT_EQ(layout.add(registry, "Home", "Mine", "edit.replace", std::nullopt), true);
  // The last argument names the command to insert after. An anchor the group doesn't have is no
  // error: the command goes to the end, as `file.save` does next.
  EXPECT_EQ(layout.add(registry, "Home", "Mine", "format.bold", "edit.find"), true);
  EXPECT_EQ(layout.add(registry, "Home", "Mine", "file.save", "not.there"), true);
  // Adding a command again neither moves nor repeats it, as the order checked below shows.
  EXPECT_EQ(layout.add(registry, "Home", "Mine", "edit.find", std::nullopt), false);
  EXPECT_EQ(tab_named(layout, "Home").groups[0].commands,
            (Names{"edit.find", "format.bold", "edit.replace", "file.save"}));

  const RibbonLayout before = layout;
  // The tab is missing as well, but the unknown command is reported: the registry is asked first.
  EXPECT_EQ(layout.add(registry, "Nope", "Mine", "edit.gone", std::nullopt).error(), "unknown command `edit.gone`");
  EXPECT_EQ(layout.add(registry, "Nope", "Mine", "edit.undo", std::nullopt).error(), "no tab `Nope`");
  // Group names are matched exactly on lookup, as tab names are.
  EXPECT_EQ(layout.add(registry, "Home", "mine", "edit.undo", std::nullopt).error(),
            "tab `Home` has no custom group `mine`");
  EXPECT_EQ(layout, before);

  // 200 commands at most; a command already there still answers false.
  std::vector<std::string> ids;
  // One id more than a group may hold. ribbon_registry has too few commands to reach the limit, so
  // these get a registry of their own.
  for (int k = 0; k < 201; ++k) ids.push_back("cmd.n" + std::to_string(k));
  std::vector<CommandSpec> many;
  for (const std::string& id : ids) many.push_back({id, "N", "Tools", "", "{}"});
  const Registry big(many);
  ASSERT_EQ(layout.new_group("Help", std::nullopt), "New Group");
  for (int k = 0; k < 200; ++k) ASSERT_EQ(layout.add(big, "Help", "New Group", ids[k], std::nullopt), true);
  const RibbonLayout full = layout;
  EXPECT_EQ(layout.add(big, "Help", "New Group", ids[200], std::nullopt).error(), "too many commands in this group");
  // The check for a command already present has to come before the limit, or a full group would
  // answer with an error here.
  EXPECT_EQ(layout.add(big, "Help", "New Group", ids[7], std::nullopt), false);
  EXPECT_EQ(layout, full);
}

TEST(RibbonLayout, Remove) {
  const Registry registry = ribbon_registry();
  RibbonLayout layout;
  ASSERT_TRUE(layout.new_group("Review", "Mine").has_value());
  ASSERT_TRUE(layout.add(registry, "Review", "Mine", "edit.find", std::nullopt).has_value());
  ASSERT_TRUE(layout.new_tab("Tools", std::nullopt).has_value());

  const RibbonLayout before = layout;
  // Without a group the call is aimed at the tab itself, and a built-in tab can't be removed.
  // Naming a command without a group changes nothing about that, as the next case shows.
  EXPECT_EQ(layout.remove("Review", std::nullopt, std::nullopt).error(), "`Review` is a built-in tab: hide it instead");
  EXPECT_EQ(layout.remove("Review", std::nullopt, "edit.find").error(), "`Review` is a built-in tab: hide it instead");
  EXPECT_EQ(layout.remove("Reviews", "Mine", std::nullopt).error(), "no tab `Reviews`");
  EXPECT_EQ(layout.remove("Review", "Other", std::nullopt).error(), "tab `Review` has no custom group `Other`");
  EXPECT_EQ(layout.remove("Review", "Mine", "edit.replace").error(), "`Mine` doesn't have `edit.replace`");
  EXPECT_EQ(layout, before);

  // The arguments set how deep the removal goes: with a command only that command leaves, and the
  // emptied group stays until it is removed by name.
  ASSERT_TRUE(layout.remove("Review", "Mine", "edit.find").has_value());
  EXPECT_TRUE(tab_named(layout, "Review").groups[0].commands.empty());
  ASSERT_TRUE(layout.remove("Review", "Mine", std::nullopt).has_value());
  EXPECT_TRUE(tab_named(layout, "Review").groups.empty());
  // Tools was the last difference from the defaults, since Review has no groups any more, so the
  // stored list is dropped altogether.
  ASSERT_TRUE(layout.remove("Tools", std::nullopt, std::nullopt).has_value());
  EXPECT_TRUE(layout.tabs.empty());  // nothing left but the defaults
}

TEST(RibbonLayout, Rename) {
  RibbonLayout layout;
  ASSERT_TRUE(layout.new_tab("Tools", std::nullopt).has_value());
  ASSERT_TRUE(layout.new_tab("Extras", std::nullopt).has_value());
  ASSERT_TRUE(layout.new_group("Review", "Mine").has_value());
  ASSERT_TRUE(layout.new_group("Review", "Theirs").has_value());

  const RibbonLayout before = layout;
  // Without a group a case renames the tab, otherwise the named group on that tab.
  struct Failure {
    std::string_view tab;
    std::optional<std::string_view> group;
    std::string_view name;
    std::string_view message;
  };
  // New names are cleaned before they are compared, so ` EXTRAS ` clashes with Extras and the
  // message shows it trimmed. `file` is refused like a taken name although no such tab is listed.
  const Failure failures[] = {
      {"Tools", std::nullopt, " \x01 ", "the new name is empty"},
      {"tools", std::nullopt, "X", "no tab `tools`"},
      {"Review", std::nullopt, "Critique", "`Review` is a built-in tab and keeps its name"},
      {"Tools", std::nullopt, "view", "there is already a tab named `view`"},
      {"Tools", std::nullopt, " EXTRAS ", "there is already a tab named `EXTRAS`"},
      {"Tools", std::nullopt, "file", "there is already a tab named `file`"},
      {"Review", "Nope", "X", "tab `Review` has no custom group `Nope`"},
      {"Review", "Mine", "THEIRS", "`Review` already has a group named `THEIRS`"},
  };
  for (const Failure& f : failures) {
    EXPECT_EQ(layout.rename(f.tab, f.group, f.name).error(), f.message) << f.name;
    EXPECT_EQ(layout, before);
  }

  EXPECT_EQ(layout.rename("Tools", std::nullopt, "  TOOLS "), "TOOLS");  // case alone may change
  // Lookup is exact, so each rename has to use the spelling that the one before it left behind.
  EXPECT_EQ(layout.rename("TOOLS", std::nullopt, "Kit"), "Kit");
  EXPECT_EQ(layout.rename("Review", "Mine", "mine"), "mine");
  EXPECT_EQ(layout.rename("Review", "mine", "Ours"), "Ours");
  // A renamed tab keeps its place: Kit still stands where Tools was, ahead of Extras.
  EXPECT_EQ(tab_names(layout), defaults_with({{12, "Kit"}, {13, "Extras"}}));
  EXPECT_EQ(tab_named(layout, "Review").groups[0].name, "Ours");
}

TEST(RibbonLayout, MoveBy) {
  const Registry registry = ribbon_registry();
  RibbonLayout layout;
  ASSERT_TRUE(layout.new_tab("Kit", std::nullopt).has_value());
  // Kit starts at 12, behind the defaults, and the smallest possible distance stops at the front
  // instead of wrapping around.
  EXPECT_TRUE(layout.move_by("Kit", std::nullopt, std::nullopt, INT64_MIN).has_value());
  EXPECT_EQ(tab_names(layout), defaults_with({{0, "Kit"}}));
  // A command given without a group has no effect, and the tab itself moves, here from 0 to 3.
  EXPECT_TRUE(layout.move_by("Kit", std::nullopt, "ignored", 3).has_value());
  EXPECT_EQ(tab_names(layout), defaults_with({{3, "Kit"}}));
  EXPECT_TRUE(layout.move_by("Home", std::nullopt, std::nullopt, INT64_MAX).has_value());
  // Built-in tabs move as well: Home leaves the front and goes behind all the others.
  Names want = defaults_with({{3, "Kit"}});
  want.erase(want.begin());
  want.push_back("Home");
  EXPECT_EQ(tab_names(layout), want);

  ASSERT_TRUE(layout.new_group("Kit", "Second").has_value());
  // new_tab had already given Kit a New Group, so Second starts at 1 and one step back makes it
  // first.
  ASSERT_TRUE(layout.move_by("Kit", "Second", std::nullopt, -1).has_value());
  EXPECT_EQ(tab_named(layout, "Kit").groups[0].name, "Second");
  for (std::string_view id : {"edit.find", "edit.replace", "format.bold"})
    ASSERT_TRUE(layout.add(registry, "Kit", "Second", id, std::nullopt).has_value());
  // With both a group and a command given, only the command moves, here from 0 to 1 within its
  // group.
  ASSERT_TRUE(layout.move_by("Kit", "Second", "edit.find", 1).has_value());
  EXPECT_EQ(tab_named(layout, "Kit").groups[0].commands, (Names{"edit.replace", "edit.find", "format.bold"}));

  const RibbonLayout before = layout;
  EXPECT_EQ(layout.move_by("kit", std::nullopt, std::nullopt, 1).error(), "no tab `kit`");
  EXPECT_EQ(layout.move_by("Kit", "Third", std::nullopt, 1).error(), "tab `Kit` has no custom group `Third`");
  EXPECT_EQ(layout.move_by("Kit", "Second", "file.save", 1).error(), "`Second` doesn't have `file.save`");
  EXPECT_EQ(layout, before);

  // Moving the defaults back into place stores nothing.
  RibbonLayout plain;
  // Help goes from 11 to 9 and back to 11. The list is stored only while the order differs from
  // the default.
  ASSERT_TRUE(plain.move_by("Help", std::nullopt, std::nullopt, -2).has_value());
  EXPECT_FALSE(plain.tabs.empty());
  ASSERT_TRUE(plain.move_by("Help", std::nullopt, std::nullopt, 2).has_value());
  EXPECT_TRUE(plain.tabs.empty());
}

TEST(RibbonLayout, QuickAccessToolbar) {
  const Registry registry = ribbon_registry();
  RibbonLayout layout;
  // `edit.undo` is on the default toolbar already, so this adds nothing and must not turn the
  // defaults into a stored copy.
  EXPECT_EQ(layout.qat_add(registry, "edit.undo", std::nullopt), false);
  EXPECT_FALSE(layout.qat.has_value());  // a default toolbar stays default
  EXPECT_EQ(layout.qat_remove("edit.find"), false);
  EXPECT_FALSE(layout.qat.has_value());
  // The first real change writes out the default list without the removed id. From here on the
  // toolbar no longer follows the defaults.
  EXPECT_EQ(layout.qat_remove("file.save"), true);
  EXPECT_EQ(layout.qat, (Names{"edit.undo", "edit.redo"}));
  EXPECT_EQ(layout.qat_add(registry, "edit.find", "edit.undo"), true);
  EXPECT_EQ(layout.qat_add(registry, "format.bold", "missing"), true);
  EXPECT_EQ(layout.effective_qat(), (Names{"edit.undo", "edit.find", "edit.redo", "format.bold"}));
  // Bold goes from last to first, giving bold, undo, find, redo; then undo moves one place and
  // changes places with find.
  ASSERT_TRUE(layout.qat_move("format.bold", INT64_MIN).has_value());
  ASSERT_TRUE(layout.qat_move("edit.undo", 1).has_value());
  EXPECT_EQ(layout.effective_qat(), (Names{"format.bold", "edit.find", "edit.undo", "edit.redo"}));

  const RibbonLayout before = layout;
  EXPECT_EQ(layout.qat_move("file.save", 1).error(), "`file.save` isn't on the Quick Access Toolbar");
  EXPECT_EQ(layout.qat_add(registry, "edit.gone", std::nullopt).error(), "unknown command `edit.gone`");
  EXPECT_EQ(layout, before);

  for (std::string_view id : {"format.bold", "edit.find", "edit.undo", "edit.redo"}) EXPECT_TRUE(layout.qat_remove(id));
  // An empty stored list and no stored list are different states: the first shows no commands, the
  // second shows the default three. Only a reset leads back to the second.
  EXPECT_EQ(layout.qat, Names{});  // an emptied toolbar stays stored
  layout.reset_qat();
  EXPECT_EQ(layout, RibbonLayout{});

  // A full toolbar refuses new ids, but not known ones or unknown commands first.
  RibbonLayout full;
  full.qat = Names{};
  // Fills the list directly, since all ids but the first are unknown to the registry and qat_add
  // would refuse them.
  for (int k = 0; k < 200; ++k) full.qat->push_back(k == 0 ? "edit.find" : "x." + std::to_string(k));
  EXPECT_EQ(full.qat_add(registry, "edit.replace", std::nullopt).error(), "the Quick Access Toolbar is full");
  EXPECT_EQ(full.qat_add(registry, "edit.gone", std::nullopt).error(), "unknown command `edit.gone`");
  EXPECT_EQ(full.qat_add(registry, "edit.find", std::nullopt), false);
}

TEST(RibbonLayout, ResetsAndRetainKnown) {
  const Registry registry = ribbon_registry();
  // Reading doesn't ask a registry about ids, so the `gone` ones get through and are left for
  // retain_known to drop.
  RibbonLayout layout = RibbonLayout::from_value(ribbon_parse(R"({
    "tabs": [{"name": "Kit", "custom": true,
              "groups": [{"name": "G", "commands": ["edit.find", "gone.one", "format.bold"]},
                         {"name": "Empty", "commands": ["gone.two"]}]}],
    "qat": ["gone.three", "file.save"]})"));
  layout.retain_known(registry);
  const TabEntry& kit = tab_named(layout, "Kit");
  ASSERT_EQ(kit.groups.size(), 2u);
  EXPECT_EQ(kit.groups[0].commands, (Names{"edit.find", "format.bold"}));
  // A group that loses its last command is kept, empty.
  EXPECT_TRUE(kit.groups[1].commands.empty());
  EXPECT_EQ(layout.qat, (Names{"file.save"}));

  RibbonLayout keep_default;
  // With an empty registry no default id is known, yet an unset toolbar has to stay unset instead
  // of becoming a stored empty list.
  keep_default.retain_known(Registry({}));
  EXPECT_FALSE(keep_default.qat.has_value());

  // The two resets are independent: this one clears the tabs and leaves the toolbar stored.
  layout.reset_ribbon();
  EXPECT_TRUE(layout.tabs.empty());
  EXPECT_EQ(layout.qat, (Names{"file.save"}));
  layout.reset_qat();
  EXPECT_EQ(layout, RibbonLayout{});
}

TEST(RibbonFromValue, NormalizesTabs) {
  struct Case {
    std::string_view json;
    Names tabs;
  };
  // Default tabs missing from the input are put back around those listed, so Kit stays directly
  // before Review in the fourth case. In the last case `"custom": 1` doesn't count as true, which
  // makes that Kit an unknown built-in name; `kit` is then the first valid one, and `KIT` repeats
  // it.
  const Case cases[] = {
      {R"(null)", defaults_with({})},
      {R"({"tabs": 3, "qat": "x"})", defaults_with({})},
      {R"({"tabs": [{"name": "File"}, {"name": "Kit", "custom": true}]})", defaults_with({{12, "Kit"}})},
      {R"({"tabs": [{"name": "Kit", "custom": true}, {"name": "Review"}]})",
       {"Home", "Insert", "Draw", "Design", "Layout", "References", "Mailings", "Kit", "Review", "View", "Developer",
        "Zotero", "Help"}},
      // Built-in names only exactly; reserved custom names and repeats dropped.
      {R"({"tabs": [{"name": "help"}, {"name": "Help", "custom": true}, {"name": "Zotero"},
                    {"name": "Kit", "custom": 1}, {"name": "kit", "custom": true}, {"name": "KIT", "custom": true},
                    {"name": " \u0001 "}, {"name": 4}, "Home", {"nom": "x"}]})",
       {"Home", "Insert", "Draw", "Design", "Layout", "References", "Mailings", "Review", "View", "Developer", "Zotero",
        "Help", "kit"}},
  };
  for (const Case& c : cases) {
    const RibbonLayout layout = RibbonLayout::from_value(ribbon_parse(c.json));
    EXPECT_EQ(tab_names(layout), c.tabs) << c.json;
    EXPECT_FALSE(layout.qat.has_value());
  }
  // The defaults in their order store nothing.
  EXPECT_TRUE(RibbonLayout::from_value(ribbon_parse(R"({"tabs": [{"name": "Home"}]})")).tabs.empty());
  // Flags only from JSON true.
  const RibbonLayout flags = RibbonLayout::from_value(
      ribbon_parse(R"({"tabs": [{"name": "Home", "hidden": true}, {"name": "View", "hidden": "yes"}]})"));
  // One hidden tab is enough to store the whole list, which is why View can be looked up here too.
  ASSERT_FALSE(flags.tabs.empty());
  EXPECT_TRUE(tab_named(flags, "Home").hidden);
  EXPECT_FALSE(tab_named(flags, "View").hidden);
}

TEST(RibbonFromValue, GroupsIdsAndLimits) {
  // One character above the longest id that is kept; max_id lies exactly on the limit.
  const std::string long_id(129, 'x');
  const std::string max_id(128, 'y');
  const RibbonLayout layout = RibbonLayout::from_value(ribbon_parse(
      R"({"tabs": [{"name": "  Kit  ", "custom": true, "groups": [
           {"name": "Mine", "commands": ["a.b", "", 7, "a.b", ")" + long_id + R"(", ")" + max_id + R"(", "c.d"]},
           {"name": "MINE", "commands": ["e.f"]},
           {"name": "", "commands": []}, "G", {"name": "Other"}]}],
         "qat": []})"));
  const TabEntry& kit = tab_named(layout, "Kit");
  // `MINE` repeats `Mine` and is dropped along with its command, not merged. The group without a
  // name and the bare string go as well, while `Other` is kept though it lists no commands.
  ASSERT_EQ(kit.groups.size(), 2u);
  EXPECT_EQ(kit.groups[0].name, "Mine");
  EXPECT_EQ(kit.groups[0].commands, (Names{"a.b", max_id, "c.d"}));
  EXPECT_EQ(kit.groups[1], (CustomGroup{"Other", {}}));
  // An empty array is read as an emptied toolbar, unlike a value of the wrong type, which leaves
  // the toolbar unset.
  EXPECT_EQ(layout.qat, Names{});
  EXPECT_TRUE(layout.effective_qat().empty());

  // Read limits: 64 tabs, 64 groups, 200 ids in a group or on the toolbar.
  json::Value tabs;
  for (int k = 0; k < 70; ++k)
    tabs.push(json::Value::object({{"name", json::Value("T" + std::to_string(k))}, {"custom", json::Value(true)}}));
  json::Value groups;
  for (int k = 0; k < 70; ++k) groups.push(json::Value::object({{"name", json::Value("G" + std::to_string(k))}}));
  json::Value ids;
  for (int k = 0; k < 250; ++k) ids.push(json::Value("id." + std::to_string(k)));
  json::Value first_tab = json::Value::object({{"name", json::Value("Home")}, {"groups", groups}});
  // Only the first of the 70 groups gets the ids, so both limits can be checked on one tab.
  first_tab.get("groups")->as_array()->at(0).set("commands", ids);
  // Home is put in front because only the first 64 entries are read; at the end it would be cut.
  tabs.as_array()->insert(tabs.as_array()->begin(), first_tab);
  // The cap applies to the entries read, so the result may exceed the 64 at which new_tab stops.
  const RibbonLayout big = RibbonLayout::from_value(json::Value::object({{"tabs", tabs}, {"qat", ids}}));
  // Home and 63 custom tabs read, then the 11 missing defaults restored.
  EXPECT_EQ(big.tabs.size(), 64u + 11u);
  EXPECT_EQ(tab_named(big, "Home").groups.size(), 64u);
  EXPECT_EQ(tab_named(big, "Home").groups[0].commands.size(), 200u);
  EXPECT_EQ(big.qat->size(), 200u);
  // The first 200 ids are kept and the tail is cut.
  EXPECT_EQ(big.qat->back(), "id.199");
}

}  // namespace
}  // namespace brivel::engine
