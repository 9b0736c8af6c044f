#pragma once
// KeyMap: the user's keyboard customisation, held by the session and kept
// across documents. Keys are written in their canonical key text
// ([Mod+][Ctrl+][Alt+][Shift+] and one key name). A new key map is empty:
// every built-in binding applies and there are no user bindings.

#include <map>
#include <set>
#include <string>

namespace brivel::engine {

struct KeyMap {
  /// The user's own bindings: key text → command id, by ascending key text.
  std::map<std::string, std::string> assigned;
  /// Key texts whose built-in binding is switched off.
  std::set<std::string> removed;

  friend bool operator==(const KeyMap&, const KeyMap&) = default;
};

}  // namespace brivel::engine
