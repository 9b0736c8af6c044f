/*
 * Defines the operations of group members and describes canvas styles, members and groups to the
 * JSON codec. The types are recursive, since a member's object may itself be a group; that is why
 * the member functions are defaulted here, where InlineObject is complete. In JSON the recursion
 * runs through a member's "obj" entry.
 */
#include "doc/object/group.h"

#include "doc/object/inline_object.h"
#include "doc/object/object_json.h"

namespace brivel::doc {

GroupChild::GroupChild() = default;
GroupChild::GroupChild(float x, float y, InlineObject obj) : x(x), y(y), obj(std::move(obj)) {}
GroupChild::GroupChild(const GroupChild&) = default;
GroupChild::GroupChild(GroupChild&&) noexcept = default;
GroupChild& GroupChild::operator=(const GroupChild&) = default;
GroupChild& GroupChild::operator=(GroupChild&&) noexcept = default;
GroupChild::~GroupChild() = default;

// Compares the objects themselves, not the boxes holding them, and comes back here for nested
// groups. A NaN offset makes a member unequal even to itself.
bool operator==(const GroupChild& a, const GroupChild& b) { return a.x == b.x && a.y == b.y && *a.obj == *b.obj; }

namespace {

using json::FIELD_DEFAULT;
using json::FIELD_NULL_WHEN_UNSET;

constexpr json::FieldDesc CANVAS_STYLE_FIELDS[] = {
    json::field<&CanvasStyle::fill>("fill", FIELD_NULL_WHEN_UNSET),
    json::field<&CanvasStyle::stroke>("stroke", FIELD_NULL_WHEN_UNSET),
    defaulted_f32_field<&CanvasStyle::stroke_width>("strokeWidth"),
};

constexpr json::FieldDesc GROUP_CHILD_FIELDS[] = {
    required_f32_field<&GroupChild::x>("x"),
    required_f32_field<&GroupChild::y>("y"),
    json::field<&GroupChild::obj>("obj"),
};

}  // namespace

const json::RecordDesc CANVAS_STYLE_DESC{"struct CanvasStyle", "struct CanvasStyle with 3 elements",
                                         CANVAS_STYLE_FIELDS};
const json::RecordDesc GROUP_CHILD_DESC{"struct GroupChild", "struct GroupChild with 3 elements", GROUP_CHILD_FIELDS};

}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::CanvasStyle, brivel::doc::CANVAS_STYLE_DESC)
BRIVEL_JSON_RECORD_IMPL(brivel::doc::GroupChild, brivel::doc::GROUP_CHILD_DESC)

namespace brivel::doc::obj {

namespace {

// The keys are part of the stored format: "ch_w" and "ch_h" keep their underscores although
// "strokeWidth" is in camel case.
constexpr json::FieldDesc GROUP_FIELDS[] = {
    required_f32_field<&Group::w>("w"),
    required_f32_field<&Group::h>("h"),
    json::field<&Group::float_>("float", json::FIELD_DEFAULT),
    required_f32_field<&Group::ch_w>("ch_w"),
    required_f32_field<&Group::ch_h>("ch_h"),
    json::field<&Group::children>("children"),
    json::field<&Group::canvas>("canvas"),
};

}  // namespace

// Used through the codec of InlineObject, which finds it by kind index and writes the tag ahead of
// these members.
const json::RecordDesc GROUP_DESC{"struct variant InlineObject::Group",
                                  "struct variant InlineObject::Group with 7 elements", GROUP_FIELDS};

}  // namespace brivel::doc::obj
