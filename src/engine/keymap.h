#pragma once
// KeyMap: the user's keyboard customisation, held by the session and kept
// across documents. Keys are written in their canonical key text
// ([Mod+][Ctrl+][Alt+][Shift+] and one key name). A new key map is empty:
// every built-in binding applies and there are no user bindings.
//
// Built-in bindings come from the command table: the shortcut text of each
// CommandSpec, alternatives joined by " / ". A key's built-in command is the
// first command in registry order that lists it. The user binds further keys
// (`assigned`) and switches built-in keys off (`removed`); a user binding
// wins over a built-in one, and a removed key runs nothing unless the user
// bound it.

#include "engine/fwd.h"
#include "json/fwd.h"

#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine {

struct KeyMap {
  /// The user's own bindings: key text → command id, by ascending key text.
  std::map<std::string, std::string> assigned;
  /// Key texts whose built-in binding is switched off.
  std::set<std::string> removed;

  /// The command that the key (any spelling `keymap::normalize` accepts)
  /// runs now, or nullptr: a user binding whose command is still in the
  /// registry, else nothing when the key is removed, else its built-in
  /// command.
  const CommandSpec* resolve(const Registry& registry, std::string_view key) const;

  /// Binds the key to the command. Returns the id of the command that the
  /// key ran before when that was another command. Binding a command's own
  /// built-in key brings the built-in binding back instead of adding a user
  /// binding; binding a key with another built-in command also switches
  /// that built-in binding off for good. Fails (changing nothing) with
  /// "unknown command `{id}`" or "`{key}` isn't a key (e.g. …)".
  [[nodiscard]] std::expected<std::optional<std::string>, std::string> assign(const Registry& registry,
                                                                              std::string_view command,
                                                                              std::string_view key);

  /// Unbinds the key from the command: false (changing nothing) when the
  /// key doesn't run that command now. Fails with "`{key}` isn't a key (e.g. …)".
  [[nodiscard]] std::expected<bool, std::string> remove(const Registry& registry, std::string_view command,
                                                        std::string_view key);

  /// The keys that run the command now: its built-in alternatives in their
  /// order, then the user's keys in ascending order, without duplicates.
  std::vector<std::string> keys_for(const Registry& registry, std::string_view command) const;

  /// {"assigned": {key: id, ...}, "removed": [key, ...]}.
  json::Value to_json() const;

  friend bool operator==(const KeyMap&, const KeyMap&) = default;
};

namespace keymap {

/// Longest key text accepted, in bytes, after trimming.
inline constexpr size_t MAX_KEY_BYTES = 48;

/// The canonical key text of `text`, or nothing when it is not a key.
/// Modifiers (mod, ctrl, alt, shift in any case and order, each counted
/// once) come out as "Mod+", "Ctrl+", "Alt+", "Shift+" in that order; the
/// key is one character in upper case, a named key ("PageUp") or a
/// function key F1 to F24. The plus key is written "++".
std::optional<std::string> normalize(std::string_view text);

/// The message for a text that is not a key: "`{text}` isn't a key (e.g. …)".
std::string not_a_key(std::string_view text);

/// The built-in command of a canonical key text, or nullptr.
const CommandSpec* builtin(const Registry& registry, std::string_view key);

}  // namespace keymap
}  // namespace brivel::engine
