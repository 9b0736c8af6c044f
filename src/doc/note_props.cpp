/*
 * Describes the JSON form of note settings as a field table, from which the macros at the end
 * supply the record's codec.
 */
#include "doc/note_props.h"

#include "json/codec.h"

namespace brivel::doc {
namespace {

// Each member is written only when set; null reads as unset.
const json::FieldDesc NOTE_PROPS_FIELDS[] = {
    json::field<&NoteProps::pos>("pos"),
    json::field<&NoteProps::num_fmt>("numFmt"),
    json::field<&NoteProps::num_start>("numStart"),
    json::field<&NoteProps::num_restart>("numRestart"),
};

}  // namespace

// The element count in the text is written by hand and must follow the field table.
const json::RecordDesc NOTE_PROPS_DESC{"struct NoteProps", "struct NoteProps with 4 elements", NOTE_PROPS_FIELDS};

}  // namespace brivel::doc

BRIVEL_JSON_ENUM_IMPL(brivel::doc::NotePos, brivel::doc::NOTE_POS_NAMES, "enum NotePos")
BRIVEL_JSON_ENUM_IMPL(brivel::doc::NoteRestart, brivel::doc::NOTE_RESTART_NAMES, "enum NoteRestart")
BRIVEL_JSON_RECORD_IMPL(brivel::doc::NoteProps, brivel::doc::NOTE_PROPS_DESC)
