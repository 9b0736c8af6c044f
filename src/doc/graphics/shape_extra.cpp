#include "doc/graphics/shape_extra.h"

#include "doc/json/raw_record.h"
#include "json/codec.h"

namespace brivel::doc {
namespace {

const raw::Member SHAPE_EXTRA_MEMBERS[] = {
    {"id", 0, raw::check_u32}, {"arrowStart", 4, raw::check_bool}, {"arrowEnd", 5, raw::check_bool}};
}  // namespace

uint32_t ShapeExtra::id() const { return raw::u32_member(raw, "id", 0); }

void ShapeExtra::set_id(uint32_t id) { raw::set_u32_member(raw, "id", 0, id, true); }

bool ShapeExtra::is_empty() const {
  return id() == 0 && raw::is_unset(raw::member(raw, "warp", 1)) && raw::is_unset(raw::member(raw, "start", 2)) &&
         raw::is_unset(raw::member(raw, "end", 3)) && !raw::flag(raw, "arrowStart", 4) &&
         !raw::flag(raw, "arrowEnd", 5);
}

}  // namespace brivel::doc

void brivel::json::Codec<brivel::doc::ShapeExtra>::write(Writer& w, const doc::ShapeExtra& v) {
  write_content(w, v.raw);
}

brivel::json::Value brivel::json::Codec<brivel::doc::ShapeExtra>::to_value(const doc::ShapeExtra& v) {
  return content_to_value(v.raw);
}

brivel::json::Result<void> brivel::json::Codec<brivel::doc::ShapeExtra>::read(De& de, doc::ShapeExtra& out) {
  auto raw = doc::raw::read_record(de, "struct ShapeExtra", doc::SHAPE_EXTRA_MEMBERS);
  if (!raw) return std::unexpected(std::move(raw).error());
  out.raw = std::move(*raw);
  return {};
}
