/*
 * Builds revisions that belong to no move, and describes the record and its kinds to the JSON
 * codec.
 */
#include "doc/core/revision.h"

#include "json/codec.h"

namespace brivel::doc {

Revision Revision::make(RevisionKind kind, std::string author, std::string date) {
  // The values go by position, so they must follow the order of the members in Revision; the last
  // is move_name.
  return Revision{kind, std::move(author), std::move(date), std::nullopt};
}

namespace {

using json::FIELD_DEFAULT;

// Every key may be missing; "move_name" is written only when set.
const json::FieldDesc REVISION_FIELDS[] = {
    json::field<&Revision::kind>("kind", FIELD_DEFAULT),
    json::field<&Revision::author>("author", FIELD_DEFAULT),
    json::field<&Revision::date>("date", FIELD_DEFAULT),
    json::field<&Revision::move_name>("move_name"),
};

}  // namespace

// The 4 is typed by hand and matches the entries of REVISION_FIELDS.
const json::RecordDesc REVISION_DESC{"struct Revision", "struct Revision with 4 elements", REVISION_FIELDS};

}  // namespace brivel::doc

BRIVEL_JSON_ENUM_IMPL(brivel::doc::RevisionKind, brivel::doc::REVISION_KIND_NAMES, "enum RevisionKind")
BRIVEL_JSON_RECORD_IMPL(brivel::doc::Revision, brivel::doc::REVISION_DESC)
