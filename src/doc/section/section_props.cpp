/*
 * Derives layout geometry from a section's stored page setup and describes how the section records
 * are written to and read from JSON. Stored values may be zero, negative or not finite, so the
 * column, pitch and count methods first pass them through small clamping helpers and then work on
 * the results. The JSON half is driven by tables: each record has an array of field descriptors, a
 * record descriptor wraps that array, and the macros at the end tie the descriptors to the types.
 * The two halves share no state, and the geometry methods leave the section unchanged.
 */
#include "doc/section/section_props.h"

#include "base/try.h"
#include "doc/props/prop_change_json.h"
#include "json/codec.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brivel::doc {

std::optional<DocGridType> doc_grid_type_from_ooxml(std::string_view value) {
  // The JSON names are the WordprocessingML values.
  for (size_t k = 0; k < DOC_GRID_TYPE_NAMES.size(); ++k) {
    // The index itself becomes the enumerator, so the names must stay in the order of the enum:
    // "lines" is found at k = 1 and gives DocGridType::Lines.
    if (DOC_GRID_TYPE_NAMES[k] == value) return static_cast<DocGridType>(k);
  }
  return std::nullopt;
}

// ----------------------------------------------------------------- geometry
//
// Every step is 32-bit float arithmetic, so that results match to the bit
// wherever they are computed.

namespace {

constexpr float MIN_EXTENT = 18;  // least column width, text width and height
constexpr uint32_t MAX_COLUMNS = 45;
constexpr float MIN_PITCH = 1;
constexpr float MAX_PITCH = 1584;  // 22 inches
constexpr float FALLBACK_FONT_SIZE = 10.5f;
constexpr float FALLBACK_LINE_PITCH = 18;
// Below 2^24, so each whole number in the range converts to a 32-bit float without rounding.
constexpr int32_t MAX_CHAR_SPACE = 6488064;  // 1584 points in 1/4096 point
constexpr float UNITS_PER_POINT = 4096;
// Added before flooring, so that a quotient left just under a whole number by rounding still
// counts in full: 25.9995 becomes 26.0005 and gives 26.
constexpr float COUNT_ALLOWANCE = 0.001f;

// At least `MIN_EXTENT`; NaN gives it too.
float at_least_min_extent(float v) { return v >= MIN_EXTENT ? v : MIN_EXTENT; }

// With the default page this is 612 - 72 - 72 - 0 = 468. Margins wider than the page give 18
// instead of a negative width, so callers can divide by or lay out within the result.
float text_width(const SectionProps& s) {
  return at_least_min_extent(s.page_w - s.margin_left - s.margin_right - s.gutter);
}

// The default page gives 792 - 72 - 72 = 648. The gutter takes no part here, as it is a left
// margin.
float text_height(const SectionProps& s) { return at_least_min_extent(s.page_h - s.margin_top - s.margin_bottom); }

// An infinite size takes the fallback of 10.5 and not the upper limit; the limits apply to finite
// sizes, so 0 becomes 1.
float clamped_font_size(float size) {
  // std::clamp is not meant for NaN, so finiteness has to be tested before it is called.
  return std::isfinite(size) ? std::clamp(size, MIN_PITCH, MAX_PITCH) : FALLBACK_FONT_SIZE;
}

// The clamped char_space in points (exact: the clamped value fits a float).
float char_space_points(int32_t char_space) {
  // 4096 is a power of two, so its reciprocal is exact and the product equals a division: 2048
  // gives 0.5 points and -2048 gives -0.5.
  return static_cast<float>(std::clamp(char_space, -MAX_CHAR_SPACE, MAX_CHAR_SPACE)) * (1.0f / UNITS_PER_POINT);
}

// A stored pitch of 0.5 becomes 1 and 2000 becomes 1584, while infinity or NaN becomes 18.
float clamped_line_pitch_of(float line_pitch) {
  return std::isfinite(line_pitch) ? std::clamp(line_pitch, MIN_PITCH, MAX_PITCH) : FALLBACK_LINE_PITCH;
}

// floor(extent / pitch + allowance) as a count of at least 1.
uint32_t fitting_count(float extent, float pitch) {
  // A text width of 468 at a pitch of 12 gives 39; at 12.5 the quotient is 37.44 and the count 37.
  float q = std::floor(extent / pitch + COUNT_ALLOWANCE);
  if (!(q >= 0)) return 1;                                             // negative or NaN
  // Casting a float beyond the range of uint32_t is undefined, so this test and the one before it
  // must precede the cast.
  if (q > 4294967040.0f) return std::numeric_limits<uint32_t>::max();  // the largest float below 2^32
  auto n = static_cast<uint32_t>(q);
  // An extent smaller than one pitch still holds one item: 18 / 1584 floors to 0 and is returned
  // as 1.
  return n == 0 ? 1 : n;
}

}  // namespace

// The sum is clamped again although both parts already are, because a negative char_space can
// outweigh the size: size 12 with -61440 units (-15 points) gives -3, which becomes 1.
float DocGrid::char_pitch(float font_size) const {
  return std::clamp(clamped_font_size(font_size) + char_space_points(char_space), MIN_PITCH, MAX_PITCH);
}

float DocGrid::clamped_line_pitch() const { return clamped_line_pitch_of(line_pitch); }

// Reverses char_pitch by taking the font size back out of the pitch: pitch 12.5 at size 12 leaves
// 0.5 points, which is 2048 units. The size goes through the same clamp as in char_pitch, since
// otherwise the two would not cancel.
int32_t DocGrid::char_space_for(float pitch, float font_size) {
  // A pitch that is not finite is replaced by the font size, so for a size within 1..1584 the
  // difference, and with it the result, is 0.
  float p = std::isfinite(pitch) ? std::clamp(pitch, MIN_PITCH, MAX_PITCH) : font_size;
  float v = std::round((p - clamped_font_size(font_size)) * UNITS_PER_POINT);
  int32_t units;
  // Casting NaN or an out-of-range float to int32_t is undefined, so these cases are sorted out
  // first. The upper test uses 2^31 because the largest int32_t has no exact float; -2^31 has one
  // and may be cast.
  if (std::isnan(v))
    units = 0;
  else if (v >= 2147483648.0f)
    units = std::numeric_limits<int32_t>::max();
  else if (v < -2147483648.0f)
    units = std::numeric_limits<int32_t>::min();
  else
    units = static_cast<int32_t>(v);
  return std::clamp(units, -MAX_CHAR_SPACE, MAX_CHAR_SPACE);
}

// Lays the boxes out from left to right, either from the explicit widths or as equal columns, and
// mirrors them at the end for right-to-left sections. A count of 0 is handled as 1 and 60 as 45.
// The explicit list is compared with this effective count, so three stored widths with a count of
// 2 are ignored and equal columns are used.
std::vector<ColumnBox> SectionProps::column_boxes() const {
  const float w_text = text_width(*this);
  const uint32_t n = std::min(std::max(columns.count, 1u), MAX_COLUMNS);
  std::vector<ColumnBox> boxes;
  boxes.reserve(n);
  if (!columns.widths.empty() && columns.widths.size() == n) {
    // Explicit columns as stored: the next column starts after the stored
    // width and space, even where the box itself was widened.
    float x = 0;
    // Stored pairs (10, 20) and (100, 0) give a first box 18 wide at 0 and a second one at 30, not
    // at 38.
    for (const auto& [width, after] : columns.widths) {
      boxes.push_back({x, at_least_min_extent(width)});
      x = x + width + after;
    }
  } else {
    float s = columns.space;
    if (!(s >= 0)) s = 0;  // negative or NaN
    const auto count = static_cast<float>(n);
    // Two columns with a space of 36 in a width of 468 get (468 - 36) / 2 = 216 each and start at
    // 0 and 252. When the spaces use up the text width, the minimum of 18 holds and the boxes run
    // past the right edge.
    const float w = at_least_min_extent((w_text - (count - 1) * s) / count);
    const float step = s + w;
    // Each x is a product and not a running sum, so rounding errors do not build up from column to
    // column.
    for (uint32_t i = 0; i < n; ++i) boxes.push_back({static_cast<float>(i) * step, w});
  }
  // Only x changes, so the first logical column stays first in the list. In the example of two
  // 216-point columns, the first moves to 468 - 0 - 216 = 252 and the second to 0. Boxes that ran
  // past the right edge get a negative x.
  if (rtl) {
    for (ColumnBox& b : boxes) b.x = w_text - b.x - b.width;
  }
  return boxes;
}

// For a Default or Lines grid the stored char_space has no effect here, unlike in
// grid_chars_per_line.
std::optional<float> SectionProps::grid_char_pitch(float font_size) const {
  if (!doc_grid || (doc_grid->type != DocGridType::LinesAndChars && doc_grid->type != DocGridType::SnapToChars))
    return std::nullopt;
  return doc_grid->char_pitch(font_size);
}

std::optional<float> SectionProps::grid_line_pitch() const {
  if (!doc_grid || doc_grid->type == DocGridType::Default) return std::nullopt;
  return doc_grid->clamped_line_pitch();
}

// Works without a grid too, the extra space then being 0: size 12 on the default page gives 468 /
// 12 = 39 characters. The pitch is worked out here and not taken from grid_char_pitch, which gives
// nothing for some grid types.
uint32_t SectionProps::grid_chars_per_line(float font_size) const {
  const float extra = doc_grid ? char_space_points(doc_grid->char_space) : 0.0f;
  const float pitch = std::clamp(extra + clamped_font_size(font_size), MIN_PITCH, MAX_PITCH);
  return fitting_count(text_width(*this), pitch);
}

// Without a grid the pitch is 18, so the default page holds 648 / 18 = 36 lines.
uint32_t SectionProps::grid_lines_per_page() const {
  const float pitch = doc_grid ? clamped_line_pitch_of(doc_grid->line_pitch) : FALLBACK_LINE_PITCH;
  return fitting_count(text_height(*this), pitch);
}

// ----------------------------------------------------------------- JSON

namespace {

using json::FIELD_DEFAULT;
using json::FIELD_NULL_WHEN_UNSET;

// HeaderSet: every key written, null when no part is referenced.
const json::FieldDesc HEADER_SET_FIELDS[] = {
    json::field<&HeaderSet::default_>("default", FIELD_NULL_WHEN_UNSET),
    json::field<&HeaderSet::first>("first", FIELD_NULL_WHEN_UNSET),
    json::field<&HeaderSet::even>("even", FIELD_NULL_WHEN_UNSET),
};

// Columns' widths: a list of [width, space after] pairs. Null does not read
// back as a number, so non-finite values are written as the nearest finite
// ones.
const Columns& columns_of(const void* rec) { return *static_cast<const Columns*>(rec); }

// Must produce the same shape as widths_value, which builds the value tree for the same field, and
// the shape read_widths expects.
void write_widths(json::Writer& w, const void* rec) {
  w.begin_array();
  for (const auto& [width, after] : columns_of(rec).widths) {
    w.begin_array();
    w.f32(json::finite_f32(width));
    w.f32(json::finite_f32(after));
    w.end_array();
  }
  w.end_array();
}

json::Value widths_value(const void* rec) {
  json::Value out = json::Value::array();
  for (const auto& [width, after] : columns_of(rec).widths) {
    // A float widens to double exactly, so the tree holds the same numbers as the streamed form.
    out.push(json::Value::array({json::Value(static_cast<double>(json::finite_f32(width))),
                                 json::Value(static_cast<double>(json::finite_f32(after)))}));
  }
  return out;
}

// Replaces the list instead of adding to it. A failure part way leaves the pairs read so far in
// the record, so the caller must not use the record after an error.
[[nodiscard]] json::Result<void> read_widths(json::De& de, void* rec) {
  auto& out = static_cast<Columns*>(rec)->widths;
  out.clear();
  TRY(de.begin_seq("a sequence"));
  for (;;) {
    bool more = TRY(de.next_element());
    if (!more) break;
    std::pair<float, float> pair;
    // Each element must itself be a sequence of two numbers; index 0 fills the width and index 1
    // the space after it.
    TRY(json::read_fixed_seq(de, 2, "a tuple of size 2", [&](size_t k, json::De& d) {
      return json::Codec<float>::read(d, k == 0 ? pair.first : pair.second);
    }));
    out.push_back(pair);
  }
  return de.end(json::Form::Seq, out.size());
}

// The three functions cast the untyped record pointer to Columns without a check, so this
// descriptor may stand only in the table of Columns.
json::FieldDesc widths_field(std::string_view key) {
  json::FieldDesc d;
  d.key = key;
  d.flags = FIELD_DEFAULT;
  d.write = write_widths;
  d.to_value = widths_value;
  d.read = read_widths;
  return d;
}

// The lengths are always written, as finite numbers, since null is refused
// for them on reading.
const json::FieldDesc COLUMNS_FIELDS[] = {
    json::field<&Columns::count>("count", FIELD_DEFAULT),
    json::finite_f32_field<&Columns::space>("space"),
    json::field<&Columns::separator>("separator", FIELD_DEFAULT),
    widths_field("widths"),
};

const json::FieldDesc LINE_NUMBERING_FIELDS[] = {
    json::field<&LineNumbering::count_by>("countBy", FIELD_DEFAULT),
    json::field<&LineNumbering::start>("start", FIELD_DEFAULT),
    json::finite_f32_field<&LineNumbering::distance>("distance"),
    json::field<&LineNumbering::restart>("restart", FIELD_DEFAULT),
};

const json::FieldDesc DOC_GRID_FIELDS[] = {
    json::field<&DocGrid::type>("type", FIELD_DEFAULT),
    json::finite_f32_field<&DocGrid::line_pitch>("linePitch"),
    json::field<&DocGrid::char_space>("charSpace", FIELD_DEFAULT),
};

const SectionProps& section_of(const void* rec) { return *static_cast<const SectionProps*>(rec); }
// A true result leaves the key out. That loses nothing, because a missing key reads back as the
// default, which is Horizontal.
bool omit_horizontal(const void* rec) { return section_of(rec).text_direction == TextDirection::Horizontal; }
// A start number of 0 is a set member, so such options are not empty and are written.
bool omit_empty_footnote_pr(const void* rec) { return section_of(rec).footnote_pr.is_empty(); }
bool omit_empty_endnote_pr(const void* rec) { return section_of(rec).endnote_pr.is_empty(); }

// Every key may be missing (it takes the default section's value). The
// page number start, line numbering, page borders and grid are written as
// null when unset; the text direction only when not horizontal; the earlier
// state only when set; the note options only when not empty. The lengths
// are written as finite numbers, since null is refused for them. The page
// borders' offset, display and order are written only when set.
const json::FieldDesc SECTION_PROPS_FIELDS[] = {
    json::field<&SectionProps::start>("start", FIELD_DEFAULT),
    json::finite_f32_field<&SectionProps::page_w>("pageW"),
    json::finite_f32_field<&SectionProps::page_h>("pageH"),
    json::field<&SectionProps::landscape>("landscape", FIELD_DEFAULT),
    json::finite_f32_field<&SectionProps::margin_top>("marginTop"),
    json::finite_f32_field<&SectionProps::margin_bottom>("marginBottom"),
    json::finite_f32_field<&SectionProps::margin_left>("marginLeft"),
    json::finite_f32_field<&SectionProps::margin_right>("marginRight"),
    json::finite_f32_field<&SectionProps::header>("header"),
    json::finite_f32_field<&SectionProps::footer>("footer"),
    json::finite_f32_field<&SectionProps::gutter>("gutter"),
    json::field<&SectionProps::columns>("columns", FIELD_DEFAULT),
    json::field<&SectionProps::headers>("headers", FIELD_DEFAULT),
    json::field<&SectionProps::footers>("footers", FIELD_DEFAULT),
    json::field<&SectionProps::title_page>("titlePage", FIELD_DEFAULT),
    json::field<&SectionProps::page_num_start>("pageNumStart", FIELD_NULL_WHEN_UNSET),
    json::field<&SectionProps::page_num_format>("pageNumFormat", FIELD_DEFAULT),
    json::field<&SectionProps::line_numbers>("lineNumbers", FIELD_NULL_WHEN_UNSET),
    json::field<&SectionProps::valign>("valign", FIELD_DEFAULT),
    json::field<&SectionProps::page_borders>("pageBorders", FIELD_NULL_WHEN_UNSET),
    json::field<&SectionProps::rtl>("rtl", FIELD_DEFAULT),
    json::field<&SectionProps::text_direction>("textDirection", FIELD_DEFAULT, omit_horizontal),
    json::field<&SectionProps::fmt_change>("fmtChange"),
    json::field<&SectionProps::doc_grid>("docGrid", FIELD_NULL_WHEN_UNSET),
    json::field<&SectionProps::footnote_pr>("footnotePr", FIELD_DEFAULT, omit_empty_footnote_pr),
    json::field<&SectionProps::endnote_pr>("endnotePr", FIELD_DEFAULT, omit_empty_endnote_pr),
    json::field<&SectionProps::page_border_offset>("pageBorderOffset"),
    json::field<&SectionProps::page_border_display>("pageBorderDisplay"),
    json::field<&SectionProps::page_border_z_order>("pageBorderZOrder"),
};

}  // namespace

// The element counts in these descriptor texts are typed by hand and have to follow the tables: a
// field added to a table means a new number here.
const json::RecordDesc HEADER_SET_DESC{"struct HeaderSet", "struct HeaderSet with 3 elements", HEADER_SET_FIELDS};
const json::RecordDesc COLUMNS_DESC{"struct Columns", "struct Columns with 4 elements", COLUMNS_FIELDS};
const json::RecordDesc LINE_NUMBERING_DESC{"struct LineNumbering", "struct LineNumbering with 4 elements",
                                           LINE_NUMBERING_FIELDS};
const json::RecordDesc DOC_GRID_DESC{"struct DocGrid", "struct DocGrid with 3 elements", DOC_GRID_FIELDS};
const json::RecordDesc SECTION_PROPS_DESC{"struct SectionProps", "struct SectionProps with 29 elements",
                                          SECTION_PROPS_FIELDS};

}  // namespace brivel::doc

// Each type declared with BRIVEL_JSON_DECLARE in the section header has its counterpart in this
// list, so a new record or enumeration needs both lines.
BRIVEL_JSON_ENUM_IMPL(brivel::doc::SectionStart, brivel::doc::SECTION_START_NAMES, "enum SectionStart")
BRIVEL_JSON_ENUM_IMPL(brivel::doc::LineNumberRestart, brivel::doc::LINE_NUMBER_RESTART_NAMES, "enum LineNumberRestart")
BRIVEL_JSON_ENUM_IMPL(brivel::doc::DocGridType, brivel::doc::DOC_GRID_TYPE_NAMES, "enum DocGridType")
BRIVEL_JSON_ENUM_IMPL(brivel::doc::PageBorderOffset, brivel::doc::PAGE_BORDER_OFFSET_NAMES, "enum PageBorderOffset")
BRIVEL_JSON_ENUM_IMPL(brivel::doc::PageBorderDisplay, brivel::doc::PAGE_BORDER_DISPLAY_NAMES,
                      "enum PageBorderDisplay")
BRIVEL_JSON_ENUM_IMPL(brivel::doc::PageBorderZOrder, brivel::doc::PAGE_BORDER_Z_ORDER_NAMES, "enum PageBorderZOrder")
BRIVEL_JSON_RECORD_IMPL(brivel::doc::HeaderSet, brivel::doc::HEADER_SET_DESC)
BRIVEL_JSON_RECORD_IMPL(brivel::doc::Columns, brivel::doc::COLUMNS_DESC)
BRIVEL_JSON_RECORD_IMPL(brivel::doc::LineNumbering, brivel::doc::LINE_NUMBERING_DESC)
BRIVEL_JSON_RECORD_IMPL(brivel::doc::DocGrid, brivel::doc::DOC_GRID_DESC)
BRIVEL_JSON_RECORD_IMPL(brivel::doc::SectionProps, brivel::doc::SECTION_PROPS_DESC)

brivel::json::Value brivel::json::Codec<brivel::doc::NoteOptions>::to_value(const doc::NoteOptions& v) {
  // All four keys are present in each result, since the members are plain values and not optional
  // ones.
  return Value::object({
      {"pos", Codec<doc::NotePos>::to_value(v.pos)},
      {"numFmt", Codec<doc::NumFormat>::to_value(v.num_fmt)},
      {"numStart", Value(v.num_start)},
      {"numRestart", Codec<doc::NoteRestart>::to_value(v.num_restart)},
  });
}
