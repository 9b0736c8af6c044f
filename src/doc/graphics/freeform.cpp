#include "doc/graphics/freeform.h"

#include "doc/json/raw_record.h"
#include "json/codec.h"

void brivel::json::Codec<brivel::doc::Freeform>::write(Writer& w, const doc::Freeform& v) { write_content(w, v.raw); }

brivel::json::Value brivel::json::Codec<brivel::doc::Freeform>::to_value(const doc::Freeform& v) {
  return content_to_value(v.raw);
}

brivel::json::Result<void> brivel::json::Codec<brivel::doc::Freeform>::read(De& de, doc::Freeform& out) {
  auto raw = doc::raw::read_record(de, "struct Freeform");
  if (!raw) return std::unexpected(std::move(raw).error());
  out.raw = std::move(*raw);
  return {};
}
