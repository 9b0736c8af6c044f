// Line numbers and the document grid of the selected sections.

#include "engine/cmd/page/handlers.h"

#include "doc/document/document.h"
#include "doc/props/char_props.h"
#include "doc/style/style_sheet.h"
#include "engine/cmd/sections.h"
#include "engine/p.h"
#include "engine/session.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brivel::engine::cmd::page {
namespace {

constexpr uint64_t MAX_LINE_START = 32767;
constexpr uint64_t MAX_COUNT_BY = 100;
constexpr float MAX_LENGTH = 1584;
constexpr uint64_t MAX_GRID_COUNT = 1000;
constexpr float MIN_PITCH = 1;
constexpr float MIN_EXTENT = 18;
constexpr float FALLBACK_FONT_SIZE = 10.5f;
constexpr float UNITS_PER_POINT = 4096;
// Below 2^24, so a float holds it exactly and the clamped value always fits the int32_t it is cast
// to.
constexpr float MAX_CHAR_SPACE = 6488064;  // 1584 points in 1/4096 point

// A count clamped to 1..`most` (0 gives 1).
std::optional<uint32_t> clamped_count(const json::Value& params, std::string_view key, uint64_t most) {
  // An absent count stays absent, so callers can tell it from a given one. The clamp runs in 64
  // bits before narrowing: 5000000000 with a `most` of 100 gives 100, not a wrapped number. The
  // lower bound of 1 also keeps the grid's divisions away from zero.
  const std::optional<uint64_t> n = count_param(params, key);
  if (!n) return std::nullopt;
  return static_cast<uint32_t>(std::clamp<uint64_t>(*n, 1, most));
}

// The size of "Normal" text without further formatting.
float default_font_size(const doc::Document& d) {
  const float size = d.styles->resolve_char_in(std::string_view("Normal"), nullptr, doc::CharProps{}).size;
  // The finite test comes first because std::clamp would let a NaN through.
  return std::isfinite(size) ? std::clamp(size, MIN_PITCH, MAX_LENGTH) : FALLBACK_FONT_SIZE;
}

// A page 792 high with margins of 72 gives 648. Margins that use up the page give MIN_EXTENT, and
// so does a NaN, since its comparison is false; the line pitch derived from this stays positive.
float text_height(const doc::SectionProps& s) {
  const float h = s.page_h - s.margin_top - s.margin_bottom;
  return h >= MIN_EXTENT ? h : MIN_EXTENT;
}

}  // namespace

// All parameters are read and checked before with_sect runs, so an unknown value fails without
// touching a section.
CmdResult<json::Value> line_numbers(Session& session, const json::Value& params) {
  constexpr std::array<std::string_view, 4> VALUES = {"none", "continuous", "restartPage", "restartSection"};
  const std::optional<std::string_view> value = p::str(params, "value");
  if (value && std::find(VALUES.begin(), VALUES.end(), *value) == VALUES.end()) {
    return std::unexpected(CmdError::bad_params("unknown value `" + std::string(*value) + "`"));
  }
  const std::optional<uint32_t> start = clamped_count(params, "start", MAX_LINE_START);
  const std::optional<uint32_t> count_by = clamped_count(params, "countBy", MAX_COUNT_BY);
  std::optional<float> distance = p::f32(params, "distance");
  if (distance) distance = std::clamp(*distance, 0.0f, MAX_LENGTH);
  std::optional<doc::LineNumberRestart> restart;
  // An absent `value` equals none of these strings, so `restart` stays empty and the section's own
  // restart can survive.
  if (value == "continuous") restart = doc::LineNumberRestart::Continuous;
  if (value == "restartPage") restart = doc::LineNumberRestart::Page;
  if (value == "restartSection") restart = doc::LineNumberRestart::Section;
  // Tests presence, not size: a distance of 0 counts as given.
  const bool numbers_given = start || count_by || distance;
  return with_sect(session, [&](doc::SectionProps& s) {
    // Turning numbering off wins over any numbers sent along with it.
    if (value == "none") {
      s.line_numbers.reset();
      return;
    }
    // The base when nothing is kept. A call without parameters therefore switches on continuous
    // numbering with the default start and step.
    doc::LineNumbering fresh;
    fresh.restart = doc::LineNumberRestart::Continuous;
    // Without any number the numbering starts afresh; with one, the rest
    // of the section's numbering stays.
    doc::LineNumbering n = numbers_given && s.line_numbers ? *s.line_numbers : fresh;
    // Given fields go over the chosen base. If a section restarts on each page, {"countBy": 10}
    // changes the step and keeps that restart, while {"value": "continuous"} alone also resets
    // start, step and distance.
    if (start) n.start = *start;
    if (count_by) n.count_by = *count_by;
    if (distance) n.distance = *distance;
    if (restart) n.restart = *restart;
    s.line_numbers = n;
  });
}

json::Value grid_result(const doc::SectionProps& s, float font_size) {
  // A section without a grid reports the pitch and character space of a default-built one, under
  // the type "none".
  const doc::DocGrid grid = s.doc_grid.value_or(doc::DocGrid{});
  const bool none = !s.doc_grid || grid.type == doc::DocGridType::Default;
  const float char_pitch = grid.char_pitch(font_size);
  // The type's name is looked up by the enum's numeric value, so DOC_GRID_TYPE_NAMES has to keep
  // the enum's order.
  return json::Value::object({
      {"type", json::Value(none ? std::string_view("none") : doc::DOC_GRID_TYPE_NAMES[static_cast<size_t>(grid.type)])},
      {"linePitch", json::Value(grid.clamped_line_pitch())},
      {"charSpace", json::Value(static_cast<int64_t>(grid.char_space))},
      {"charPitch", std::isfinite(char_pitch) ? json::Value(char_pitch) : json::Value()},
      {"linesPerPage", json::Value(static_cast<uint64_t>(s.grid_lines_per_page()))},
      {"charsPerLine", json::Value(static_cast<uint64_t>(s.grid_chars_per_line(font_size)))},
  });
}

CmdResult<json::Value> document_grid(Session& session, const json::Value& params) {
  std::optional<doc::DocGridType> type;
  if (const auto name = p::str(params, "type")) {
    // "none" is stored as the Default type, which grid_result reports as "none" again.
    type = *name == "none" ? std::optional(doc::DocGridType::Default) : doc::doc_grid_type_from_ooxml(*name);
    if (!type) return std::unexpected(CmdError::bad_params("unknown grid type `" + std::string(*name) + "`"));
  }
  const std::optional<uint32_t> lines_per_page = clamped_count(params, "linesPerPage", MAX_GRID_COUNT);
  const std::optional<uint32_t> chars_per_line = clamped_count(params, "charsPerLine", MAX_GRID_COUNT);
  std::optional<float> line_pitch = p::f32(params, "linePitch");
  if (line_pitch) line_pitch = std::clamp(*line_pitch, MIN_PITCH, MAX_LENGTH);
  std::optional<int32_t> char_space;
  if (const auto v = p::f32(params, "charSpace")) {
    // Clamped before the cast so that it can't overflow, then cut toward zero: 120.7 gives 120 and
    // -120.7 gives -120.
    char_space = static_cast<int32_t>(std::trunc(std::clamp(*v, -MAX_CHAR_SPACE, MAX_CHAR_SPACE)));
  }
  const float font_size = default_font_size(session.doc);
  // With nothing to set, the command is a query: it reports the caret's section and marks the
  // session unchanged.
  if (!type && !lines_per_page && !chars_per_line && !line_pitch && !char_space) {
    session.unchanged = true;
    return grid_result(sect(session), font_size);
  }
  // Builds a new grid for each section from its own current one, so sections that differ keep
  // their differences in fields not given.
  each_section(session, [&](doc::SectionProps& s) {
    const std::optional<doc::DocGrid> current = s.doc_grid;
    doc::DocGrid grid;
    grid.type = type.value_or(current ? current->type : doc::DocGridType::Default);
    // An explicit pitch wins over a line count. The count is turned into a pitch per section, as
    // text heights may differ: 648 over 36 lines gives 18, while 648 over 1000 gives 0.648, raised
    // to 1.
    if (line_pitch) {
      grid.line_pitch = *line_pitch;
    } else if (lines_per_page) {
      grid.line_pitch = std::clamp(text_height(s) / static_cast<float>(*lines_per_page), MIN_PITCH, MAX_LENGTH);
    } else {
      grid.line_pitch = current ? current->line_pitch : doc::DocGrid{}.line_pitch;
    }
    // The same precedence for characters: charSpace wins over charsPerLine. A count first becomes
    // a pitch, such as 432 / 36 = 12, and char_space_for turns that into a character space for the
    // default font size.
    if (char_space) {
      grid.char_space = *char_space;
    } else if (chars_per_line) {
      grid.char_space = doc::DocGrid::char_space_for(text_width(s) / static_cast<float>(*chars_per_line), font_size);
    } else {
      grid.char_space = current ? current->char_space : 0;
    }
    s.doc_grid = grid;
  });
  // Read after the change, and for the caret's section alone, even when several sections were set.
  return grid_result(sect(session), font_size);
}

}  // namespace brivel::engine::cmd::page
