/*
 * Maps CustomProp to JSON through a three-row field table. The kind and the value are both
 * strings, so even a number or a truth value travels as text.
 */
#include "doc/core/custom_prop.h"

#include "json/codec.h"

namespace brivel::doc {
namespace {

using json::FIELD_DEFAULT;

const json::FieldDesc CUSTOM_PROP_FIELDS[] = {
    json::field<&CustomProp::name>("name", FIELD_DEFAULT),
    json::field<&CustomProp::kind>("kind", FIELD_DEFAULT),
    json::field<&CustomProp::value>("value", FIELD_DEFAULT),
};

}  // namespace

const json::RecordDesc CUSTOM_PROP_DESC{"struct CustomProp", "struct CustomProp with 3 elements", CUSTOM_PROP_FIELDS};

}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::CustomProp, brivel::doc::CUSTOM_PROP_DESC)
