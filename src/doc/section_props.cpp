#include "doc/section_props.h"

#include "json/codec.h"

// The stand-in reads any object (or array) and writes it back as read;
// other values are refused as the real record refuses them.
void brivel::json::Codec<brivel::doc::SectionProps>::write(Writer& w, const doc::SectionProps& v) {
  if (v.raw.is_null()) {
    w.begin_object();
    w.end_object();
    return;
  }
  write_content(w, v.raw);
}

brivel::json::Value brivel::json::Codec<brivel::doc::SectionProps>::to_value(const doc::SectionProps& v) {
  return v.raw.is_null() ? Value(Object{}) : content_to_value(v.raw);
}

brivel::json::Result<void> brivel::json::Codec<brivel::doc::SectionProps>::read(De& de, doc::SectionProps& out) {
  auto c = de.capture();
  if (!c) return std::unexpected(std::move(c).error());
  if (c->kind() != Content::Kind::Map && c->kind() != Content::Kind::Seq) {
    ContentDe probe(*c);
    return std::unexpected(probe.invalid_type("struct SectionProps"));
  }
  out.raw = std::move(*c);
  return {};
}
