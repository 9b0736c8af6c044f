/*
 * Reads a tagged variant in two steps: split takes the tag out and turns it into an index into the
 * caller's names, and the caller then hands the rest to read_fields or read_no_fields. The rest
 * keeps the form of the input, object or array, so the second step sees a plain record. Content is
 * moved along the way, so a value passed in is used up.
 */
#include "doc/json/tagged_value.h"

#include "base/try.h"

namespace brivel::doc::tagged {

namespace {

[[nodiscard]] json::Result<size_t> resolve_tag(const json::Content& tag, std::span<const std::string_view> names) {
  json::ContentDe de(tag);
  json::Identifier id = TRY(de.read_identifier("variant identifier"));
  return json::variant_index(id, names);
}

}  // namespace

json::Result<std::pair<size_t, json::Content>> split(json::Content&& value, std::string_view tag,
                                                     std::span<const std::string_view> names,
                                                     std::string_view expecting) {
  if (value.kind() == json::Content::Kind::Map) {
    // Stays empty until the tag is met, which tells both a second tag and a missing one.
    std::optional<size_t> variant;
    json::ContentMap rest;
    json::ContentMap& members = value.map();
    rest.reserve(members.size());
    for (auto& [key, member] : members) {
      if (key == tag) {
        if (variant) return std::unexpected(json::Error::duplicate_field(tag));
        variant = TRY(resolve_tag(member, names));
        continue;
      }
      rest.emplace_back(std::move(key), std::move(member));
    }
    if (!variant) return std::unexpected(json::Error::missing_field(tag));
    return std::pair{*variant, json::Content(std::move(rest))};
  }
  if (value.kind() == json::Content::Kind::Seq) {
    json::ContentSeq& elements = value.seq();
    if (elements.empty()) return std::unexpected(json::Error::missing_field(tag));
    size_t variant = TRY(resolve_tag(elements.front(), names));
    // With names "a" and "b", the array ["b", 1, 2] gives variant 1 and the rest [1, 2].
    json::ContentSeq rest(std::make_move_iterator(elements.begin() + 1), std::make_move_iterator(elements.end()));
    return std::pair{variant, json::Content(std::move(rest))};
  }
  json::ContentDe de(value);
  return std::unexpected(de.invalid_type(expecting));
}

json::Result<void> read_fields(json::Content&& rest, void* rec, const json::RecordDesc& desc) {
  json::ContentDe de(std::move(rest));
  return json::read_record(de, rec, desc);
}

json::Result<void> read_no_fields(json::Content&& rest) {
  json::ContentDe de(std::move(rest));
  json::Form form = TRY(de.begin_struct("unit variant"));
  if (form == json::Form::Map) {
    for (;;) {
      auto key = TRY(de.next_key());
      if (!key) break;
      TRY(de.skip());
    }
    return de.end(json::Form::Map, 0);
  }
  // No element is asked for, so one that is still there is left for end to report.
  return de.end(json::Form::Seq, 0);
}

}  // namespace brivel::doc::tagged
