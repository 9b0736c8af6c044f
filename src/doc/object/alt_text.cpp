/*
 * Cuts descriptions and titles to the length limit and describes the JSON form of alternative
 * text, leaving out members at their default.
 */
#include "doc/object/alt_text.h"

#include "json/codec.h"

#include "unicode/unicode.h"

namespace brivel::doc::para {

std::string cap_alt(std::string_view text) {
  // The limit counts characters but substr needs bytes, so char_offset converts it and no
  // character is split.
  return std::string(text.substr(0, unicode::char_offset(text, ALT_TEXT_MAX_CHARS)));
}

}  // namespace brivel::doc::para

namespace brivel::doc::para {
namespace {
// These three return true when the member should be left out of the written JSON.
bool omit_empty_text(const void* rec) { return static_cast<const AltText*>(rec)->text.empty(); }
bool omit_empty_title(const void* rec) { return static_cast<const AltText*>(rec)->title.empty(); }
bool omit_not_decorative(const void* rec) { return !static_cast<const AltText*>(rec)->decorative; }

const json::FieldDesc ALT_TEXT_FIELDS[] = {
    json::field<&AltText::text>("text", json::FIELD_DEFAULT, omit_empty_text),
    json::field<&AltText::title>("title", json::FIELD_DEFAULT, omit_empty_title),
    json::field<&AltText::decorative>("decorative", json::FIELD_DEFAULT, omit_not_decorative),
};
}  // namespace
const json::RecordDesc ALT_TEXT_DESC{"struct AltText", "struct AltText with 3 elements", ALT_TEXT_FIELDS};
}  // namespace brivel::doc::para

BRIVEL_JSON_RECORD_IMPL(brivel::doc::para::AltText, brivel::doc::para::ALT_TEXT_DESC)
