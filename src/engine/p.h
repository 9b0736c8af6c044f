#pragma once
// p: the readers that take typed values out of a command's JSON parameters.
//
// Each takes the parameters and a key. When the parameters are not an
// object or the key is missing, the optional readers give nothing and the
// required readers give BadParams ("`{key}` (number) is required",
// "`{key}` (string) is required"). No reader converts between JSON types:
// a number in a string is no number, 1 is no boolean.
//
// An object inside the parameters is read through `Nested`, which carries
// the path that leads to it, so that a message names a key the way the
// caller wrote it: "`assign.command` (string) is required".

#include "engine/cmd_error.h"
#include "json/fwd.h"
#include "json/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine::p {

/// A number as the nearest 32-bit float (an integer goes through a 64-bit
/// float first); nothing when that float is not finite.
std::optional<float> f32(const json::Value& params, std::string_view key);
/// A string, borrowed from the parameters; the empty string counts.
std::optional<std::string_view> str(const json::Value& params, std::string_view key);
/// A non-negative integer exactly; a float or negative integer that is
/// finite and not below zero, truncated toward zero (2^64 and above give
/// the largest value).
std::optional<uint64_t> u64(const json::Value& params, std::string_view key);
/// JSON true or false only.
std::optional<bool> boolean(const json::Value& params, std::string_view key);

/// The member under the key, or nullptr when the parameters are not an
/// object or lack it. Handlers that read a member of several types take it
/// through here, not through json::Value::get, so that the key log sees it.
const json::Value* get(const json::Value& params, std::string_view key);

/// As f32, or BadParams.
[[nodiscard]] CmdResult<float> req_f32(const json::Value& params, std::string_view key);
/// As str, or BadParams.
[[nodiscard]] CmdResult<std::string_view> req_str(const json::Value& params, std::string_view key);

/// A key under a path: "assign" and "command" give "assign.command"; an
/// empty path gives the key alone.
std::string key_path(std::string_view path, std::string_view key);

/// BadParams for a value under `path` (a key of the parameters, or a path
/// to one) that the model's JSON reader refused: the path inside the value
/// at which it failed joined to it, then the reader's own words:
/// "`set[0].pos`: missing field `pos`".
[[nodiscard]] CmdError nested_error(std::string_view path, const json::Error& error);
/// The same for a reader whose failure is a text and the member it names
/// inside the value ("" for the value itself): "`pos.story`: …".
[[nodiscard]] CmdError nested_error(std::string_view path, std::string_view inner, std::string_view message);

/// An object inside the parameters and the path of keys that leads to it.
struct Nested {
  const json::Value* value = nullptr;
  std::string path;

  /// The member under `key` when it is an object, named `path.key`.
  std::optional<Nested> object(std::string_view key) const;
  /// The full path of one of its keys.
  std::string key(std::string_view key) const { return key_path(path, key); }
};

/// The member under `key` when it is an object (any other value counts as
/// absent), its keys named "key.…" in messages.
std::optional<Nested> object(const json::Value& params, std::string_view key);

/// As str on the nested object, or BadParams naming the key's full path.
[[nodiscard]] CmdResult<std::string_view> req_str(const Nested& in, std::string_view key);
/// As f32 on the nested object, or BadParams naming the key's full path.
[[nodiscard]] CmdResult<float> req_f32(const Nested& in, std::string_view key);

/// While one is alive, every key that the readers above look up on this
/// thread in the watched parameters (that very object, not a copy or a
/// member of it) is added to it, in the order asked, once each. The command
/// listing's parameter texts are held against it: each key a handler reads
/// must be named in its command's text.
class KeyLog {
 public:
  explicit KeyLog(const json::Value& watched);
  ~KeyLog();
  KeyLog(const KeyLog&) = delete;
  KeyLog& operator=(const KeyLog&) = delete;

  const std::vector<std::string>& keys() const { return m_keys; }
  void clear() { m_keys.clear(); }
  void add(const json::Value& params, std::string_view key);

 private:
  const json::Value* m_watched;
  std::vector<std::string> m_keys;
  KeyLog* m_outer;
};

}  // namespace brivel::engine::p
