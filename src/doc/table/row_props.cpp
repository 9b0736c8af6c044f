#include "doc/table/row_props.h"

#include "doc/props/prop_change_json.h"
#include "json/codec.h"

BRIVEL_JSON_ENUM_IMPL(brivel::doc::HeightRule, brivel::doc::HEIGHT_RULE_NAMES, "enum HeightRule")

namespace brivel::doc {
namespace {

using json::FIELD_DEFAULT;
using json::FIELD_NULL_WHEN_UNSET;

// Every key but the earlier state, the empty stretches before and after
// the cells and the row's insertion and deletion marks is always written;
// no height as null. The others only when set.
const json::FieldDesc ROW_PROPS_FIELDS[] = {
    json::field<&RowProps::height>("height", FIELD_NULL_WHEN_UNSET),
    json::field<&RowProps::height_rule>("heightRule", FIELD_DEFAULT),
    json::field<&RowProps::header>("header", FIELD_DEFAULT),
    json::field<&RowProps::cant_split>("cantSplit", FIELD_DEFAULT),
    json::field<&RowProps::fmt_change>("fmtChange"),
    json::field<&RowProps::grid_before>("gridBefore"),
    json::field<&RowProps::grid_after>("gridAfter"),
    json::field<&RowProps::width_before>("widthBefore"),
    json::field<&RowProps::width_after>("widthAfter"),
    json::field<&RowProps::ins>("ins"),
    json::field<&RowProps::del>("del"),
};

}  // namespace

const json::RecordDesc ROW_PROPS_DESC{"struct RowProps", "struct RowProps with 11 elements", ROW_PROPS_FIELDS};

}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::RowProps, brivel::doc::ROW_PROPS_DESC)
