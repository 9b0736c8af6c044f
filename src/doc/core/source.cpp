/*
 * Describes a bibliography entry to the JSON codec: a table ties each key to a member of Source, a
 * descriptor joins that table to the record's names, and the macro at the end binds the descriptor
 * to the type.
 */
#include "doc/core/source.h"

#include "json/codec.h"

namespace brivel::doc {
namespace {

using json::FIELD_DEFAULT;

// Every key is always written, empty texts included; a missing key is empty.
const json::FieldDesc SOURCE_FIELDS[] = {
    json::field<&Source::tag>("tag", FIELD_DEFAULT),
    json::field<&Source::kind>("kind", FIELD_DEFAULT),
    json::field<&Source::author>("author", FIELD_DEFAULT),
    json::field<&Source::title>("title", FIELD_DEFAULT),
    json::field<&Source::year>("year", FIELD_DEFAULT),
    json::field<&Source::publisher>("publisher", FIELD_DEFAULT),
    json::field<&Source::city>("city", FIELD_DEFAULT),
    json::field<&Source::journal>("journal", FIELD_DEFAULT),
    json::field<&Source::volume>("volume", FIELD_DEFAULT),
    json::field<&Source::pages>("pages", FIELD_DEFAULT),
    json::field<&Source::url>("url", FIELD_DEFAULT),
    json::field<&Source::editor>("editor", FIELD_DEFAULT),
    json::field<&Source::edition>("edition", FIELD_DEFAULT),
    json::field<&Source::issue>("issue", FIELD_DEFAULT),
    json::field<&Source::month>("month", FIELD_DEFAULT),
    json::field<&Source::day>("day", FIELD_DEFAULT),
    json::field<&Source::accessed>("accessed", FIELD_DEFAULT),
    json::field<&Source::doi>("doi", FIELD_DEFAULT),
};

}  // namespace

// The 18 is plain text that must be kept equal to the number of entries in SOURCE_FIELDS when a
// field is added or removed.
const json::RecordDesc SOURCE_DESC{"struct Source", "struct Source with 18 elements", SOURCE_FIELDS};

}  // namespace brivel::doc

// Stands outside the namespace, hence the full names.
BRIVEL_JSON_RECORD_IMPL(brivel::doc::Source, brivel::doc::SOURCE_DESC)
