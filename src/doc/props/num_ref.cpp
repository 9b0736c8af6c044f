#include "doc/props/num_ref.h"

#include "json/codec.h"

#include "doc/core/debug_text.h"

namespace brivel::doc {

void append_debug(std::string& out, const NumRef& ref) {
  DebugStruct(out, "NumRef").field("num", ref.num).field("level", ref.level).finish();
}

}  // namespace brivel::doc

namespace brivel::doc {
namespace {
// Both members are required.
const json::FieldDesc NUM_REF_FIELDS[] = {
    json::field<&NumRef::num>("num"),
    json::field<&NumRef::level>("level"),
};
}  // namespace
const json::RecordDesc NUM_REF_DESC{"struct NumRef", "struct NumRef with 2 elements", NUM_REF_FIELDS};
}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::NumRef, brivel::doc::NUM_REF_DESC)
