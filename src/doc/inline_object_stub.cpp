/*
 * Captures an inline object's JSON whole in `raw` and writes it back from there without
 * interpreting it; `text` is neither filled nor written.
 */
#include "doc/inline_object.h"
#include "json/codec.h"
void brivel::json::Codec<brivel::doc::InlineObject>::write(Writer& w, const doc::InlineObject& v) { write_content(w, v.raw); }
brivel::json::Value brivel::json::Codec<brivel::doc::InlineObject>::to_value(const doc::InlineObject& v) { return content_to_value(v.raw); }
brivel::json::Result<void> brivel::json::Codec<brivel::doc::InlineObject>::read(De& de, doc::InlineObject& out) {
  auto c = de.capture();
  if (!c) return std::unexpected(std::move(c).error());
  // Reached only after a successful capture, so a failure leaves `out` unchanged.
  out.raw = std::move(*c);
  return {};
}
