#include "doc/graphics/shape_effects.h"

#include "doc/json/raw_record.h"
#include "json/codec.h"

namespace brivel::doc {

bool ShapeEffects::is_empty() const {
  return raw::is_unset(raw::member(raw, "shadow", 0)) && raw::is_unset(raw::member(raw, "glow", 1)) &&
         raw::is_unset(raw::member(raw, "softEdge", 2));
}

}  // namespace brivel::doc

void brivel::json::Codec<brivel::doc::ShapeEffects>::write(Writer& w, const doc::ShapeEffects& v) {
  write_content(w, v.raw);
}

brivel::json::Value brivel::json::Codec<brivel::doc::ShapeEffects>::to_value(const doc::ShapeEffects& v) {
  return content_to_value(v.raw);
}

brivel::json::Result<void> brivel::json::Codec<brivel::doc::ShapeEffects>::read(De& de, doc::ShapeEffects& out) {
  auto raw = doc::raw::read_record(de, "struct ShapeEffects");
  if (!raw) return std::unexpected(std::move(raw).error());
  out.raw = std::move(*raw);
  return {};
}
