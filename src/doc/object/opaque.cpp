/*
 * Describes the JSON form of preserved foreign markup: format and xml have no default to fall back
 * on, while text may be absent and is then empty.
 */
#include "doc/object/opaque.h"

#include "doc/object/object_json.h"

namespace brivel::doc::obj {

namespace {

constexpr json::FieldDesc OPAQUE_FIELDS[] = {
    json::field<&Opaque::format>("format"),
    json::field<&Opaque::xml>("xml"),
    json::field<&Opaque::text>("text", json::FIELD_DEFAULT),
};

}  // namespace

const json::RecordDesc OPAQUE_DESC{"struct variant InlineObject::Opaque",
                                   "struct variant InlineObject::Opaque with 3 elements", OPAQUE_FIELDS};

}  // namespace brivel::doc::obj
