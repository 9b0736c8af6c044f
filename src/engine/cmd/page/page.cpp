// The page module's command rows and its shared parameter reader.

#include "engine/cmd/page/page.h"

#include "engine/cmd/page/handlers.h"
#include "engine/p.h"

#include <array>
#include <cmath>

namespace brivel::engine::cmd::page {
namespace {

// Describes the page commands as rows of data and offers one helper for reading whole numbers from
// their parameters. Each row ties a command id to its label, its place in the menus, a description
// of its JSON parameters, the `always` condition and the handler that does the work. Callers reach
// the rows through specs(), which gives out a view of the one constant table. The helper stands
// apart from the table and keeps no state.
constexpr std::string_view PAGE_SETUP = "Layout › Page Setup";
constexpr std::string_view OPTIONS = "Header & Footer › Options";

// The array length is written out, so a new row needs the 17 raised or the table does not compile.
// The last fields differ by row: the hyphenation search and the section query pass false and stop
// there, automatic hyphenation and odd/even pages are marked as changing the settings, and the
// others are RECORDED.
const std::array<CommandSpec, 17> SPECS = {{
    {"layout.margins", "Margins", PAGE_SETUP, "",
     R"~({"preset"?: "normal|narrow|moderate|wide|mirrored|office2003", "top"?: pt, "bottom"?: pt, "left"?: pt, "right"?: pt, "gutter"?: pt})~",
     always, margins, true, RECORDED},
    {"layout.orientation", "Orientation", PAGE_SETUP, "", R"~({"value": "portrait|landscape"})~", always, orientation,
     true, RECORDED},
    {"layout.size", "Size", PAGE_SETUP, "", R"~({"name"?: "Letter|Legal|A4|…", "width"?: pt, "height"?: pt})~", always,
     size, true, RECORDED},
    {"layout.columns", "Columns", PAGE_SETUP, "",
     R"~({"count": 1-12, "space"?: pt, "separator"?: bool, "preset"?: "left|right", "widths"?: [[width pt, space after pt], …] (unequal columns; sets the count), "apply"?: "section|document|forward"})~",
     always, columns, true, RECORDED},
    {"layout.break", "Breaks", PAGE_SETUP, "",
     R"~({"kind": "page|column|textWrapping|nextPage|continuous|evenPage|oddPage"})~", always, breaks, true, RECORDED},
    {"layout.lineNumbers", "Line Numbers", PAGE_SETUP, "",
     R"~({"value"?: "none|continuous|restartPage|restartSection", "start"?: 1-32767, "countBy"?: 1-100, "distance"?: pt (0 = auto)})~",
     always, line_numbers, true, RECORDED},
    {"layout.hyphenation", "Hyphenation", PAGE_SETUP, "",
     R"~({"value"?: bool (automatic; toggles when nothing is given), "zone"?: pt, "caps"?: bool (hyphenate words in capitals), "limit"?: n (consecutive hyphens, 0 = no limit)})~",
     always, hyphenation, true, outside(Untracked::Settings)},
    {"layout.manualHyphenation", "Manual Hyphenation", "Layout › Page Setup › Hyphenation", "",
     R"~({"from"?: Pos (default: the caret)} → the next word at a line end that could be hyphenated: {"word", "pos", "points": [char index], "suggest": char index} or {"done": true})~",
     always, manual_hyphenation, false},
    {"layout.pageSetup", "Page Setup", PAGE_SETUP, "", R"~({"section"?: SectionProps})~", always, page_setup, true, RECORDED},
    {"layout.verticalAlign", "Vertical Alignment", "Layout › Page Setup › Layout", "", "{}", always, vertical_align,
     true, RECORDED},
    {"layout.sectionRtl", "Right-to-Left Section", PAGE_SETUP, "",
     R"~({"value"?: bool} (true: the section's columns run right to left; without a value it toggles))~", always,
     section_rtl, true, RECORDED},
    {"layout.textDirection", "Text Direction", PAGE_SETUP, "",
     R"~({"value"?: "horizontal|down|up"} (also lrTb|tbRl|btLr; down: rotate all text 90°, lines top to bottom stacking right to left; up: 270°; default: the next after the current). In a table cell it turns the selected cells, in a text box the box; anywhere else the section(s) of the selection)~",
     always, text_direction, true, RECORDED},
    {"layout.differentFirstPage", "Different First Page", OPTIONS, "", "{}", always, different_first_page, true, RECORDED},
    {"layout.differentOddEven", "Different Odd & Even Pages", OPTIONS, "", "{}", always, different_odd_even, true, outside(Untracked::Settings)},
    {"layout.pageNumberFormat", "Format Page Numbers", "Insert › Header & Footer › Page Number", "",
     R"~({"format"?: "decimal|lowerRoman|upperRoman|lowerLetter|upperLetter", "start"?: n})~", always,
     page_number_format, true, RECORDED},
    {"layout.documentGrid", "Document Grid", "Layout › Page Setup › Document Grid", "",
     R"~({"type"?: "none|lines|linesAndChars|snapToChars", "linesPerPage"?: n (sets the line pitch from the text height), "charsPerLine"?: n (sets the character pitch from the text width), "linePitch"?: pt, "charSpace"?: n (4096ths of a point added to the default font size: the character pitch)} — left out stays as it is; returns the grid with its lines per page and characters per line)~",
     always, document_grid, true, RECORDED},
    {"layout.section", "Section Properties", PAGE_SETUP, "", "{}", always, section, false},
}};

}  // namespace

// The span points into an array with static storage, so it can be kept without copying the rows.
std::span<const CommandSpec> specs() { return SPECS; }

// An empty result stands both for a value that p::f32 cannot supply and for a negative one, so a
// caller cannot tell the two apart. Fractions are cut, not rounded: 2.9 gives 2 and 0.4 gives 0.
std::optional<uint64_t> count_param(const json::Value& params, std::string_view key) {
  // The number passes through a float, which holds whole numbers exactly only up to 2^24: 16777217
  // comes out as 16777216.
  const std::optional<float> v = p::f32(params, key);
  // The sign is tested before truncation, because -0.5 would otherwise be cut to zero and
  // accepted.
  if (!v || *v < 0) return std::nullopt;
  const float whole = std::trunc(*v);
  // 2^64 as a float; anything at or above it saturates.
  if (whole >= 18446744073709551616.0f) return UINT64_MAX;
  // Converting a float outside the range of the target type is undefined in C++, so the test
  // against 2^64 has to come first.
  return static_cast<uint64_t>(whole);
}

}  // namespace brivel::engine::cmd::page
