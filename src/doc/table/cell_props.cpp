#include "doc/table/cell_props.h"

#include "doc/json/finite_floats_json.h"
#include "doc/props/prop_change_json.h"
#include "json/codec.h"

BRIVEL_JSON_ENUM_IMPL(brivel::doc::VMerge, brivel::doc::VMERGE_NAMES, "enum VMerge")

namespace brivel::doc {
namespace {

using json::FIELD_DEFAULT;
using json::FIELD_NULL_WHEN_UNSET;

// Unset values are written as null, except the percentage width and the
// earlier state, which are left out. The margins are written as finite
// numbers, since null does not read back inside the array.
const json::FieldDesc CELL_PROPS_FIELDS[] = {
    json::field<&CellProps::width>("width", FIELD_NULL_WHEN_UNSET),
    json::field<&CellProps::width_pct>("widthPct"),
    json::field<&CellProps::span>("span", FIELD_DEFAULT),
    json::field<&CellProps::vmerge>("vmerge", FIELD_DEFAULT),
    json::field<&CellProps::shading>("shading", FIELD_NULL_WHEN_UNSET),
    json::field<&CellProps::borders>("borders", FIELD_NULL_WHEN_UNSET),
    json::field<&CellProps::valign>("valign", FIELD_DEFAULT),
    detail::finite_f32_array_field<&CellProps::margins>("margins", FIELD_NULL_WHEN_UNSET),
    json::field<&CellProps::text_direction>("textDirection", FIELD_DEFAULT),
    json::field<&CellProps::no_wrap>("noWrap", FIELD_DEFAULT),
    json::field<&CellProps::fmt_change>("fmtChange"),
};

}  // namespace

const json::RecordDesc CELL_PROPS_DESC{"struct CellProps", "struct CellProps with 11 elements", CELL_PROPS_FIELDS};

}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::CellProps, brivel::doc::CELL_PROPS_DESC)
