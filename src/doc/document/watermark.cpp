#include "doc/document/watermark.h"

#include "json/codec.h"

namespace brivel::doc {
namespace {

using json::FIELD_DEFAULT;

// Every key is always written; a missing key takes the watermark default.
const json::FieldDesc WATERMARK_FIELDS[] = {
    json::field<&Watermark::text>("text", FIELD_DEFAULT),
    json::field<&Watermark::font>("font", FIELD_DEFAULT),
    json::field<&Watermark::color>("color", FIELD_DEFAULT),
    json::field<&Watermark::diagonal>("diagonal", FIELD_DEFAULT),
    json::field<&Watermark::semitransparent>("semitransparent", FIELD_DEFAULT),
};

}  // namespace

const json::RecordDesc WATERMARK_DESC{"struct Watermark", "struct Watermark with 5 elements", WATERMARK_FIELDS};

}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::Watermark, brivel::doc::WATERMARK_DESC)
