#pragma once
// SectionProps: the page setup of one section of the body: how it begins,
// page size and orientation, margins, header and footer distances, gutter,
// columns, header and footer references, page and line numbering, vertical
// alignment, page borders, column order, text direction, the earlier state of
// a tracked change, the document grid and the note options. With it: the
// sub-records (HeaderSet, Columns, LineNumbering, DocGrid), their small
// enumerations, the resolved note options of a section (NoteOptions) and the
// geometry derived from a section (column boxes, grid pitches and counts).
//
// Plain values: a copy is deep (earlier states to any depth), equality is
// field by field with floats compared as numbers (0 equals -0, a NaN equals
// nothing). The records keep whatever they are given (a column count of 0,
// a negative space, a start number of 0); the geometry and the note-option
// resolution make the values safe where they use them.
//
// All lengths are points.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/props/border.h"
#include "doc/section/note_props.h"
#include "doc/style/num_format.h"
#include "doc/props/prop_change.h"
#include "doc/props/text_direction.h"
#include "doc/props/valign.h"
#include "json/fwd.h"

namespace brivel::doc {

/// How a section begins: on a new page (nextPage, nextColumn), on the
/// current page (continuous), or on a new page of the given parity, leaving
/// a blank page when needed (evenPage, oddPage).
enum class SectionStart : uint8_t { NextPage, Continuous, EvenPage, OddPage, NextColumn };
constexpr std::array<std::string_view, 5> SECTION_START_NAMES = {"nextPage", "continuous", "evenPage", "oddPage",
                                                                 "nextColumn"};

/// When line numbers start again.
enum class LineNumberRestart : uint8_t { Page, Section, Continuous };
constexpr std::array<std::string_view, 3> LINE_NUMBER_RESTART_NAMES = {"page", "section", "continuous"};

/// The kind of document grid: none in effect (Default), a line grid, a line
/// and character grid, or both with characters snapping to the grid.
enum class DocGridType : uint8_t { Default, Lines, LinesAndChars, SnapToChars };
constexpr std::array<std::string_view, 4> DOC_GRID_TYPE_NAMES = {"default", "lines", "linesAndChars", "snapToChars"};

/// What the page borders' distances are measured from: the text (the
/// margins) or the page's edges.
enum class PageBorderOffset : uint8_t { Text, Page };
constexpr std::array<std::string_view, 2> PAGE_BORDER_OFFSET_NAMES = {"text", "page"};

/// The pages of the section that show the page borders.
enum class PageBorderDisplay : uint8_t { AllPages, FirstPage, NotFirstPage };
constexpr std::array<std::string_view, 3> PAGE_BORDER_DISPLAY_NAMES = {"allPages", "firstPage", "notFirstPage"};

/// Whether the page borders stand in front of the text or behind it.
enum class PageBorderZOrder : uint8_t { Front, Back };
constexpr std::array<std::string_view, 2> PAGE_BORDER_Z_ORDER_NAMES = {"front", "back"};

/// Maps a WordprocessingML grid type (exact, case included, no trimming);
/// any other text gives nothing and the caller picks the fallback.
std::optional<DocGridType> doc_grid_type_from_ooxml(std::string_view value);

/// The header (or footer) stories of a section by page kind, as part
/// numbers. An unset reference is inherited from the nearest earlier section
/// that sets it.
struct HeaderSet {
  /// Every page that neither `first` nor `even` serves.
  std::optional<uint32_t> default_;
  /// The section's first page, when the section has a title page.
  std::optional<uint32_t> first;
  /// Even pages, when the document has different odd and even pages.
  std::optional<uint32_t> even;

  friend bool operator==(const HeaderSet&, const HeaderSet&) = default;
};

struct Columns {
  /// 0 is read as 1 and anything above 45 as 45 by the geometry.
  uint32_t count = 1;
  /// Space between equal columns; negative counts as 0.
  float space = 36;
  /// A line between adjacent columns (drawn only with more than one column).
  bool separator = false;
  /// Explicit columns as (width, space after), first column first; used
  /// only when there are exactly as many as the effective count.
  std::vector<std::pair<float, float>> widths;

  friend bool operator==(const Columns&, const Columns&) = default;
};

struct LineNumbering {
  /// Every count_by-th line carries its number.
  uint32_t count_by = 1;
  /// The first line number.
  uint32_t start = 1;
  /// Distance of the numbers from the text; 0 is automatic.
  float distance = 0;
  LineNumberRestart restart = LineNumberRestart::Page;

  friend bool operator==(const LineNumbering&, const LineNumbering&) = default;
};

struct DocGrid {
  DocGridType type = DocGridType::Default;
  /// Pitch of the line grid.
  float line_pitch = 18;
  /// Added to the default font size to give the character pitch, in
  /// 1/4096 of a point.
  int32_t char_space = 0;

  /// The character pitch for a font size: the clamped size (10.5 when not
  /// finite) plus the clamped char_space, limited to 1..1584.
  float char_pitch(float font_size) const;
  /// The line pitch limited to 1..1584; 18 when line_pitch is not finite.
  /// (The member line_pitch holds the stored value.)
  float clamped_line_pitch() const;
  /// The char_space with which char_pitch gives `pitch` for `font_size`, up
  /// to rounding; clamped to +-1584 points.
  static int32_t char_space_for(float pitch, float font_size);

  friend bool operator==(const DocGrid&, const DocGrid&) = default;
};

/// One column box: x from the left edge of the text area, and width.
struct ColumnBox {
  float x = 0;
  float width = 0;

  friend bool operator==(const ColumnBox&, const ColumnBox&) = default;
};

struct SectionProps {
  SectionStart start = SectionStart::NextPage;
  /// The page as laid out: on a landscape page pageW is the long side.
  float page_w = 612;
  float page_h = 792;
  /// Orientation only; page_w and page_h already hold the oriented size.
  bool landscape = false;
  float margin_top = 72;
  float margin_bottom = 72;
  float margin_left = 72;
  float margin_right = 72;
  /// Distance of the header from the page's top edge.
  float header = 36;
  /// Distance of the footer from the page's bottom edge.
  float footer = 36;
  /// Extra left margin.
  float gutter = 0;
  Columns columns;
  HeaderSet headers;
  HeaderSet footers;
  /// The first page uses the `first` header and footer.
  bool title_page = false;
  /// Number of the section's first page (0 numbers it 1).
  std::optional<uint32_t> page_num_start;
  NumFormat page_num_format = NumFormat::Decimal;
  /// Unset: no line numbers.
  std::optional<LineNumbering> line_numbers;
  VAlign valign = VAlign::Top;
  std::optional<Borders> page_borders;
  /// What the page borders are measured from; unset: the text.
  std::optional<PageBorderOffset> page_border_offset;
  /// The pages showing the page borders; unset: all pages.
  std::optional<PageBorderDisplay> page_border_display;
  /// The page borders' place in front of or behind the text; unset: in front.
  std::optional<PageBorderZOrder> page_border_z_order;
  /// The columns run right to left.
  bool rtl = false;
  TextDirection text_direction = TextDirection::Horizontal;
  /// Tracked formatting change: the section as it was before it.
  std::optional<PropChange<SectionProps>> fmt_change;
  std::optional<DocGrid> doc_grid;
  /// The section's own note options, over the document settings' ones.
  NoteProps footnote_pr;
  NoteProps endnote_pr;

  /// The column boxes, one per effective column, in logical order (the
  /// first column first, also when the columns run right to left).
  std::vector<ColumnBox> column_boxes() const;
  /// The grid's character pitch, only for grids with a character grid.
  std::optional<float> grid_char_pitch(float font_size) const;
  /// The grid's line pitch, for every grid type but Default.
  std::optional<float> grid_line_pitch() const;
  /// Characters that fit on a line at the font size, at least 1; the grid's
  /// char_space counts whatever the grid type.
  uint32_t grid_chars_per_line(float font_size) const;
  /// Grid lines that fit on the page, at least 1; the grid's pitch counts
  /// whatever the grid type.
  uint32_t grid_lines_per_page() const;

  friend bool operator==(const SectionProps&, const SectionProps&) = default;
};

/// The note options of one section for footnotes or endnotes, resolved
/// against the document settings (Document::note_options); every member
/// set. Computed on demand, never stored.
struct NoteOptions {
  NotePos pos = NotePos::PageBottom;
  NumFormat num_fmt = NumFormat::Decimal;
  /// 1..32767.
  uint32_t num_start = 1;
  NoteRestart num_restart = NoteRestart::Continuous;

  friend bool operator==(const NoteOptions&, const NoteOptions&) = default;
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::SectionStart)
BRIVEL_JSON_DECLARE(brivel::doc::LineNumberRestart)
BRIVEL_JSON_DECLARE(brivel::doc::DocGridType)
BRIVEL_JSON_DECLARE(brivel::doc::PageBorderOffset)
BRIVEL_JSON_DECLARE(brivel::doc::PageBorderDisplay)
BRIVEL_JSON_DECLARE(brivel::doc::PageBorderZOrder)
BRIVEL_JSON_DECLARE(brivel::doc::HeaderSet)
BRIVEL_JSON_DECLARE(brivel::doc::Columns)
BRIVEL_JSON_DECLARE(brivel::doc::LineNumbering)
BRIVEL_JSON_DECLARE(brivel::doc::DocGrid)
BRIVEL_JSON_DECLARE(brivel::doc::SectionProps)

/// Resolved note options are only reported, as a value tree; never read.
template <>
struct brivel::json::Codec<brivel::doc::NoteOptions> {
  static ::brivel::json::Value to_value(const brivel::doc::NoteOptions& v);
};
