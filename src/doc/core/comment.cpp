/*
 * Reads and writes comments as JSON. A single Comment goes through a field table and the record
 * macro, while CommentMap has a hand-written codec that turns each id into a member name and hands
 * the comment itself to the record codec.
 */
#include "doc/core/comment.h"

#include <string>

#include "base/try.h"
#include "json/codec.h"

namespace brivel::doc {
namespace {

using json::FIELD_DEFAULT;
using json::FIELD_NULL_WHEN_UNSET;

// Every key is written, "parent" as null when unset; every key may be missing.
const json::FieldDesc COMMENT_FIELDS[] = {
    json::field<&Comment::author>("author", FIELD_DEFAULT),
    json::field<&Comment::initials>("initials", FIELD_DEFAULT),
    json::field<&Comment::date>("date", FIELD_DEFAULT),
    json::field<&Comment::parent>("parent", FIELD_NULL_WHEN_UNSET),
    json::field<&Comment::resolved>("resolved", FIELD_DEFAULT),
    json::field<&Comment::part>("part", FIELD_DEFAULT),
};

}  // namespace

const json::RecordDesc COMMENT_DESC{"struct Comment", "struct Comment with 6 elements", COMMENT_FIELDS};

}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::Comment, brivel::doc::COMMENT_DESC)

void brivel::json::Codec<brivel::doc::CommentMap>::write(Writer& w, const doc::CommentMap& v) {
  w.begin_object();
  for (const auto& [id, comment] : v) {
    // JSON member names are strings, so id 7 is written as "7" and parsed back by next_u32_key.
    w.key(std::to_string(id));
    Codec<doc::Comment>::write(w, comment);
  }
  w.end_object();
}

brivel::json::Value brivel::json::Codec<brivel::doc::CommentMap>::to_value(const doc::CommentMap& v) {
  Value out{Object{}};
  for (const auto& [id, comment] : v) out.set(std::to_string(id), Codec<doc::Comment>::to_value(comment));
  return out;
}

brivel::json::Result<void> brivel::json::Codec<brivel::doc::CommentMap>::read(De& de, doc::CommentMap& out) {
  // Entries already in the map are dropped first. An error midway returns with the entries read so
  // far still in it.
  out.clear();
  TRY(de.begin_map("a map"));
  for (;;) {
    auto id = TRY(de.next_u32_key());
    if (!id) break;
    // The cost of a map node is charged before the comment is read, so a refused charge ends the
    // read before this entry is built.
    TRY(charge_build(map_node_cost(sizeof(doc::CommentMap::value_type))));
    doc::Comment comment;
    TRY(Codec<doc::Comment>::read(de, comment));
    out.insert_or_assign(*id, std::move(comment));
  }
  return de.end(Form::Map, 0);
}
