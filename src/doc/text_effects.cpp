/*
 * Keeps a run's text effects as a raw JSON tree and adds just enough structure to layer one set
 * over another. The codec stores an object or an array as it was captured, and overlay reads
 * either form through parts_of into five optional slots. The merged slots go back as an object, so
 * an array stays an array until an overlay brings in a part.
 */
#include "doc/text_effects.h"

#include <array>
#include <optional>
#include <string_view>

#include "base/try.h"
#include "json/codec.h"
#include "json/writer.h"

namespace brivel::doc {
namespace {

// The order matters: it is the layout of the array form (element 0 is the fill, element 4 the
// reflection) and the order of the keys overlay writes.
constexpr std::array<std::string_view, 5> PART_KEYS = {"fill", "outline", "shadow", "glow", "reflection"};

using Parts = std::array<std::optional<json::Content>, 5>;

Parts parts_of(const json::Content& raw) {
  Parts parts;
  if (raw.kind() == json::Content::Kind::Map) {
    for (const auto& [key, value] : raw.map()) {
      for (size_t i = 0; i < PART_KEYS.size(); ++i) {
        // With a repeated key the last value wins, and a null there empties the slot again. Keys
        // outside PART_KEYS match nothing and are passed over.
        if (key == PART_KEYS[i]) parts[i] = value.is_null() ? std::nullopt : std::optional(value);
      }
    }
  } else if (raw.kind() == json::Content::Kind::Seq) {
    const auto& items = raw.seq();
    for (size_t i = 0; i < PART_KEYS.size() && i < items.size(); ++i) {
      if (!items[i].is_null()) parts[i] = items[i];
    }
  }
  return parts;
}

}  // namespace

TextEffects TextEffects::empty() { return TextEffects{json::Content(json::ContentMap{})}; }

void TextEffects::overlay(const TextEffects& other) {
  Parts upper = parts_of(other.raw);
  bool changes = false;
  for (const auto& part : upper) changes = changes || part.has_value();
  // With no part set above, raw is left alone; the rebuild below would turn an array into an
  // object and lose unknown keys.
  if (!changes) return;

  Parts merged = parts_of(raw);
  for (size_t i = 0; i < merged.size(); ++i) {
    // A part is replaced whole: an upper shadow does not inherit members from the lower one.
    if (upper[i]) merged[i] = std::move(upper[i]);
  }
  json::ContentMap map;
  for (size_t i = 0; i < merged.size(); ++i) {
    if (merged[i]) map.emplace_back(std::string(PART_KEYS[i]), std::move(*merged[i]));
  }
  raw = json::Content(std::move(map));
}

void append_debug(std::string& out, const TextEffects& effects) {
  out += "TextEffects { raw: ";
  json::Writer writer(out, json::Writer::Style::Compact);
  json::write_content(writer, effects.raw);
  out += " }";
}

}  // namespace brivel::doc

// The stand-in's JSON: what was read, kept and written back as it stands.
// Reading checks the outer shape (an object with each part at most once, or
// an array of at most the five parts) so that what it holds is what the
// graphics model will read.
void brivel::json::Codec<brivel::doc::TextEffects>::write(Writer& w, const doc::TextEffects& v) {
  write_content(w, v.raw);
}

brivel::json::Value brivel::json::Codec<brivel::doc::TextEffects>::to_value(const doc::TextEffects& v) {
  return content_to_value(v.raw);
}

brivel::json::Result<void> brivel::json::Codec<brivel::doc::TextEffects>::read(De& de, doc::TextEffects& out) {
  using doc::PART_KEYS;
  Form form = TRY(de.begin_struct("struct TextEffects"));
  if (form == Form::Map) {
    ContentMap members;
    std::array<bool, PART_KEYS.size()> met{};
    for (;;) {
      auto key = TRY(de.next_key());
      if (!key) break;
      for (size_t k = 0; k < PART_KEYS.size(); ++k) {
        if (*key != PART_KEYS[k]) continue;
        // The repeat is refused even if both values are null. Unknown keys are not checked and
        // stay in members.
        if (met[k]) return std::unexpected(Error::duplicate_field(PART_KEYS[k]));
        met[k] = true;
      }
      std::string name(*key);
      Content value = TRY(de.capture());
      members.emplace_back(std::move(name), std::move(value));
    }
    TRY(de.end(Form::Map, 0));
    out.raw = Content(std::move(members));
    return {};
  }
  ContentSeq items;
  while (items.size() < PART_KEYS.size()) {
    bool more = TRY(de.next_element());
    if (!more) break;
    items.push_back(TRY(de.capture()));
  }
  // Fewer than five elements are accepted. out is assigned only after the end has been read, so a
  // failed read leaves it as it was.
  TRY(de.end(Form::Seq, PART_KEYS.size()));
  out.raw = Content(std::move(items));
  return {};
}
