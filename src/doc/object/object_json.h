#pragma once
// Field tables of the inline-object kinds, shared by the sources that
// define them and the union's codec (inline_object.cpp). Private to doc.

#include "doc/json/f32_json.h"
#include "json/codec.h"

namespace brivel::doc::obj {

extern const json::RecordDesc IMAGE_DESC;
extern const json::RecordDesc GRAPHIC_DESC;
extern const json::RecordDesc SHAPE_DESC;
extern const json::RecordDesc GROUP_DESC;
extern const json::RecordDesc FIELD_DESC;
extern const json::RecordDesc FIELD_START_DESC;
extern const json::RecordDesc CONTROL_START_DESC;
extern const json::RecordDesc NOTE_REF_DESC;
extern const json::RecordDesc BOOKMARK_START_DESC;
extern const json::RecordDesc BOOKMARK_END_DESC;
extern const json::RecordDesc COMMENT_START_DESC;
extern const json::RecordDesc COMMENT_END_DESC;
extern const json::RecordDesc PERM_START_DESC;
extern const json::RecordDesc PERM_END_DESC;
extern const json::RecordDesc EQUATION_DESC;
extern const json::RecordDesc RUBY_DESC;
extern const json::RecordDesc OPAQUE_DESC;

}  // namespace brivel::doc::obj

namespace brivel::doc {

// Floats are written by the rules of f32_json.h: always a finite number,
// so that whatever is written reads back, and never a negative zero, so
// that objects that compare equal give the same text.

/// A float member that takes its default (0) when absent.
template <auto Member>
constexpr json::FieldDesc defaulted_f32_field(std::string_view key) {
  json::FieldDesc d = required_f32_field<Member>(key);
  d.flags |= json::FIELD_DEFAULT;
  d.required = false;
  return d;
}

/// A fixed array of floats that takes its default when absent.
template <auto Member>
constexpr json::FieldDesc finite_f32_array_field(std::string_view key, uint32_t flags = json::FIELD_DEFAULT) {
  using R = typename json::member_traits<decltype(Member)>::record;
  json::FieldDesc d = json::field<Member>(key, flags);
  d.write = [](json::Writer& w, const void* rec) {
    w.begin_array();
    for (float v : static_cast<const R*>(rec)->*Member) w.f32(writable_f32(v));
    w.end_array();
  };
  d.to_value = [](const void* rec) {
    json::Value out = json::Value::array();
    for (float v : static_cast<const R*>(rec)->*Member) out.push(json::Value(static_cast<double>(writable_f32(v))));
    return out;
  };
  return d;
}

}  // namespace brivel::doc
