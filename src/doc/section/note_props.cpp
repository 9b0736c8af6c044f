/*
 * Looks up the enumerated note settings by their WordprocessingML names, and describes NoteProps
 * in a field table for its JSON form. The same name arrays serve the file format and JSON, so
 * renaming an entry changes both.
 */
#include "doc/section/note_props.h"

#include "json/codec.h"

namespace brivel::doc {
namespace {

// The position of the match becomes the enumerator, so each array must follow its enum's values,
// counted from 0.
template <typename E, size_t N>
std::optional<E> by_name(const std::array<std::string_view, N>& names, std::string_view value) {
  for (size_t k = 0; k < N; ++k) {
    if (names[k] == value) return static_cast<E>(k);
  }
  // Unknown text gives no value instead of a default, so callers can tell it from a real setting.
  return std::nullopt;
}

}  // namespace

// The JSON names are the WordprocessingML values.
std::optional<NotePos> note_pos_from_ooxml(std::string_view value) { return by_name<NotePos>(NOTE_POS_NAMES, value); }
std::optional<NoteRestart> note_restart_from_ooxml(std::string_view value) {
  return by_name<NoteRestart>(NOTE_RESTART_NAMES, value);
}

namespace {

// Each member is written only when set; null reads as unset.
const json::FieldDesc NOTE_PROPS_FIELDS[] = {
    json::field<&NoteProps::pos>("pos"),
    json::field<&NoteProps::num_fmt>("numFmt"),
    json::field<&NoteProps::num_start>("numStart"),
    json::field<&NoteProps::num_restart>("numRestart"),
};

}  // namespace

const json::RecordDesc NOTE_PROPS_DESC{"struct NoteProps", "struct NoteProps with 4 elements", NOTE_PROPS_FIELDS};

}  // namespace brivel::doc

BRIVEL_JSON_ENUM_IMPL(brivel::doc::NotePos, brivel::doc::NOTE_POS_NAMES, "enum NotePos")
BRIVEL_JSON_ENUM_IMPL(brivel::doc::NoteRestart, brivel::doc::NOTE_RESTART_NAMES, "enum NoteRestart")
BRIVEL_JSON_RECORD_IMPL(brivel::doc::NoteProps, brivel::doc::NOTE_PROPS_DESC)
