#include "doc/graphics/text_effects.h"

#include <array>
#include <optional>
#include <string_view>

#include "doc/json/raw_record.h"
#include "json/codec.h"
#include "json/writer.h"

namespace brivel::doc {
namespace {

constexpr std::array<std::string_view, 5> PART_KEYS = {"fill", "outline", "shadow", "glow", "reflection"};

using Parts = std::array<std::optional<json::Content>, 5>;

Parts parts_of(const json::Content& raw) {
  Parts parts;
  if (raw.kind() == json::Content::Kind::Map) {
    for (const auto& [key, value] : raw.map()) {
      for (size_t i = 0; i < PART_KEYS.size(); ++i) {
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
  if (!changes) return;

  Parts merged = parts_of(raw);
  for (size_t i = 0; i < merged.size(); ++i) {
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
  auto raw = doc::raw::read_kept_parts(de, "struct TextEffects", doc::PART_KEYS);
  if (!raw) return std::unexpected(std::move(raw).error());
  out.raw = std::move(*raw);
  return {};
}
