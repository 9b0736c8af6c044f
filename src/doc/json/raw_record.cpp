/*
 * Keeps a record as the JSON it came in and gives typed access to a few of its members.
 * read_record captures the whole value first and then walks the kept copy, so the checks cannot
 * change what is stored; read_kept_parts captures part by part straight from the source. The
 * getters go through member, which looks by key in an object and by position in an array, and they
 * fall back to false or 0 when the value is absent or of another kind.
 */
#include "doc/json/raw_record.h"

#include "base/try.h"
#include "json/codec.h"

#include <algorithm>
#include <string>
#include <vector>

namespace brivel::doc::raw {

json::Result<json::Content> read_record(json::De& de, std::string_view expecting, std::span<const Member> members) {
  json::Content raw = TRY(de.capture());
  // Walk the kept value once more to check the members the model reads.
  json::ContentDe body(raw);
  json::Form form = TRY(body.begin_struct(expecting));
  if (form == json::Form::Map) {
    std::vector<bool> met(members.size());
    for (;;) {
      auto key = TRY(body.next_key());
      if (!key) break;
      auto it = std::find_if(members.begin(), members.end(), [&](const Member& m) { return m.key == *key; });
      if (it == members.end()) {
        TRY(body.skip());
        continue;
      }
      size_t k = static_cast<size_t>(it - members.begin());
      // This test covers the listed members; the others were skipped above without it.
      if (met[k]) return std::unexpected(json::Error::duplicate_field(it->key));
      met[k] = true;
      TRY(it->check(body));
    }
    TRY(body.end(json::Form::Map, 0));
    return raw;
  }
  // In array form read is the position of the current element, matched against Member::index, so
  // the list may leave gaps. A listed position past the end of the array is not checked at all.
  size_t read = 0;
  for (;;) {
    bool more = TRY(body.next_element());
    if (!more) break;
    auto it = std::find_if(members.begin(), members.end(), [&](const Member& m) { return m.index == read; });
    if (it == members.end())
      TRY(body.skip());
    else
      TRY(it->check(body));
    ++read;
  }
  TRY(body.end(json::Form::Seq, read));
  return raw;
}

json::Result<void> check_bool(json::De& de) {
  TRY(de.read_bool());
  return {};
}

json::Result<void> check_u32(json::De& de) {
  uint32_t v = 0;
  return json::Codec<uint32_t>::read(de, v);
}

// The elements are taken as plain content, so the check asks for a sequence and accepts elements
// of different kinds.
json::Result<void> check_seq(json::De& de) {
  std::vector<json::Content> items;
  return json::Codec<std::vector<json::Content>>::read(de, items);
}

// The result points into raw and must not be used after raw has been changed, as by
// set_u32_member.
const json::Content* member(const json::Content& raw, std::string_view key, size_t index) {
  if (raw.kind() == json::Content::Kind::Map) {
    for (const auto& [k, v] : raw.map()) {
      if (k == key) return &v;
    }
    return nullptr;
  }
  if (raw.kind() == json::Content::Kind::Seq && index < raw.seq().size()) return &raw.seq()[index];
  return nullptr;
}

bool is_unset(const json::Content* value) { return value == nullptr || value->is_null(); }

bool flag(const json::Content& raw, std::string_view key, size_t index) {
  const json::Content* v = member(raw, key, index);
  return v && v->kind() == json::Content::Kind::Bool && v->bool_value();
}

uint32_t u32_member(const json::Content& raw, std::string_view key, size_t index) {
  const json::Content* v = member(raw, key, index);
  // 4294967296 is one above the limit and gives 0 instead of being cut to its low 32 bits.
  if (!v || v->kind() != json::Content::Kind::Unsigned || v->u64_value() > UINT32_MAX) return 0;
  return static_cast<uint32_t>(v->u64_value());
}

void set_u32_member(json::Content& raw, std::string_view key, size_t index, uint32_t value, bool omit_zero) {
  const json::Content number(static_cast<uint64_t>(value));
  if (raw.kind() == json::Content::Kind::Seq) {
    // With one element and index 3 the array grows to four: the old element, two nulls and the
    // number.
    auto& items = raw.seq();
    // Missing elements before it are filled with null, which reads as unset.
    if (items.size() <= index) items.resize(index + 1);
    items[index] = number;
    return;
  }
  // A value that is neither object nor array, null included, gives way to an empty object, so what
  // it held is lost.
  if (raw.kind() != json::Content::Kind::Map) raw = empty_object();
  auto& map = raw.map();
  // Removes all members of that name, while the loop below replaces the first one alone. The array
  // form has no such case: dropping an element would shift those after it.
  if (omit_zero && value == 0) {
    std::erase_if(map, [&](const auto& kv) { return kv.first == key; });
    return;
  }
  for (auto& [k, v] : map) {
    if (k == key) {
      v = number;
      return;
    }
  }
  map.emplace(map.begin(), std::string(key), number);
}

json::Content empty_object() { return json::Content(json::ContentMap{}); }

json::Result<json::Content> read_kept_parts(json::De& de, std::string_view expecting,
                                            std::span<const std::string_view> parts) {
  json::Form form = TRY(de.begin_struct(expecting));
  if (form == json::Form::Map) {
    json::ContentMap members;
    std::vector<bool> met(parts.size());
    for (;;) {
      auto key = TRY(de.next_key());
      if (!key) break;
      for (size_t k = 0; k < parts.size(); ++k) {
        if (*key != parts[k]) continue;
        if (met[k]) return std::unexpected(json::Error::duplicate_field(parts[k]));
        met[k] = true;
      }
      std::string name(*key);
      json::Content value = TRY(de.capture());
      members.emplace_back(std::move(name), std::move(value));
    }
    TRY(de.end(json::Form::Map, 0));
    return json::Content(std::move(members));
  }
  json::ContentSeq items;
  // Stops at the number of parts without asking for more: with two parts and three elements, the
  // third is left for end to report.
  while (items.size() < parts.size()) {
    bool more = TRY(de.next_element());
    if (!more) break;
    items.push_back(TRY(de.capture()));
  }
  TRY(de.end(json::Form::Seq, parts.size()));
  return json::Content(std::move(items));
}

}  // namespace brivel::doc::raw
