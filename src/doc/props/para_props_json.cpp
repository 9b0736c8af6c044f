// The JSON form of ParaProps: an object of the set fields only, in
// declaration order, or an array of all fields by position. Every field is
// optional: null and absence both leave it unset. Floats are written as the
// record holds them (-0 as -0.0); a float that is not finite as null.

#include "doc/props/para_props.h"

#include "json/codec.h"

#include "doc/props/prop_change_json.h"

namespace brivel::doc {
namespace {

// The table also drives overlay, is_empty and the debug text; the tracked
// changes never travel through an overlay.
const json::FieldDesc PARA_PROPS_FIELDS[] = {
    json::field<&ParaProps::style>("style"),
    json::field<&ParaProps::align>("align"),
    json::field<&ParaProps::indent_left>("indentLeft"),
    json::field<&ParaProps::indent_right>("indentRight"),
    json::field<&ParaProps::indent_first>("indentFirst"),
    json::field<&ParaProps::indent_left_chars>("indentLeftChars"),
    json::field<&ParaProps::indent_right_chars>("indentRightChars"),
    json::field<&ParaProps::indent_first_chars>("indentFirstChars"),
    json::field<&ParaProps::space_before>("spaceBefore"),
    json::field<&ParaProps::space_after>("spaceAfter"),
    json::field<&ParaProps::line_spacing>("lineSpacing"),
    json::field<&ParaProps::contextual_spacing>("contextualSpacing"),
    json::field<&ParaProps::mirror_indents>("mirrorIndents"),
    json::field<&ParaProps::keep_next>("keepNext"),
    json::field<&ParaProps::keep_lines>("keepLines"),
    json::field<&ParaProps::page_break_before>("pageBreakBefore"),
    json::field<&ParaProps::widow_control>("widowControl"),
    json::field<&ParaProps::outline_level>("outlineLevel"),
    json::field<&ParaProps::numbering>("numbering"),
    json::field<&ParaProps::tabs>("tabs"),
    json::field<&ParaProps::shading>("shading"),
    json::field<&ParaProps::borders>("borders"),
    json::field<&ParaProps::suppress_hyphens>("suppressHyphens"),
    json::field<&ParaProps::suppress_line_numbers>("suppressLineNumbers"),
    json::field<&ParaProps::bidi>("bidi"),
    json::field<&ParaProps::drop_cap>("dropCap"),
    json::field<&ParaProps::kinsoku>("kinsoku"),
    json::field<&ParaProps::word_wrap>("wordWrap"),
    json::field<&ParaProps::overflow_punct>("overflowPunct"),
    json::field<&ParaProps::top_line_punct>("topLinePunct"),
    // Two capitals at the end, unlike the other keys.
    json::field<&ParaProps::auto_space_de>("autoSpaceDE"),
    json::field<&ParaProps::auto_space_dn>("autoSpaceDN"),
    json::field<&ParaProps::num_change>("numChange", json::FIELD_NOT_OVERLAID),
    json::field<&ParaProps::fmt_change>("fmtChange", json::FIELD_NOT_OVERLAID),
    json::field<&ParaProps::snap_to_grid>("snapToGrid"),
    json::field<&ParaProps::space_before_auto>("spaceBeforeAuto"),
    json::field<&ParaProps::space_after_auto>("spaceAfterAuto"),
    json::field<&ParaProps::space_before_lines>("spaceBeforeLines"),
    json::field<&ParaProps::space_after_lines>("spaceAfterLines"),
    json::field<&ParaProps::frame>("frame"),
    json::field<&ParaProps::drop_cap_kind>("dropCapKind"),
};
static_assert(std::size(PARA_PROPS_FIELDS) == 41);

}  // namespace
extern const json::RecordDesc PARA_PROPS_DESC;
const json::RecordDesc PARA_PROPS_DESC{"struct ParaProps", "struct ParaProps with 41 elements", PARA_PROPS_FIELDS};
}  // namespace brivel::doc

BRIVEL_JSON_ENUM_IMPL(brivel::doc::DropCapKind, brivel::doc::DROP_CAP_KIND_NAMES, "enum DropCapKind")
BRIVEL_JSON_RECORD_IMPL(brivel::doc::ParaProps, brivel::doc::PARA_PROPS_DESC)
