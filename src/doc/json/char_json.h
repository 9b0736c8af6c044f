#pragma once
// JSON of single characters (the symbols of check boxes, the operators,
// accents and delimiters of equations): a string of exactly one character.
// Include only in source files: it pulls in the codec.
//
// A string of no or of several characters fails with "invalid value: {},
// expected a character", any other value with "invalid type: {}, expected
// a character". A value that is no Unicode scalar value is written as
// U+FFFD.

#include "json/codec.h"

#include <optional>
#include <string_view>

namespace brivel::doc {

[[nodiscard]] json::Result<char32_t> read_char(json::De& de);
void write_char(json::Writer& w, char32_t c);
json::Value char_value(char32_t c);

/// A character member.
template <auto Member>
constexpr json::FieldDesc char_field(std::string_view key, uint32_t flags = 0) {
  using R = typename json::member_traits<decltype(Member)>::record;
  json::FieldDesc d;
  d.key = key;
  d.flags = flags;
  d.required = !(flags & json::FIELD_DEFAULT);
  d.write = [](json::Writer& w, const void* rec) { write_char(w, static_cast<const R*>(rec)->*Member); };
  d.to_value = [](const void* rec) { return char_value(static_cast<const R*>(rec)->*Member); };
  d.read = [](json::De& de, void* rec) -> json::Result<void> {
    auto c = read_char(de);
    if (!c) return std::unexpected(std::move(c).error());
    static_cast<R*>(rec)->*Member = *c;
    return {};
  };
  return d;
}

/// An optional character member: null reads as none; none is written as
/// null (FIELD_NULL_WHEN_UNSET) or left out.
template <auto Member>
constexpr json::FieldDesc optional_char_field(std::string_view key, uint32_t flags = 0) {
  using R = typename json::member_traits<decltype(Member)>::record;
  json::FieldDesc d;
  d.key = key;
  d.flags = flags;
  d.required = false;
  if (!(flags & json::FIELD_NULL_WHEN_UNSET))
    d.omit = [](const void* rec) { return !(static_cast<const R*>(rec)->*Member).has_value(); };
  d.write = [](json::Writer& w, const void* rec) {
    const std::optional<char32_t>& v = static_cast<const R*>(rec)->*Member;
    if (v) write_char(w, *v);
    else w.null();
  };
  d.to_value = [](const void* rec) {
    const std::optional<char32_t>& v = static_cast<const R*>(rec)->*Member;
    return v ? char_value(*v) : json::Value();
  };
  d.read = [](json::De& de, void* rec) -> json::Result<void> {
    std::optional<char32_t>& out = static_cast<R*>(rec)->*Member;
    auto is_null = de.take_null();
    if (!is_null) return std::unexpected(std::move(is_null).error());
    if (*is_null) {
      out.reset();
      return {};
    }
    auto c = read_char(de);
    if (!c) return std::unexpected(std::move(c).error());
    out = *c;
    return {};
  };
  return d;
}

}  // namespace brivel::doc
