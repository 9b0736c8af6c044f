/*
 * Decides when a shape's extras count as empty and describes them, with a connector's glued ends,
 * to the shared JSON record code.
 */
#include "doc/graphics/shape_extra.h"

#include "json/codec.h"

namespace brivel::doc {

// A new member must be tested here too, or a shape carrying nothing else would count as empty.
bool ShapeExtra::is_empty() const { return id == 0 && !warp && !start && !end && !arrow_start && !arrow_end; }

namespace {

using json::FIELD_DEFAULT;

// These tests return true to leave a key out. They cast an untyped record pointer, so they may be
// used only in the ShapeExtra table.
bool omit_no_id(const void* rec) { return static_cast<const ShapeExtra*>(rec)->id == 0; }
bool omit_no_arrow_start(const void* rec) { return !static_cast<const ShapeExtra*>(rec)->arrow_start; }
bool omit_no_arrow_end(const void* rec) { return !static_cast<const ShapeExtra*>(rec)->arrow_end; }

const json::FieldDesc CONN_END_FIELDS[] = {
    json::field<&ConnEnd::id>("id"),
    json::field<&ConnEnd::site>("site"),
};
// The order of the entries fixes the array form, so a new member belongs at the end.
const json::FieldDesc SHAPE_EXTRA_FIELDS[] = {
    json::field<&ShapeExtra::id>("id", FIELD_DEFAULT, omit_no_id),
    json::field<&ShapeExtra::warp>("warp"),
    json::field<&ShapeExtra::start>("start"),
    json::field<&ShapeExtra::end>("end"),
    json::field<&ShapeExtra::arrow_start>("arrowStart", FIELD_DEFAULT, omit_no_arrow_start),
    json::field<&ShapeExtra::arrow_end>("arrowEnd", FIELD_DEFAULT, omit_no_arrow_end),
};

}  // namespace

const json::RecordDesc CONN_END_DESC{"struct ConnEnd", "struct ConnEnd with 2 elements", CONN_END_FIELDS};
const json::RecordDesc SHAPE_EXTRA_DESC{"struct ShapeExtra", "struct ShapeExtra with 6 elements",
                                        SHAPE_EXTRA_FIELDS};

}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::ConnEnd, brivel::doc::CONN_END_DESC)
BRIVEL_JSON_RECORD_IMPL(brivel::doc::ShapeExtra, brivel::doc::SHAPE_EXTRA_DESC)
