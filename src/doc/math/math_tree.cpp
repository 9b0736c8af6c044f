/*
 * Reads an equation record into raw JSON, checking its members against a small table, and writes
 * that JSON back as it is.
 */
#include "doc/math/math_tree.h"

#include "doc/json/raw_record.h"
#include "json/codec.h"

namespace brivel::doc {
namespace {

const raw::Member MATH_MEMBERS[] = {{"nodes", 0, raw::check_seq}};
}  // namespace

// A missing member, a value that is not a sequence and an empty sequence all give false.
bool Math::has_nodes() const {
  const json::Content* nodes = raw::member(raw, "nodes", 0);
  return nodes && nodes->kind() == json::Content::Kind::Seq && !nodes->seq().empty();
}

}  // namespace brivel::doc

void brivel::json::Codec<brivel::doc::Math>::write(Writer& w, const doc::Math& v) { write_content(w, v.raw); }

brivel::json::Value brivel::json::Codec<brivel::doc::Math>::to_value(const doc::Math& v) {
  return content_to_value(v.raw);
}

brivel::json::Result<void> brivel::json::Codec<brivel::doc::Math>::read(De& de, doc::Math& out) {
  auto raw = doc::raw::read_record(de, "struct Math", doc::MATH_MEMBERS);
  // On failure `out` is left as it was.
  if (!raw) return std::unexpected(std::move(raw).error());
  out.raw = std::move(*raw);
  return {};
}
