#include "doc/control/content_control.h"

#include "doc/json/raw_record.h"
#include "json/codec.h"

namespace brivel::doc {
namespace {

const raw::Member CONTENT_CONTROL_MEMBERS[] = {{"block", 9, raw::check_bool}};
}  // namespace

bool ContentControl::block() const { return raw::flag(raw, "block", 9); }

}  // namespace brivel::doc

void brivel::json::Codec<brivel::doc::ContentControl>::write(Writer& w, const doc::ContentControl& v) {
  write_content(w, v.raw);
}

brivel::json::Value brivel::json::Codec<brivel::doc::ContentControl>::to_value(const doc::ContentControl& v) {
  return content_to_value(v.raw);
}

brivel::json::Result<void> brivel::json::Codec<brivel::doc::ContentControl>::read(De& de, doc::ContentControl& out) {
  auto raw = doc::raw::read_record(de, "struct ContentControl", doc::CONTENT_CONTROL_MEMBERS);
  if (!raw) return std::unexpected(std::move(raw).error());
  out.raw = std::move(*raw);
  return {};
}
