#pragma once
// Tagged records read from an already parsed value: the equation nodes
// (tag "t") and the kinds of content controls (tag "type"). Include only in
// source files: it pulls in the codec.
//
// The whole record is taken as buffered content first, whatever the source,
// so every source reads it alike: the tag may stand anywhere among the
// members, is resolved when it is met, and may be the variant's name or its
// index; an enumeration's one-member object form may hold null or {}.

#include "json/codec.h"

#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

namespace brivel::doc::tagged {

/// Splits `value` into the variant and the rest: an object's other members
/// in order, or an array's elements after the tag. Fails with "missing
/// field `{tag}`" (no tag member, an empty array), "duplicate field
/// `{tag}`", the messages of a tag that names no variant ("unknown variant",
/// "variant index 0 <= i < N", "variant identifier"), or "invalid type: {},
/// expected {expecting}" for a value that is neither an object nor an array.
[[nodiscard]] json::Result<std::pair<size_t, json::Content>> split(json::Content&& value, std::string_view tag,
                                                     std::span<const std::string_view> names,
                                                     std::string_view expecting);

/// Reads the rest of a variant with a field table: known keys read where
/// they stand, others skipped; the array form's values in table order.
[[nodiscard]] json::Result<void> read_fields(json::Content&& rest, void* rec, const json::RecordDesc& desc);

/// The rest of a variant without fields: an object's members are dropped,
/// an array must be empty ("invalid length {n}, expected 0 elements in
/// sequence").
[[nodiscard]] json::Result<void> read_no_fields(json::Content&& rest);

}  // namespace brivel::doc::tagged
