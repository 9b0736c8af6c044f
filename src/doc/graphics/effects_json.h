#pragma once
// Field rows shared by the JSON forms of the effects records. Private to
// the graphics area; include only in source files (it pulls in the codec).

#include "doc/json/f32_json.h"
#include "json/codec.h"

#include <string_view>

namespace brivel::doc::effects_json {

/// A float member that takes the record's default when absent and is
/// always written as a finite number (null would not read back), without a
/// negative zero.
template <auto Member>
constexpr json::FieldDesc number(std::string_view key) {
  json::FieldDesc d = required_f32_field<Member>(key);
  d.flags |= json::FIELD_DEFAULT;
  d.required = false;
  return d;
}

}  // namespace brivel::doc::effects_json
