#include "doc/style/numbering.h"

#include "doc/json/raw_record.h"
#include "json/codec.h"

namespace brivel::doc {

Numbering::Numbering() {
  json::ContentMap members;
  members.emplace_back("abstracts", json::Content(json::ContentSeq{}));
  members.emplace_back("nums", json::Content(json::ContentSeq{}));
  raw = json::Content(std::move(members));
}

}  // namespace brivel::doc

void brivel::json::Codec<brivel::doc::Numbering>::write(Writer& w, const doc::Numbering& v) { write_content(w, v.raw); }
brivel::json::Value brivel::json::Codec<brivel::doc::Numbering>::to_value(const doc::Numbering& v) {
  return content_to_value(v.raw);
}
brivel::json::Result<void> brivel::json::Codec<brivel::doc::Numbering>::read(De& de, doc::Numbering& out) {
  auto raw = doc::raw::read_record(de, "struct Numbering");
  if (!raw) return std::unexpected(std::move(raw).error());
  out.raw = std::move(*raw);
  return {};
}
