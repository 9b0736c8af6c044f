#include "doc/math/math_props.h"

#include "doc/json/f32_json.h"
#include "json/codec.h"

namespace brivel::doc {
namespace {

// Written as a finite number without a negative zero, so that it reads back
// and equal settings give the same text.
constexpr json::FieldDesc wrap_indent_field() {
  json::FieldDesc d = required_f32_field<&MathProps::wrap_indent>("wrapIndent");
  d.flags |= json::FIELD_DEFAULT;
  d.required = false;
  return d;
}

constexpr json::FieldDesc MATH_PROPS_FIELDS[] = {
    json::field<&MathProps::brk_bin>("brkBin", json::FIELD_DEFAULT),
    json::field<&MathProps::brk_bin_sub>("brkBinSub", json::FIELD_DEFAULT),
    wrap_indent_field(),
    json::field<&MathProps::wrap_right>("wrapRight", json::FIELD_DEFAULT),
};

}  // namespace

const json::RecordDesc MATH_PROPS_DESC{"struct MathProps", "struct MathProps with 4 elements", MATH_PROPS_FIELDS};

}  // namespace brivel::doc

BRIVEL_JSON_ENUM_IMPL(brivel::doc::BrkBin, brivel::doc::BRK_BIN_NAMES, "enum BrkBin")
BRIVEL_JSON_ENUM_IMPL(brivel::doc::BrkBinSub, brivel::doc::BRK_BIN_SUB_NAMES, "enum BrkBinSub")
BRIVEL_JSON_RECORD_IMPL(brivel::doc::MathProps, brivel::doc::MATH_PROPS_DESC)
