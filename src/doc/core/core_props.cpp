/*
 * Lists the metadata fields of CoreProps with their JSON keys and ties that table to the type
 * through a record descriptor and the codec macro. Keys are camel case where members are snake
 * case: last_modified_by is stored as "lastModifiedBy".
 */
#include "doc/core/core_props.h"

#include "json/codec.h"

namespace brivel::doc {
namespace {

using json::FIELD_DEFAULT;

// Every key is always written; a missing key takes the default.
const json::FieldDesc CORE_PROPS_FIELDS[] = {
    json::field<&CoreProps::title>("title", FIELD_DEFAULT),
    json::field<&CoreProps::subject>("subject", FIELD_DEFAULT),
    json::field<&CoreProps::creator>("creator", FIELD_DEFAULT),
    json::field<&CoreProps::keywords>("keywords", FIELD_DEFAULT),
    json::field<&CoreProps::description>("description", FIELD_DEFAULT),
    json::field<&CoreProps::category>("category", FIELD_DEFAULT),
    json::field<&CoreProps::last_modified_by>("lastModifiedBy", FIELD_DEFAULT),
    json::field<&CoreProps::created>("created", FIELD_DEFAULT),
    json::field<&CoreProps::modified>("modified", FIELD_DEFAULT),
    json::field<&CoreProps::revision>("revision", FIELD_DEFAULT),
};

}  // namespace

// The element count is plain text, not derived from the table, so adding a field means changing
// both.
const json::RecordDesc CORE_PROPS_DESC{"struct CoreProps", "struct CoreProps with 10 elements", CORE_PROPS_FIELDS};

}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::CoreProps, brivel::doc::CORE_PROPS_DESC)
