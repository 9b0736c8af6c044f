#pragma once
// JSON field rows for fixed-length arrays of 32-bit floats (margins, distances)
// that must always read back. Inside such an array null is refused, so a
// value without a JSON number (NaN, infinity) is written as the nearest
// finite float instead. Include it only in source files: it pulls in the
// whole codec.

#include "json/codec.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace brivel::doc::detail {

template <size_t N>
void write_finite_f32s(json::Writer& w, const std::array<float, N>& values) {
  w.begin_array();
  for (float v : values) w.f32(json::finite_f32(v));
  w.end_array();
}

template <size_t N>
json::Value finite_f32s_value(const std::array<float, N>& values) {
  json::Value out = json::Value::array();
  for (float v : values) out.push(json::Value(static_cast<double>(json::finite_f32(v))));
  return out;
}

template <typename M>
struct FiniteArray;
template <size_t N>
struct FiniteArray<std::array<float, N>> {
  static void write(json::Writer& w, const std::array<float, N>& v) { write_finite_f32s(w, v); }
  static json::Value to_value(const std::array<float, N>& v) { return finite_f32s_value(v); }
};
template <size_t N>
struct FiniteArray<std::optional<std::array<float, N>>> {
  static void write(json::Writer& w, const std::optional<std::array<float, N>>& v) {
    if (v)
      write_finite_f32s(w, *v);
    else
      w.null();
  }
  static json::Value to_value(const std::optional<std::array<float, N>>& v) {
    return v ? finite_f32s_value(*v) : json::Value();
  }
};

// Arrays whose elements may be unset: an unset element is null, a set one
// a finite number.
template <size_t N>
struct FiniteArray<std::optional<std::array<std::optional<float>, N>>> {
  static void write(json::Writer& w, const std::optional<std::array<std::optional<float>, N>>& v) {
    if (!v) {
      w.null();
      return;
    }
    w.begin_array();
    for (const std::optional<float>& side : *v) {
      if (side) w.f32(json::finite_f32(*side));
      else w.null();
    }
    w.end_array();
  }
  static json::Value to_value(const std::optional<std::array<std::optional<float>, N>>& v) {
    if (!v) return json::Value();
    json::Value out = json::Value::array();
    for (const std::optional<float>& side : *v)
      out.push(side ? json::Value(static_cast<double>(json::finite_f32(*side))) : json::Value());
    return out;
  }
};

/// A field row for a `std::array<float, N>` member, or an optional one, or
/// an optional array of optional floats, whose elements are written as
/// finite numbers (unset ones as null); reading is unchanged (exactly N
/// elements).
template <auto Member>
constexpr json::FieldDesc finite_f32_array_field(std::string_view key, uint32_t flags = 0) {
  using R = typename json::member_traits<decltype(Member)>::record;
  using M = typename json::member_traits<decltype(Member)>::type;
  json::FieldDesc d = json::field<Member>(key, flags);
  d.write = [](json::Writer& w, const void* rec) { FiniteArray<M>::write(w, static_cast<const R*>(rec)->*Member); };
  d.to_value = [](const void* rec) { return FiniteArray<M>::to_value(static_cast<const R*>(rec)->*Member); };
  return d;
}

}  // namespace brivel::doc::detail
