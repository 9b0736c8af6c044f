#include "doc/props/tab_stop.h"

#include "json/codec.h"

namespace brivel::doc {

void append_debug(std::string& out, TabAlign value) {
  constexpr std::array<std::string_view, 6> names = {"Left", "Center", "Right", "Decimal", "Bar", "Clear"};
  out += names[static_cast<size_t>(value)];
}

void append_debug(std::string& out, TabLeader value) {
  constexpr std::array<std::string_view, 5> names = {"None", "Dot", "Hyphen", "Underscore", "MiddleDot"};
  out += names[static_cast<size_t>(value)];
}


}  // namespace brivel::doc

BRIVEL_JSON_ENUM_IMPL(brivel::doc::TabAlign, brivel::doc::TAB_ALIGN_NAMES, "enum TabAlign")
BRIVEL_JSON_ENUM_IMPL(brivel::doc::TabLeader, brivel::doc::TAB_LEADER_NAMES, "enum TabLeader")

namespace brivel::doc {
namespace {
// "pos" is required and refuses null, so a position that is not finite is
// written as the nearest finite one (-0 stays -0.0); align and leader
// default to left and none, and are always written.
const json::FieldDesc TAB_STOP_FIELDS[] = {
    json::finite_f32_field<&TabStop::pos>("pos", 0),
    json::field<&TabStop::align>("align", json::FIELD_DEFAULT),
    json::field<&TabStop::leader>("leader", json::FIELD_DEFAULT),
};
}  // namespace
const json::RecordDesc TAB_STOP_DESC{"struct TabStop", "struct TabStop with 3 elements", TAB_STOP_FIELDS};

void append_debug(std::string& out, const TabStop& v) { json::append_record_debug(out, &v, TAB_STOP_DESC); }
}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::TabStop, brivel::doc::TAB_STOP_DESC)
