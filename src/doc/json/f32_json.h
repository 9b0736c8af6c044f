#pragma once
// JSON field rows for the required 32-bit floats of the inline objects'
// records. Include only in source files: it pulls in the whole codec.
//
// Two rules on top of the plain float codec:
//   - 0 and -0 compare equal, so both are written as 0: objects that compare
//     equal then give the same text.
//   - A float that the reader requires (no null accepted) is written as the
//     nearest finite value, so that whatever is written reads back.
//
// Paragraph properties do not use these rows: their floats are written as
// the record holds them, -0 as -0.0 (json::finite_f32_field for the
// required ones).

#include "json/codec.h"

#include <string_view>

namespace brivel::doc {

/// The value, with a negative zero turned into 0.
constexpr float without_negative_zero(float v) { return v == 0.0f ? 0.0f : v; }

/// A float that must read back: finite, without a negative zero.
constexpr float writable_f32(float v) { return without_negative_zero(json::finite_f32(v)); }

/// A required float member, always written as a finite number.
template <auto Member>
constexpr json::FieldDesc required_f32_field(std::string_view key) {
  using R = typename json::member_traits<decltype(Member)>::record;
  json::FieldDesc d = json::field<Member>(key);
  d.write = [](json::Writer& w, const void* rec) { w.f32(writable_f32(static_cast<const R*>(rec)->*Member)); };
  d.to_value = [](const void* rec) {
    return json::Value(static_cast<double>(writable_f32(static_cast<const R*>(rec)->*Member)));
  };
  return d;
}

}  // namespace brivel::doc
