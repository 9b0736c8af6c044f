/*
 * Translates border styles from and to text, tells whether a border set draws anything, and
 * describes Border and Borders for JSON. Each field table feeds a record description that serves
 * both the codec and the debug text, so a new struct member appears in neither until its table
 * lists it.
 */
#include "doc/props/border.h"

#include "json/codec.h"

#include <utility>


namespace brivel::doc {
namespace {

// Indexed by the enumerator's numeric value, so the order must match BorderStyle.
constexpr std::array<std::string_view, 9> DEBUG_NAMES = {
    "None", "Single", "Double", "Dotted", "Dashed", "Thick", "Triple", "DotDash", "Wave",
};

// Several names may share a style: "dotDotDash" becomes DotDash and "doubleWave" becomes Wave.
// "single" needs no entry, as the fallback already yields it.
constexpr std::pair<std::string_view, BorderStyle> OOXML[] = {
    {"nil", BorderStyle::None},           {"none", BorderStyle::None},     {"double", BorderStyle::Double},
    {"dotted", BorderStyle::Dotted},      {"dashed", BorderStyle::Dashed}, {"dashSmallGap", BorderStyle::Dashed},
    {"thick", BorderStyle::Thick},        {"triple", BorderStyle::Triple}, {"dotDash", BorderStyle::DotDash},
    {"dotDotDash", BorderStyle::DotDash}, {"wave", BorderStyle::Wave},     {"doubleWave", BorderStyle::Wave},
};

// The side must be tested for presence first, because the other conditions read through the
// optional.
bool visible(const std::optional<Border>& side) {
  // `width > 0` is false for a NaN width too.
  return side && side->style != BorderStyle::None && side->width > 0;
}

}  // namespace

BorderStyle border_style_from_ooxml(std::string_view value) {
  for (const auto& [name, style] : OOXML) {
    if (name == value) return style;
  }
  return BorderStyle::Single;
}

bool Borders::any_visible() const {
  return visible(top) || visible(left) || visible(bottom) || visible(right) || visible(between) || visible(inside_v);
}

void append_debug(std::string& out, BorderStyle value) { out += DEBUG_NAMES[static_cast<size_t>(value)]; }



}  // namespace brivel::doc

BRIVEL_JSON_ENUM_IMPL(brivel::doc::BorderStyle, brivel::doc::BORDER_STYLE_NAMES, "enum BorderStyle")

namespace brivel::doc {
namespace {
using json::FIELD_DEFAULT;
using json::FIELD_NULL_WHEN_UNSET;

// Every key is always written; absent colour and sides as null.
const json::FieldDesc BORDER_FIELDS[] = {
    json::field<&Border::style>("style", FIELD_DEFAULT),
    json::finite_f32_field<&Border::width>("width"),
    json::field<&Border::color>("color", FIELD_NULL_WHEN_UNSET),
    json::finite_f32_field<&Border::space>("space"),
};
// An unset side is written as null rather than left out, so all six keys appear.
const json::FieldDesc BORDERS_FIELDS[] = {
    json::field<&Borders::top>("top", FIELD_NULL_WHEN_UNSET),
    json::field<&Borders::left>("left", FIELD_NULL_WHEN_UNSET),
    json::field<&Borders::bottom>("bottom", FIELD_NULL_WHEN_UNSET),
    json::field<&Borders::right>("right", FIELD_NULL_WHEN_UNSET),
    json::field<&Borders::between>("between", FIELD_NULL_WHEN_UNSET),
    json::field<&Borders::inside_v>("inside_v", FIELD_NULL_WHEN_UNSET),
};
}  // namespace
// The element counts in these texts are written by hand and must change along with the tables.
const json::RecordDesc BORDER_DESC{"struct Border", "struct Border with 4 elements", BORDER_FIELDS};
const json::RecordDesc BORDERS_DESC{"struct Borders", "struct Borders with 6 elements", BORDERS_FIELDS};

void append_debug(std::string& out, const Border& v) { json::append_record_debug(out, &v, BORDER_DESC); }
void append_debug(std::string& out, const Borders& v) { json::append_record_debug(out, &v, BORDERS_DESC); }
}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::Border, brivel::doc::BORDER_DESC)
BRIVEL_JSON_RECORD_IMPL(brivel::doc::Borders, brivel::doc::BORDERS_DESC)
