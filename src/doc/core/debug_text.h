#pragma once
// Debug text of the model's records: the type name and every field by name
// with its value, unset fields included. Layout hashes these texts into its
// cache keys, so a rendering must be a function of the value alone, and
// values that differ anywhere, at any depth, must render differently:
// strings are quoted and escaped, floats keep every bit (shortest round-trip
// digits, NaNs with their bit pattern), unset shows as `unset`.
//
// Each record declares `append_debug(std::string&, const T&)` next to its
// type; the helpers here cover the plain values and the wrappers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/box.h"
#include "base/opt_box.h"

namespace brivel::doc {

void append_debug(std::string& out, float value);
void append_debug(std::string& out, bool value);
void append_debug(std::string& out, uint8_t value);
void append_debug(std::string& out, uint32_t value);
void append_debug(std::string& out, const std::string& value);

template <typename T>
void append_debug(std::string& out, const Box<T>& value) {
  append_debug(out, *value);
}

template <typename T>
void append_debug(std::string& out, const OptBox<T>& value) {
  if (value) {
    append_debug(out, *value);
  } else {
    out += "unset";
  }
}

template <typename T>
void append_debug(std::string& out, const std::optional<T>& value) {
  if (value) {
    append_debug(out, *value);
  } else {
    out += "unset";
  }
}

template <typename T>
void append_debug(std::string& out, const std::vector<T>& items) {
  out += '[';
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    append_debug(out, items[i]);
  }
  out += ']';
}

/// Writes "Name { field: value, ... }" field by field.
class DebugStruct {
 public:
  DebugStruct(std::string& out, std::string_view name);

  template <typename T>
  DebugStruct& field(std::string_view name, const T& value) {
    begin_field(name);
    append_debug(m_out, value);
    return *this;
  }
  /// Closes the braces; call once after the last field.
  void finish();

 private:
  void begin_field(std::string_view name);

  std::string& m_out;
  bool m_first = true;
};

/// The debug text of any value that has an append_debug overload.
template <typename T>
std::string debug_text(const T& value) {
  std::string out;
  append_debug(out, value);
  return out;
}

}  // namespace brivel::doc
