#pragma once
// Records kept as the JSON they were read from, for the parts of the model
// whose own records live in subsystems that are not built yet (content
// controls, equation trees, drawings). Such a record stores a json::Content
// and writes it back unchanged; the few members that the rest of the model
// needs are read from it (and checked on reading) by the helpers here.

#include "json/content.h"
#include "json/fwd.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace brivel::doc::raw {

/// A member the rest of the model reads: its key in object form, its place
/// in array form, and the check its value must pass.
struct Member {
  std::string_view key;
  size_t index = 0;
  json::Result<void> (*check)(json::De& de) = nullptr;
};

/// Takes the next value as a record in object or array form and keeps it as
/// read. Any other value fails with "invalid type: {}, expected {expecting}";
/// a listed member given twice, or failing its check, fails the read.
json::Result<json::Content> read_record(json::De& de, std::string_view expecting, std::span<const Member> members = {});

/// Takes the next value as a record made of named parts, kept as read: an
/// object naming each part at most once (other members kept too), or an
/// array of at most as many elements as there are parts. Anything else fails
/// with "invalid type: {}, expected {expecting}"; left-over elements fail as
/// the source reports them.
json::Result<json::Content> read_kept_parts(json::De& de, std::string_view expecting,
                                            std::span<const std::string_view> parts);

/// Checks: a boolean; an unsigned 32-bit integer; a sequence.
json::Result<void> check_bool(json::De& de);
json::Result<void> check_u32(json::De& de);
json::Result<void> check_seq(json::De& de);

/// The first member `key` of an object, or element `index` of an array;
/// nothing when absent.
const json::Content* member(const json::Content& raw, std::string_view key, size_t index);

/// True when the member is absent or null.
bool is_unset(const json::Content* value);
/// The member as a boolean; false when absent or not a boolean.
bool flag(const json::Content& raw, std::string_view key, size_t index);
/// The member as an unsigned 32-bit integer; 0 when absent or out of range.
uint32_t u32_member(const json::Content& raw, std::string_view key, size_t index);
/// Sets an unsigned member, replacing it in place (object or array form); a
/// member not yet there goes first in an object (the place of a record's
/// leading "id") and at its index in an array, the gap filled with nulls.
/// In object form, `omit_zero` removes the member for 0 instead.
void set_u32_member(json::Content& raw, std::string_view key, size_t index, uint32_t value, bool omit_zero);

/// An empty object, the form of a record with nothing set.
json::Content empty_object();

}  // namespace brivel::doc::raw
