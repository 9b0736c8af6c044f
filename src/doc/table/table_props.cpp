/*
 * Describes the JSON form of a table's formatting records and bounds the text distances of a
 * floating table. Each record type has a static list pairing members with keys and rules for unset
 * values; a descriptor wraps the list, and the macros at the end tie the descriptor to its type.
 * The bounding stands apart from this: dist_from_text returns a new array, while the lists refer
 * to the members as stored.
 */
#include "doc/table/table_props.h"

#include "doc/json/finite_floats_json.h"
#include "doc/props/prop_change_json.h"
#include "json/codec.h"

#include <algorithm>
#include <cmath>

namespace brivel::doc {
namespace {

constexpr float MAX_DIST = 1584.0f;  // 22 inches

// The finite test has to come first: std::clamp would hand a NaN back unchanged and turn positive
// infinity into 1584 instead of 0. Finite input is clamped, so -5 gives 0 and 2000 gives 1584.
float safe_dist(float v) {
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, 0.0f, MAX_DIST);
}

}  // namespace

std::array<float, 4> TableFloat::dist_from_text() const {
  return {safe_dist(dist[0]), safe_dist(dist[1]), safe_dist(dist[2]), safe_dist(dist[3])};
}

namespace {

using json::FIELD_DEFAULT;
using json::FIELD_NULL_WHEN_UNSET;

// Three of these flags are true by default, so a false one carries meaning; no entry here has an
// omit function.
const json::FieldDesc TABLE_LOOK_FIELDS[] = {
    json::field<&TableLook::header_row>("headerRow", FIELD_DEFAULT),
    json::field<&TableLook::total_row>("totalRow", FIELD_DEFAULT),
    json::field<&TableLook::banded_rows>("bandedRows", FIELD_DEFAULT),
    json::field<&TableLook::first_column>("firstColumn", FIELD_DEFAULT),
    json::field<&TableLook::last_column>("lastColumn", FIELD_DEFAULT),
    json::field<&TableLook::banded_columns>("bandedColumns", FIELD_DEFAULT),
};

// Every key is always written; the offsets and distances as finite numbers,
// since null does not read back there.
const json::FieldDesc TABLE_FLOAT_FIELDS[] = {
    json::field<&TableFloat::h_rel>("hRel", FIELD_DEFAULT),
    json::field<&TableFloat::v_rel>("vRel", FIELD_DEFAULT),
    json::finite_f32_field<&TableFloat::x>("x"),
    json::finite_f32_field<&TableFloat::y>("y"),
    json::field<&TableFloat::h_align>("hAlign", FIELD_NULL_WHEN_UNSET),
    json::field<&TableFloat::v_align>("vAlign", FIELD_NULL_WHEN_UNSET),
    detail::finite_f32_array_field<&TableFloat::dist>("dist", FIELD_DEFAULT),
    json::field<&TableFloat::overlap>("overlap", FIELD_DEFAULT),
};

// The record arrives untyped, so the cast holds only while this function is listed for TableProps
// alone. True means the key is left out, which matches the member's default of false.
bool omit_false_bidi_visual(const void* rec) { return !static_cast<const TableProps*>(rec)->bidi_visual; }

// The first nine keys are written even when unset (as null); description,
// float and the earlier state only when set; bidiVisual only when true.
const json::FieldDesc TABLE_PROPS_FIELDS[] = {
    json::field<&TableProps::style>("style", FIELD_NULL_WHEN_UNSET),
    json::field<&TableProps::width>("width", FIELD_NULL_WHEN_UNSET),
    json::field<&TableProps::width_pct>("widthPct", FIELD_NULL_WHEN_UNSET),
    json::field<&TableProps::align>("align", FIELD_NULL_WHEN_UNSET),
    json::field<&TableProps::indent>("indent", FIELD_NULL_WHEN_UNSET),
    json::field<&TableProps::borders>("borders", FIELD_NULL_WHEN_UNSET),
    detail::finite_f32_array_field<&TableProps::cell_margins>("cellMargins", FIELD_NULL_WHEN_UNSET),
    json::field<&TableProps::fixed>("fixed", FIELD_DEFAULT),
    json::field<&TableProps::look>("look", FIELD_DEFAULT),
    json::field<&TableProps::shading>("shading", FIELD_NULL_WHEN_UNSET),
    json::field<&TableProps::caption>("caption", FIELD_NULL_WHEN_UNSET),
    json::field<&TableProps::description>("description"),
    json::field<&TableProps::float_>("float"),
    json::field<&TableProps::fmt_change>("fmtChange"),
    json::field<&TableProps::bidi_visual>("bidiVisual", FIELD_DEFAULT, omit_false_bidi_visual),
};

}  // namespace

// The element count in each text is a literal that does not follow the list: a field added to one
// of the three lists needs its count raised here too.
const json::RecordDesc TABLE_LOOK_DESC{"struct TableLook", "struct TableLook with 6 elements", TABLE_LOOK_FIELDS};
const json::RecordDesc TABLE_FLOAT_DESC{"struct TableFloat", "struct TableFloat with 8 elements", TABLE_FLOAT_FIELDS};
const json::RecordDesc TABLE_PROPS_DESC{"struct TableProps", "struct TableProps with 15 elements", TABLE_PROPS_FIELDS};

}  // namespace brivel::doc

// These stand at global scope with fully qualified names, like the matching BRIVEL_JSON_DECLARE
// lines in the header.
BRIVEL_JSON_RECORD_IMPL(brivel::doc::TableLook, brivel::doc::TABLE_LOOK_DESC)
BRIVEL_JSON_RECORD_IMPL(brivel::doc::TableFloat, brivel::doc::TABLE_FLOAT_DESC)
BRIVEL_JSON_RECORD_IMPL(brivel::doc::TableProps, brivel::doc::TABLE_PROPS_DESC)
