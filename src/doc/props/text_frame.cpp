/*
 * Describes TextFrame in one field table that serves both its JSON form and its debug text. A new
 * member needs a row there to appear in either, while the defaulted equality picks it up by
 * itself.
 */
#include "doc/props/text_frame.h"

#include "json/codec.h"

namespace brivel::doc {
namespace {
// Every member optional: left out when unset.
const json::FieldDesc TEXT_FRAME_FIELDS[] = {
    json::field<&TextFrame::width>("width"),
    json::field<&TextFrame::height>("height"),
    json::field<&TextFrame::height_rule>("heightRule"),
    json::field<&TextFrame::h_space>("hSpace"),
    json::field<&TextFrame::v_space>("vSpace"),
    json::field<&TextFrame::wrap>("wrap"),
    json::field<&TextFrame::h_anchor>("hAnchor"),
    json::field<&TextFrame::v_anchor>("vAnchor"),
    json::field<&TextFrame::x>("x"),
    json::field<&TextFrame::y>("y"),
    json::field<&TextFrame::x_align>("xAlign"),
    json::field<&TextFrame::y_align>("yAlign"),
    json::field<&TextFrame::anchor_lock>("anchorLock"),
};
}  // namespace
// The 13 in this text is written by hand and must be kept in step with the table.
const json::RecordDesc TEXT_FRAME_DESC{"struct TextFrame", "struct TextFrame with 13 elements", TEXT_FRAME_FIELDS};

void append_debug(std::string& out, const TextFrame& f) { json::append_record_debug(out, &f, TEXT_FRAME_DESC); }
}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::TextFrame, brivel::doc::TEXT_FRAME_DESC)
