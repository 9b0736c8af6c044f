/*
 * Reduces typed key texts to one canonical spelling and decides from it which command a key runs.
 * A lookup tries the user's `assigned` bindings, then `removed`, then the registry's shortcut
 * texts, which pass through the same `normalize` on each search, so both sides compare as plain
 * strings. `resolve`, `assign`, `remove` and `keys_for` share that lookup through `resolve_key`,
 * so edits and listings agree on what a key does. The helpers below them expect a key that is
 * already canonical.
 */
#include "engine/keymap.h"

#include "base/ascii.h"
#include "engine/command.h"
#include "json/value.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>

namespace brivel::engine {
namespace keymap {
namespace {

// Matched in any letter case, but the spelling here is the one returned, so "pageup" and "PAGEUP"
// both become "PageUp".
constexpr std::array<std::string_view, 15> NAMED_KEYS = {
    "Left", "Right", "Up",     "Down",   "Home",  "End",   "PageUp", "PageDown",
    "Enter", "Tab",  "Backspace", "Delete", "Escape", "Space", "Insert",
};

// Counts the plain space (0x20) as a control, along with DEL and the range up to 0x9F.
constexpr bool is_control(char32_t c) { return c <= 0x20 || (c >= 0x7F && c <= 0x9F); }

// F1 to F24 from "f"/"F" and ASCII digits (leading zeros allowed).
std::optional<std::string> function_key(std::string_view key) {
  if (key.size() < 2 || (key[0] != 'F' && key[0] != 'f')) return std::nullopt;
  std::string_view digits = key.substr(1);
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
  // Two digits at most once leading zeros are gone, so the sum below cannot overflow: "f007" gives
  // "F7", while "F100" stops here.
  if (digits.size() > 2) return std::nullopt;
  unsigned value = 0;
  for (char c : digits) value = value * 10 + static_cast<unsigned>(c - '0');
  if (value < 1 || value > 24) return std::nullopt;
  return fmt::format("F{}", value);
}

// Tries one character first, then the named keys, then the function keys. "f" is therefore the
// letter F, and only a longer text such as "f5" can be a function key.
std::optional<std::string> key_name(std::string_view key) {
  if (key.empty()) return std::nullopt;
  const unicode::Decoded first = unicode::decode_utf8(key, 0);
  if (first.len == key.size()) {
    // Ill-formed bytes decode as U+FFFD; they name no key.
    if (first.cp == unicode::REPLACEMENT_CHARACTER && key != "\xEF\xBF\xBD") return std::nullopt;
    // A space character names no key; that key has to be spelled "Space".
    if (is_control(first.cp) || unicode::is_white_space(first.cp)) return std::nullopt;
    std::string upper;
    // ASCII needs no case tables (and most shortcuts are ASCII).
    if (first.cp < 0x80) upper += first.cp >= 'a' && first.cp <= 'z' ? static_cast<char>(first.cp - 'a' + 'A') : key[0];
    else unicode::append_upper(upper, first.cp);
    return upper;
  }
  for (std::string_view name : NAMED_KEYS)
    if (ascii::iequals(key, name)) return std::string(name);
  return function_key(key);
}

// Calls `visit` with each normalised alternative of a shortcut text, in
// order; alternatives that are not keys are passed over. Stops when `visit`
// returns true.
template <typename Visit>
bool for_each_alternative(std::string_view shortcut, Visit&& visit) {
  constexpr std::string_view SEPARATOR = " / ";
  while (!shortcut.empty()) {
    const size_t cut = shortcut.find(SEPARATOR);
    const std::string_view alternative = shortcut.substr(0, cut);
    if (auto key = normalize(alternative); key && visit(*key)) return true;
    // Needed before the removal below: npos plus the separator's length would wrap round to 2 and
    // the loop would go on with a wrong remainder.
    if (cut == std::string_view::npos) break;
    shortcut.remove_prefix(cut + SEPARATOR.size());
  }
  return false;
}

}  // namespace

// Splits the text at its last plus into modifiers and key, then rebuilds it, so "shift+ctrl+k"
// becomes "Ctrl+Shift+K". Only the outer ends are trimmed: "Ctrl + K" is refused because "Ctrl "
// matches no modifier.
std::optional<std::string> normalize(std::string_view text) {
  text = unicode::trim(text);
  if (text.empty() || text.size() > MAX_KEY_BYTES) return std::nullopt;

  std::string_view modifiers;
  std::string_view key;
  // Must come before the search for the last plus, which would leave "Ctrl++" with an empty key.
  // Here both signs are cut off, giving the key "+" and the modifiers "Ctrl".
  if (text.size() > 1 && text.ends_with("++")) {
    key = "+";
    modifiers = text.substr(0, text.size() - 2);
  } else if (const size_t plus = text.rfind('+'); plus != std::string_view::npos) {
    key = text.substr(plus + 1);
    modifiers = text.substr(0, plus);
  } else {
    key = text;
  }

  bool mod = false, ctrl = false, alt = false, shift = false;
  while (!modifiers.empty()) {
    const size_t cut = modifiers.find('+');
    const std::string_view piece = modifiers.substr(0, cut);
    modifiers = cut == std::string_view::npos ? std::string_view() : modifiers.substr(cut + 1);
    // Stray plus signs are passed over, so "Ctrl++K" reads as "Ctrl+K".
    if (piece.empty()) continue;
    if (ascii::iequals(piece, "mod")) mod = true;
    else if (ascii::iequals(piece, "ctrl")) ctrl = true;
    else if (ascii::iequals(piece, "alt")) alt = true;
    else if (ascii::iequals(piece, "shift")) shift = true;
    else return std::nullopt;
  }

  std::optional<std::string> name = key_name(key);
  if (!name) return std::nullopt;
  std::string out;
  if (mod) out += "Mod+";
  if (ctrl) out += "Ctrl+";
  if (alt) out += "Alt+";
  if (shift) out += "Shift+";
  out += *name;
  return out;
}

std::string not_a_key(std::string_view text) {
  return fmt::format("`{}` isn't a key (e.g. Mod+Shift+K, Alt+F7, F2)", text);
}

// Ignores the user's customisation. `key` has to be canonical, since it is compared with
// normalised alternatives; when two commands list the same key, the earlier one in the registry
// gets it.
const CommandSpec* builtin(const Registry& registry, std::string_view key) {
  for (const CommandSpec& spec : registry.specs()) {
    if (spec.shortcut.empty()) continue;
    if (for_each_alternative(spec.shortcut, [&](const std::string& alt) { return alt == key; })) return &spec;
  }
  return nullptr;
}

}  // namespace keymap

namespace {

// resolve() for a key text that is already canonical.
const CommandSpec* resolve_key(const KeyMap& map, const Registry& registry, const std::string& key) {
  // A binding to an id that the registry doesn't know falls through to the checks below rather
  // than ending the lookup.
  if (auto it = map.assigned.find(key); it != map.assigned.end())
    if (const CommandSpec* spec = registry.get(it->second)) return spec;
  if (map.removed.contains(key)) return nullptr;
  return keymap::builtin(registry, key);
}

bool runs(const CommandSpec* spec, std::string_view command) { return spec && spec->id == command; }

}  // namespace

const CommandSpec* KeyMap::resolve(const Registry& registry, std::string_view text) const {
  const std::optional<std::string> key = keymap::normalize(text);
  if (!key) return nullptr;
  return resolve_key(*this, registry, *key);
}

// Both checks come before any change, so a failed call leaves the map as it was. If F2 is built in
// for command a, assigning it to b stores F2 in both `assigned` and `removed` and returns a;
// assigning it back to a erases both entries and returns b.
std::expected<std::optional<std::string>, std::string> KeyMap::assign(const Registry& registry,
                                                                      std::string_view command,
                                                                      std::string_view text) {
  if (!registry.get(command)) return std::unexpected(fmt::format("unknown command `{}`", command));
  const std::optional<std::string> key = keymap::normalize(text);
  if (!key) return std::unexpected(keymap::not_a_key(text));

  // Read before the edits below, which change what the key resolves to.
  std::optional<std::string> before;
  if (const CommandSpec* now = resolve_key(*this, registry, *key); now && now->id != command)
    before = std::string(now->id);

  const CommandSpec* built_in = keymap::builtin(registry, *key);
  if (runs(built_in, command)) {
    assigned.erase(*key);
    removed.erase(*key);
  } else {
    assigned.insert_or_assign(*key, std::string(command));
    if (built_in) removed.insert(*key);
  }
  return before;
}

std::expected<bool, std::string> KeyMap::remove(const Registry& registry, std::string_view command,
                                                std::string_view text) {
  const std::optional<std::string> key = keymap::normalize(text);
  if (!key) return std::unexpected(keymap::not_a_key(text));
  if (!runs(resolve_key(*this, registry, *key), command)) return false;
  assigned.erase(*key);
  // Without this, erasing the user's binding would let the built-in command show through again,
  // and the key would still run something.
  if (keymap::builtin(registry, *key)) removed.insert(*key);
  return true;
}

std::vector<std::string> KeyMap::keys_for(const Registry& registry, std::string_view command) const {
  std::vector<std::string> keys;
  auto add = [&](const std::string& key) {
    // A key can arrive from both loops below: a command may list a key that an earlier command
    // also lists, and the user may then have bound that key to it.
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
  };
  if (const CommandSpec* spec = registry.get(command)) {
    // An alternative that another command lists first runs that command,
    // customised or not.
    keymap::for_each_alternative(spec->shortcut, [&](const std::string& key) {
      if (runs(resolve_key(*this, registry, key), command)) add(key);
      // Returning false keeps the walk going through the remaining alternatives.
      return false;
    });
  }
  for (const auto& [key, id] : assigned)
    if (id == command) add(key);
  return keys;
}

json::Value KeyMap::to_json() const {
  json::Object keys;
  for (const auto& [key, id] : assigned) keys.insert_or_assign(key, json::Value(id));
  json::Array off;
  off.reserve(removed.size());
  // The set is walked in ascending order, so the array doesn't depend on the order in which keys
  // were switched off.
  for (const std::string& key : removed) off.emplace_back(key);
  return json::Value::object({{"assigned", json::Value(std::move(keys))}, {"removed", json::Value(std::move(off))}});
}

}  // namespace brivel::engine
