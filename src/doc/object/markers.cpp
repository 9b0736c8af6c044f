/*
 * Keeps the process-wide count of live ControlStart objects and gives the marker kinds their JSON
 * form. Every constructor adds one to the count and the destructor takes one away, while the
 * defaulted assignments leave it alone because they make no object. The JSON part is built in
 * layers: predicates that pick members to omit, a field table for each marker, and a RecordDesc
 * that joins the table to its texts. Tables and predicates stay local; the descriptors are shared
 * through their extern declarations in object_json.h.
 */
#include "doc/object/markers.h"

#include "doc/object/object_json.h"

#include <atomic>

// Names pair with enumerators by position (Footnote is 0, "footnote"), so a new kind needs its
// name at the same index.
BRIVEL_JSON_ENUM_IMPL(brivel::doc::NoteKind, brivel::doc::NOTE_KIND_NAMES, "enum NoteKind")

namespace brivel::doc::obj {

namespace {
// Constant-initialized, so a ControlStart built during another source's static initialization
// already finds a valid counter.
std::atomic<size_t> LIVE_CONTROL_STARTS{0};
}  // namespace

// Relaxed order keeps the number itself exact across threads but orders no other memory: a result
// of 0 does not synchronize with the thread that destroyed the last marker.
size_t live_control_starts() { return LIVE_CONTROL_STARTS.load(std::memory_order_relaxed); }
ControlStart::ControlStart() { LIVE_CONTROL_STARTS.fetch_add(1, std::memory_order_relaxed); }
ControlStart::ControlStart(Box<ContentControl> c) : control(std::move(c)) {
  LIVE_CONTROL_STARTS.fetch_add(1, std::memory_order_relaxed);
}
// Written out because a defaulted copy would skip the count while its destructor still subtracts:
// one original and one uncounted copy would take 1 down past 0, and the unsigned counter would
// wrap to a huge value.
ControlStart::ControlStart(const ControlStart& other) : control(other.control) {
  LIVE_CONTROL_STARTS.fetch_add(1, std::memory_order_relaxed);
}
// A move adds one as well: the moved-from marker still exists and subtracts when it is destroyed.
ControlStart::ControlStart(ControlStart&& other) noexcept : control(std::move(other.control)) {
  LIVE_CONTROL_STARTS.fetch_add(1, std::memory_order_relaxed);
}
ControlStart::~ControlStart() { LIVE_CONTROL_STARTS.fetch_sub(1, std::memory_order_relaxed); }

namespace {

using json::FIELD_DEFAULT;

// The cast is unchecked, so this predicate fits only the Field table. Omitting false loses
// nothing, as an absent code falls back to the member's default, false.
bool omit_false_code(const void* rec) { return !static_cast<const Field*>(rec)->code; }
bool omit_empty_group(const void* rec) { return static_cast<const PermStart*>(rec)->group.empty(); }
bool omit_empty_editor(const void* rec) { return static_cast<const PermStart*>(rec)->editor.empty(); }

constexpr json::FieldDesc FIELD_FIELDS[] = {
    json::field<&Field::instr>("instr"),
    json::field<&Field::result>("result", FIELD_DEFAULT),
    json::field<&Field::locked>("locked", FIELD_DEFAULT),
    json::field<&Field::code>("code", FIELD_DEFAULT, omit_false_code),
};
constexpr json::FieldDesc FIELD_START_FIELDS[] = {
    json::field<&FieldStart::instr>("instr"),
    json::field<&FieldStart::locked>("locked", FIELD_DEFAULT),
};
constexpr json::FieldDesc CONTROL_START_FIELDS[] = {json::field<&ControlStart::control>("control")};
constexpr json::FieldDesc NOTE_REF_FIELDS[] = {
    json::field<&NoteRef::kind>("kind"),
    json::field<&NoteRef::id>("id"),
    json::field<&NoteRef::custom>("custom", FIELD_DEFAULT),
};
constexpr json::FieldDesc BOOKMARK_START_FIELDS[] = {json::field<&BookmarkStart::name>("name")};
constexpr json::FieldDesc BOOKMARK_END_FIELDS[] = {json::field<&BookmarkEnd::name>("name")};
constexpr json::FieldDesc COMMENT_START_FIELDS[] = {json::field<&CommentStart::id>("id")};
constexpr json::FieldDesc COMMENT_END_FIELDS[] = {json::field<&CommentEnd::id>("id")};
// The id has no default and must be given; group and editor drop out when empty and come back as
// empty strings.
constexpr json::FieldDesc PERM_START_FIELDS[] = {
    json::field<&PermStart::id>("id"),
    json::field<&PermStart::group>("group", FIELD_DEFAULT, omit_empty_group),
    json::field<&PermStart::editor>("editor", FIELD_DEFAULT, omit_empty_editor),
};
constexpr json::FieldDesc PERM_END_FIELDS[] = {json::field<&PermEnd::id>("id")};

}  // namespace

// The element count in the second text is typed by hand and must follow the table: four rows in
// FIELD_FIELDS, "with 4 elements". The same holds for each descriptor below.
const json::RecordDesc FIELD_DESC{"struct variant InlineObject::Field",
                                  "struct variant InlineObject::Field with 4 elements", FIELD_FIELDS};
const json::RecordDesc FIELD_START_DESC{"struct variant InlineObject::FieldStart",
                                        "struct variant InlineObject::FieldStart with 2 elements", FIELD_START_FIELDS};
const json::RecordDesc CONTROL_START_DESC{"struct variant InlineObject::ControlStart",
                                          "struct variant InlineObject::ControlStart with 1 element",
                                          CONTROL_START_FIELDS};
const json::RecordDesc NOTE_REF_DESC{"struct variant InlineObject::NoteRef",
                                     "struct variant InlineObject::NoteRef with 3 elements", NOTE_REF_FIELDS};
const json::RecordDesc BOOKMARK_START_DESC{"struct variant InlineObject::BookmarkStart",
                                           "struct variant InlineObject::BookmarkStart with 1 element",
                                           BOOKMARK_START_FIELDS};
const json::RecordDesc BOOKMARK_END_DESC{"struct variant InlineObject::BookmarkEnd",
                                         "struct variant InlineObject::BookmarkEnd with 1 element",
                                         BOOKMARK_END_FIELDS};
const json::RecordDesc COMMENT_START_DESC{"struct variant InlineObject::CommentStart",
                                          "struct variant InlineObject::CommentStart with 1 element",
                                          COMMENT_START_FIELDS};
const json::RecordDesc COMMENT_END_DESC{"struct variant InlineObject::CommentEnd",
                                        "struct variant InlineObject::CommentEnd with 1 element", COMMENT_END_FIELDS};
const json::RecordDesc PERM_START_DESC{"struct variant InlineObject::PermStart",
                                       "struct variant InlineObject::PermStart with 3 elements", PERM_START_FIELDS};
const json::RecordDesc PERM_END_DESC{"struct variant InlineObject::PermEnd",
                                     "struct variant InlineObject::PermEnd with 1 element", PERM_END_FIELDS};

}  // namespace brivel::doc::obj
