#include "engine/command.h"
#include "engine/keymap.h"
#include "json/value.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace brivel::engine {
namespace {

// Shortcuts as the command table writes them, with an alternative that is no
// key and a key that two commands claim (the first one owns it).
Registry key_registry() {
  return Registry({
      {"file.save", "Save", "File", "Mod+S / Shift+F12", "{}"},
      {"edit.undo", "Undo", "Quick Access Toolbar", "Mod+Z", "{}"},
      {"edit.redo", "Redo", "Quick Access Toolbar", "Mod+Y / Mod+Shift+Z", "{}"},
      {"format.bold", "Bold", "Home › Font", "Mod+B / Cmd+B / Ctrl+Shift+B", "{}"},
      {"format.strong", "Strong", "Home › Font", "Mod+B", "{}"},
      {"edit.find", "Find", "Home › Editing", "", "{}"},
      {"edit.replace", "Replace", "Home › Editing", "", "{}"},
  });
}

std::string id_of(const CommandSpec* spec) { return spec ? std::string(spec->id) : "(none)"; }

// What assign() answered: the earlier command's id, "(none)", or the message.
std::string answer(const std::expected<std::optional<std::string>, std::string>& result) {
  if (!result) return "error: " + result.error();
  return result->value_or("(none)");
}

TEST(KeyNormalize, CanonicalSpellings) {
  struct Case {
    std::string_view text;
    std::optional<std::string_view> key;
  };
  const Case cases[] = {
      // modifier order, case, repetition and surrounding white space
      {"  ctrl+shift+k\t", "Ctrl+Shift+K"},
      {"shift+ctrl+K", "Ctrl+Shift+K"},
      {"Ctrl+Shift+K", "Ctrl+Shift+K"},
      {"MOD+alt+f7", "Mod+Alt+F7"},
      {"Mod+Shift+Alt+V", "Mod+Alt+Shift+V"},
      {"shift+alt+ctrl+mod+x", "Mod+Ctrl+Alt+Shift+X"},
      {"ctrl+ctrl+a", "Ctrl+A"},
      {"Ctrl++Alt+q", "Ctrl+Alt+Q"},  // empty modifier pieces are skipped
      {"\u2003Alt+F4\u3000", "Alt+F4"},   // Unicode white space is trimmed
      // named keys
      {"pageup", "PageUp"},
      {"ESCAPE", "Escape"},
      {"ctrl+backspace", "Ctrl+Backspace"},
      {"Shift+insert", "Shift+Insert"},
      {"space", "Space"},
      // single characters in full upper case
      {"Ctrl+é", "Ctrl+É"},
      {"alt+ß", "Alt+SS"},
      {"ctrl+1", "Ctrl+1"},
      {"Mod+/", "Mod+/"},
      {"f", "F"},
      // function keys
      {"F24", "F24"},
      {"f007", "F7"},
      {"F1", "F1"},
      {"F25", std::nullopt},
      {"F0", std::nullopt},
      {"F-1", std::nullopt},
      {"F+1", std::nullopt},  // F is no modifier
      {"f1a", std::nullopt},
      {"F000000000000000000000000000000000000000000003", "F3"},
      // the plus key
      {"Ctrl++", "Ctrl++"},
      {"++", "+"},
      {"mod+shift++", "Mod+Shift++"},
      {"+", std::nullopt},
      // not keys
      {"Ctrl+", std::nullopt},
      {"Ctrl+Shift", std::nullopt},
      {"Cmd+K", std::nullopt},
      {"Control+K", std::nullopt},
      {"Ctrl + K", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"Ctrl+\t", std::nullopt},
      {"Ctrl+\x7f", std::nullopt},
      {"Ctrl+\xc2\x85", std::nullopt},  // U+0085, a control character
      {"Ctrl+\xff", std::nullopt},      // not UTF-8
      {"Ctrl+Enterr", std::nullopt},
      {"Ctrl+ab", std::nullopt},
      {"Mod+Ctrl+Alt+Shift+Backspace_____________________", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<std::string> got = keymap::normalize(c.text);
    if (c.key) {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, *c.key);
    } else {
      EXPECT_FALSE(got.has_value()) << *got;
    }
  }
}

TEST(KeyNormalize, LengthLimitCountsTrimmedBytes) {
  // "mod+ctrl+alt+shift+" is 19 bytes; a 29-byte key name makes 48.
  const std::string modifiers = "mod+ctrl+alt+shift+";
  std::string exactly_48 = modifiers + "F" + std::string(27, '0') + "1";
  ASSERT_EQ(exactly_48.size(), 48u);
  EXPECT_EQ(keymap::normalize("  " + exactly_48 + "  "), "Mod+Ctrl+Alt+Shift+F1");
  EXPECT_EQ(keymap::normalize(modifiers + "F" + std::string(28, '0') + "1"), std::nullopt);
  EXPECT_EQ(keymap::normalize(std::string(48, '+') + "a"), std::nullopt);
}

TEST(KeyMapResolve, UserBindingsOverBuiltIns) {
  const Registry registry = key_registry();
  KeyMap map;
  // Built-ins: every normalised alternative, the first command owning a key.
  EXPECT_EQ(id_of(map.resolve(registry, "mod+s")), "file.save");
  EXPECT_EQ(id_of(map.resolve(registry, "shift+f12")), "file.save");
  EXPECT_EQ(id_of(map.resolve(registry, "Shift+Mod+Z")), "edit.redo");
  EXPECT_EQ(id_of(map.resolve(registry, "Mod+B")), "format.bold");
  EXPECT_EQ(id_of(map.resolve(registry, "Ctrl+Shift+B")), "format.bold");
  EXPECT_EQ(id_of(keymap::builtin(registry, "Mod+B")), "format.bold");
  EXPECT_EQ(id_of(map.resolve(registry, "Mod+Q")), "(none)");
  EXPECT_EQ(id_of(map.resolve(registry, "not a key")), "(none)");

  map.assigned["Mod+S"] = "edit.find";
  map.assigned["Mod+F"] = "edit.find";
  map.assigned["Mod+G"] = "tools.gone";  // no longer in the registry
  map.removed = {"Mod+Z", "Mod+G"};
  EXPECT_EQ(id_of(map.resolve(registry, "mod+s")), "edit.find");
  EXPECT_EQ(id_of(map.resolve(registry, "Mod+F")), "edit.find");
  EXPECT_EQ(id_of(map.resolve(registry, "Mod+Z")), "(none)");
  EXPECT_EQ(id_of(map.resolve(registry, "Mod+G")), "(none)");
  map.removed.erase("Mod+G");
  EXPECT_EQ(id_of(map.resolve(registry, "Mod+G")), "(none)");
  map.assigned["Shift+F12"] = "tools.gone";  // passed over: the built-in applies
  EXPECT_EQ(id_of(map.resolve(registry, "Shift+F12")), "file.save");
}

TEST(KeyMapAssign, BindsRemembersAndRestores) {
  const Registry registry = key_registry();
  KeyMap map;

  // Taking a built-in key from another command.
  EXPECT_EQ(answer(map.assign(registry, "edit.find", "mod+s")), "file.save");
  EXPECT_EQ(map.assigned, (std::map<std::string, std::string>{{"Mod+S", "edit.find"}}));
  EXPECT_EQ(map.removed, (std::set<std::string>{"Mod+S"}));
  EXPECT_EQ(id_of(map.resolve(registry, "Mod+S")), "edit.find");
  // Rebinding the user key answers the user's command.
  EXPECT_EQ(answer(map.assign(registry, "edit.replace", "Mod+S")), "edit.find");
  // Binding the key to what it runs already answers nothing.
  EXPECT_EQ(answer(map.assign(registry, "edit.replace", "Mod+S")), "(none)");
  // Removing the user binding leaves the key unbound: the built-in stays off.
  EXPECT_EQ(map.remove(registry, "edit.replace", "Mod+S"), true);
  EXPECT_TRUE(map.assigned.empty());
  EXPECT_EQ(id_of(map.resolve(registry, "Mod+S")), "(none)");

  // Assigning a command's own built-in key brings the built-in back.
  map.assigned["Mod+S"] = "edit.find";
  EXPECT_EQ(answer(map.assign(registry, "file.save", "Mod+S")), "edit.find");
  EXPECT_EQ(map, KeyMap{});
  EXPECT_EQ(answer(map.assign(registry, "file.save", "Mod+S")), "(none)");
  EXPECT_EQ(map, KeyMap{});

  // A free key: a user binding without removing anything.
  EXPECT_EQ(answer(map.assign(registry, "edit.find", "ctrl+f")), "(none)");
  EXPECT_EQ(map.assigned.at("Ctrl+F"), "edit.find");
  EXPECT_TRUE(map.removed.empty());
}

TEST(KeyMapAssign, FailuresChangeNothing) {
  const Registry registry = key_registry();
  KeyMap map;
  map.assigned["Ctrl+F"] = "edit.find";
  const KeyMap before = map;
  EXPECT_EQ(map.assign(registry, "edit.nothing", "Ctrl+Q").error(), "unknown command `edit.nothing`");
  // The command is checked before the key.
  EXPECT_EQ(map.assign(registry, "edit.nothing", "Cmd+Q").error(), "unknown command `edit.nothing`");
  EXPECT_EQ(map.assign(registry, "edit.find", " Cmd+Q ").error(),
            "` Cmd+Q ` isn't a key (e.g. Mod+Shift+K, Alt+F7, F2)");
  EXPECT_EQ(map.remove(registry, "edit.find", "Ctrl+").error(), "`Ctrl+` isn't a key (e.g. Mod+Shift+K, Alt+F7, F2)");
  EXPECT_EQ(map, before);
}

TEST(KeyMapRemove, OnlyWhatTheKeyRuns) {
  const Registry registry = key_registry();
  KeyMap map;
  EXPECT_EQ(map.remove(registry, "edit.undo", "Mod+S"), false);
  EXPECT_EQ(map.remove(registry, "edit.undo", "Mod+Q"), false);
  EXPECT_EQ(map, KeyMap{});
  EXPECT_EQ(map.remove(registry, "file.save", "MOD+s"), true);
  EXPECT_EQ(map.removed, (std::set<std::string>{"Mod+S"}));
  EXPECT_EQ(map.remove(registry, "file.save", "Mod+S"), false);
  // A user key without a built-in command is just unbound.
  ASSERT_TRUE(map.assign(registry, "edit.find", "Ctrl+F").has_value());
  EXPECT_EQ(map.remove(registry, "edit.find", "ctrl+f"), true);
  EXPECT_TRUE(map.assigned.empty());
  EXPECT_EQ(map.removed, (std::set<std::string>{"Mod+S"}));
}

TEST(KeyMapKeysFor, BuiltInsThenUserKeys) {
  const Registry registry = key_registry();
  KeyMap map;
  EXPECT_EQ(map.keys_for(registry, "edit.redo"), (std::vector<std::string>{"Mod+Y", "Mod+Shift+Z"}));
  // Every alternative that normalises and runs the command: Mod+B, which
  // "format.bold" lists first, runs nothing else even while the map is
  // untouched.
  EXPECT_EQ(map.keys_for(registry, "format.bold"), (std::vector<std::string>{"Mod+B", "Ctrl+Shift+B"}));
  EXPECT_EQ(map.keys_for(registry, "format.strong"), (std::vector<std::string>{}));
  EXPECT_TRUE(map.keys_for(registry, "edit.find").empty());
  EXPECT_TRUE(map.keys_for(registry, "no.such").empty());

  ASSERT_EQ(map.remove(registry, "edit.redo", "Mod+Y"), true);
  ASSERT_TRUE(map.assign(registry, "edit.redo", "F4").has_value());
  ASSERT_TRUE(map.assign(registry, "edit.redo", "Alt+Enter").has_value());
  EXPECT_EQ(map.keys_for(registry, "edit.redo"), (std::vector<std::string>{"Mod+Shift+Z", "Alt+Enter", "F4"}));
  // Taking Mod+B from "format.bold" gives it to the user's command only.
  ASSERT_TRUE(map.assign(registry, "format.strong", "Mod+B").has_value());
  EXPECT_EQ(map.keys_for(registry, "format.strong"), (std::vector<std::string>{"Mod+B"}));
  EXPECT_EQ(map.keys_for(registry, "format.bold"), (std::vector<std::string>{"Ctrl+Shift+B"}));
  // A user key that repeats a built-in alternative is listed once.
  map.assigned["Mod+Shift+Z"] = "edit.redo";
  EXPECT_EQ(map.keys_for(registry, "edit.redo"), (std::vector<std::string>{"Mod+Shift+Z", "Alt+Enter", "F4"}));
}

TEST(KeyMapJson, SortedKeysAndList) {
  const Registry registry = key_registry();
  KeyMap map;
  EXPECT_EQ(map.to_json().to_compact(), R"({"assigned":{},"removed":[]})");
  ASSERT_TRUE(map.assign(registry, "edit.find", "Mod+S").has_value());
  ASSERT_TRUE(map.assign(registry, "edit.replace", "Alt+F7").has_value());
  ASSERT_TRUE(map.remove(registry, "edit.undo", "Mod+Z").has_value());
  EXPECT_EQ(map.to_json().to_compact(),
            R"({"assigned":{"Alt+F7":"edit.replace","Mod+S":"edit.find"},"removed":["Mod+S","Mod+Z"]})");
}

}  // namespace
}  // namespace brivel::engine
