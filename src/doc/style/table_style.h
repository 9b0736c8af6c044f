#pragma once
// TableStyleParts: the table-specific formatting of a table style (the
// whole table and its conditional parts: header row, total row, banded rows
// and columns, first and last column), and TableStyleProps, what a table
// style and its table-style ancestors give once folded together
// (StyleSheet::table_style).
//
// Every field is optional or a CharProps that may set nothing; an empty
// record sets nothing. Overlay lays one record over another field by field;
// border sets merge side by side (unlike paragraph borders, which are
// replaced whole).
//
// JSON: all 23 keys always written, an unset value as null; a missing key
// or null reads as unset (the CharProps keys refuse null).

#include "json/fwd.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "doc/props/border.h"
#include "doc/props/char_props.h"
#include "doc/props/color.h"
#include "doc/props/para_props.h"
#include "doc/props/cell_margins.h"

namespace brivel::doc {

struct TableStyleParts {
  std::optional<Borders> borders;
  std::optional<Rgb> fill;
  /// Cell margins of the whole table, points, in the order of the cell
  /// margins of TableProps (top, left, bottom, right); a side may be unset.
  std::optional<CellMargins> cell_margins;
  std::optional<Rgb> header_fill;
  CharProps header_chr;
  std::optional<Borders> header_borders;
  std::optional<Rgb> band_fill;
  CharProps band_chr;
  std::optional<Borders> band_borders;
  /// Rows in one row band.
  std::optional<uint32_t> band_size;
  CharProps first_col_chr;
  CharProps total_chr;
  /// The line above the total row.
  std::optional<Border> total_border_top;
  std::optional<Rgb> first_col_fill;
  std::optional<Borders> first_col_borders;
  std::optional<Rgb> last_col_fill;
  CharProps last_col_chr;
  std::optional<Borders> last_col_borders;
  std::optional<Rgb> total_fill;
  std::optional<Borders> total_borders;
  std::optional<Rgb> col_band_fill;
  CharProps col_band_chr;
  std::optional<Borders> col_band_borders;

  TableStyleParts();
  TableStyleParts(const TableStyleParts&);
  TableStyleParts(TableStyleParts&&) noexcept;
  TableStyleParts& operator=(const TableStyleParts&);
  TableStyleParts& operator=(TableStyleParts&&) noexcept;
  ~TableStyleParts();

  /// Lays `over` onto this record: border sets side by side, character
  /// formatting by CharProps::overlay, every other set value replaces this
  /// one's (the four margins together).
  void overlay(const TableStyleParts& over);

  /// Field by field; floats as numbers, so a NaN margin is unequal even to
  /// itself.
  friend bool operator==(const TableStyleParts&, const TableStyleParts&);
};

/// What the table styles of a chain give together.
struct TableStyleProps {
  /// Paragraph formatting, style unset: the extra paragraph layer of the
  /// table's cell paragraphs.
  ParaProps para;
  /// Character formatting, style unset: the extra character layer of their runs.
  CharProps chr;
  TableStyleParts parts;

  TableStyleProps();
  TableStyleProps(const TableStyleProps&);
  TableStyleProps(TableStyleProps&&) noexcept;
  TableStyleProps& operator=(const TableStyleProps&);
  TableStyleProps& operator=(TableStyleProps&&) noexcept;
  ~TableStyleProps();

  friend bool operator==(const TableStyleProps&, const TableStyleProps&);
};

void append_debug(std::string& out, const TableStyleParts& parts);

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::TableStyleParts)
