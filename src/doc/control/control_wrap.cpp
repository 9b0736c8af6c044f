/*
 * Describes the JSON form of ControlWrap as a table of two fields, held by a record descriptor
 * that the macro on the last line ties to the type.
 */
#include "doc/control/control_wrap.h"

#include "json/codec.h"

namespace brivel::doc {
namespace {
const json::FieldDesc CONTROL_WRAP_FIELDS[] = {
    json::field<&ControlWrap::open>("open", json::FIELD_DEFAULT),
    json::field<&ControlWrap::close>("close", json::FIELD_DEFAULT),
};
}  // namespace
const json::RecordDesc CONTROL_WRAP_DESC{"struct ControlWrap", "struct ControlWrap with 2 elements",
                                         CONTROL_WRAP_FIELDS};
}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::ControlWrap, brivel::doc::CONTROL_WRAP_DESC)
