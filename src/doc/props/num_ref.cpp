/*
 * Describes NumRef in one field table that serves both its JSON form and its debug text; a new
 * member needs an entry and a new count in the descriptor.
 */
#include "doc/props/num_ref.h"

#include "json/codec.h"

namespace brivel::doc {
namespace {
// Both members are required.
const json::FieldDesc NUM_REF_FIELDS[] = {
    json::field<&NumRef::num>("num"),
    json::field<&NumRef::level>("level"),
};
}  // namespace
const json::RecordDesc NUM_REF_DESC{"struct NumRef", "struct NumRef with 2 elements", NUM_REF_FIELDS};

void append_debug(std::string& out, const NumRef& v) { json::append_record_debug(out, &v, NUM_REF_DESC); }
}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::NumRef, brivel::doc::NUM_REF_DESC)
