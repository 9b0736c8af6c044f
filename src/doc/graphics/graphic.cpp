#include "doc/graphics/graphic.h"

#include "doc/json/raw_record.h"
#include "json/codec.h"

void brivel::json::Codec<brivel::doc::Graphic>::write(Writer& w, const doc::Graphic& v) { write_content(w, v.raw); }

brivel::json::Value brivel::json::Codec<brivel::doc::Graphic>::to_value(const doc::Graphic& v) {
  return content_to_value(v.raw);
}

brivel::json::Result<void> brivel::json::Codec<brivel::doc::Graphic>::read(De& de, doc::Graphic& out) {
  auto raw = doc::raw::read_record(de, "struct Graphic");
  if (!raw) return std::unexpected(std::move(raw).error());
  out.raw = std::move(*raw);
  return {};
}
