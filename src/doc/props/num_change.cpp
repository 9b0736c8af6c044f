#include "doc/props/num_change.h"

#include "json/codec.h"

namespace brivel::doc {
namespace {
// Neither member is required: {} reads as revision 0 with no original.
const json::FieldDesc NUM_CHANGE_FIELDS[] = {
    json::field<&NumChange::rev>("rev", json::FIELD_DEFAULT),
    json::field<&NumChange::original>("original", json::FIELD_DEFAULT),
};
}  // namespace
const json::RecordDesc NUM_CHANGE_DESC{"struct NumChange", "struct NumChange with 2 elements", NUM_CHANGE_FIELDS};

void append_debug(std::string& out, const NumChange& v) { json::append_record_debug(out, &v, NUM_CHANGE_DESC); }
}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::NumChange, brivel::doc::NUM_CHANGE_DESC)
